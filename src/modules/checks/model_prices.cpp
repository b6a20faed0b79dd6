/*
 * Looks up and saves per-model prices in one JSON object of the settings, keyed by model name. The
 * same range check guards both directions, so a bad number in the file is treated like a missing
 * price. Lookups try the fixed table before this object.
 */
#include "modules/checks/model_prices.h"

#include <cmath>

#include "config/settings.h"

namespace model_prices {
namespace {

const QString kMember = QString::fromLatin1(setting::model_prices);

// Integers are accepted and converted, but a number written as a string counts as absent.
std::optional<double> amount(const Json& entry, const char* key) {
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

}  // namespace

bool usable(const cost::Price& price) {
    for (const double value : {price.input, price.output}) {
        // NaN passes both comparisons, so the finite check is what rejects it.
        if (!std::isfinite(value) || value < 0.0 || value > max_price) return false;
    }
    return true;
}

std::optional<cost::Price> entered(const Settings& settings, const QString& model) {
    const Json prices = settings.get(kMember, Json::object());
    if (!prices.is_object()) return std::nullopt;
    const auto it = prices.find(json_io::sstr(model));
    if (it == prices.end() || !it->is_object()) return std::nullopt;
    const auto input = amount(*it, "input");
    const auto output = amount(*it, "output");
    if (!input || !output) return std::nullopt;
    const cost::Price price{*input, *output};
    if (!usable(price)) return std::nullopt;
    return price;
}

std::optional<cost::Price> price_for(const Settings& settings, const QString& model) {
    cost::Price price{};
    // An entry saved under a fixed-table name is therefore never returned from here.
    if (cost::price_of(model, &price)) return price;
    return entered(settings, model);
}

bool store(Settings& settings, const QString& model, const cost::Price& price) {
    if (!usable(price) || model.isEmpty()) return false;
    // set receives the whole object, so the update starts from the current one to keep the other
    // models' prices.
    Json prices = settings.get(kMember, Json::object());
    if (!prices.is_object()) prices = Json::object();  // a hand-edited value of another type
    Json entry = Json::object();
    entry["input"] = price.input;
    entry["output"] = price.output;
    prices[json_io::sstr(model)] = std::move(entry);
    settings.set(kMember, prices);
    return true;
}

}  // namespace model_prices
