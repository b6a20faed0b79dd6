/*
 * Works out what model calls cost in dollars and rupiah, along two paths. The estimate multiplies
 * a chapter count by tokens per chapter, prices it from the built-in table and returns JSON. The
 * other path sums recorded usage per model, asks a caller-supplied lookup for each price, and
 * turns the result into display text. Both use the same per-million-token formula and the same
 * decimal rounding, so their figures stay comparable.
 */
#include "modules/checks/cost_estimator.h"

#include <QCoreApplication>
#include <charconv>
#include <cmath>
#include <system_error>

#include "modules/checks/model_prices.h"
#include "modules/checks/validator.h"
#include "platform/text_utils.h"

namespace cost {

// On a miss the output price is left untouched, so callers must check the result or have set a
// value beforehand. The match is exact and case-sensitive.
bool price_of(const QString& model, Price* price) {
    // Rows pair with priced_models by position, so a model added, removed or moved there needs the
    // same change here. Each row holds dollars per million input tokens, then output tokens.
    static constexpr Price prices[] = {{0.15, 0.60}, {2.50, 10.00}, {10.00, 30.00}, {0.50, 1.50}};
    for (size_t i = 0; i < std::size(priced_models); ++i) {
        if (model == QLatin1String(priced_models[i])) {
            *price = prices[i];
            return true;
        }
    }
    return false;
}

// Rounds through decimal text instead of scaling by a power of ten, which could itself shift a
// borderline value. For example, 2.675 is stored slightly below that figure, so two decimals give
// 2.67. Non-finite values and failed conversions come back unchanged.
double round_to(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    // Fixed notation of a double needs at most ~310 integer digits plus the decimals.
    char buffer[512];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (written.ec != std::errc()) return value;
    double result = value;
    std::from_chars(buffer, written.ptr, result, std::chars_format::fixed);
    return result;
}

QString dollar_text(double value) {
    if (!std::isfinite(value)) return QString::number(value);
    char buffer[512];
    // Without a precision argument this writes the shortest digits that read back as the same
    // double, and fixed notation keeps small costs free of exponents: 0.00045 stays 0.00045, while
    // 3 becomes 3.0 below.
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (written.ec != std::errc()) return QString::number(value, 'f');
    QString text = QString::fromLatin1(buffer, written.ptr - buffer);
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

Spent spent(const book_usage::Usage& usage, const PriceLookup& price_for) {
    Spent result;
    double usd = 0;
    bool all_priced = true;
    for (const auto& [model, count] : usage.by_model) {
        result.input_tokens += count.prompt_tokens;
        result.output_tokens += count.completion_tokens;
        result.reasoning_tokens += count.reasoning_tokens;
        result.estimated = result.estimated || count.estimated();
        const std::optional<Price> price = price_for(model);
        // One unpriced model withholds the whole cost, since a partial sum would look like the
        // full amount. Its tokens still count in the totals, and the loop goes on so that every
        // unpriced model gets listed.
        if (!price) {
            all_priced = false;
            result.unpriced_models << (model.isEmpty() ? QStringLiteral("?") : model);
            continue;
        }
        // Divide first, then multiply, as the estimate does.
        usd += (static_cast<double>(count.prompt_tokens) / 1'000'000.0) * price->input +
               (static_cast<double>(count.completion_tokens) / 1'000'000.0) * price->output;
    }
    // Empty usage counts as unpriced, not as a cost of zero.
    result.priced = all_priced && !usage.by_model.empty();
    if (result.priced) {
        result.usd = round_to(usd, 6);
        // Converted from the unrounded dollars, so the six-decimal rounding above is not magnified
        // by the exchange rate.
        result.idr = round_to(usd * rupiah_per_dollar, 0);
    }
    return result;
}

Spent spent(const book_usage::Usage& usage, const Settings& settings) {
    return spent(usage,
                 [&](const QString& model) { return model_prices::price_for(settings, model); });
}

QString spent_text(const Spent& spent) {
    QString text = QCoreApplication::translate("Cost", "%1 token masuk, %2 token keluar")
                       .arg(text::grouped(spent.input_tokens), text::grouped(spent.output_tokens));
    if (spent.estimated)
        text += QCoreApplication::translate("Cost", " (sebagian perkiraan dari jumlah karakter)");
    // With no usage at all neither branch applies, and the text ends after the token counts.
    if (spent.priced) {
        text += QCoreApplication::translate("Cost", " · $%1 · Rp %2")
                    .arg(dollar_text(spent.usd), text::grouped(static_cast<qint64>(spent.idr)));
    } else if (!spent.unpriced_models.isEmpty()) {
        text += QCoreApplication::translate("Cost", " · harga belum diketahui untuk %1")
                    .arg(spent.unpriced_models.join(QStringLiteral(", ")));
    }
    return text;
}

QString run_cost_line(const Spent& spent) {
    return QCoreApplication::translate("Cost", "💸 Biaya proses ini: %1").arg(spent_text(spent));
}

}  // namespace cost

Json Validator::estimate_cost(int num_chapters, int tokens_per_chapter, const QString& model) {
    QString priced = model;
    cost::Price price{};
    // An unknown model is estimated at the fallback's price, and the JSON then names the fallback
    // rather than the requested model. The fallback name must therefore stay in priced_models.
    if (!cost::price_of(priced, &price)) {
        priced = QStringLiteral("gpt-4o-mini");
        cost::price_of(priced, &price);
    }
    return estimate_cost_at_price(num_chapters, tokens_per_chapter, priced, price);
}

Json Validator::estimate_cost_at_price(int num_chapters, int tokens_per_chapter,
                                       const QString& priced, const cost::Price& price) {
    // 64-bit counts: the inputs are not validated, so their product must not overflow.
    const qint64 chapters = num_chapters;
    const qint64 input_tokens = cost::input_tokens_per_chapter * chapters;
    const qint64 output_tokens = static_cast<qint64>(tokens_per_chapter) * chapters;
    const qint64 total_tokens = input_tokens + output_tokens;

    // Divide first, then multiply: the rounded figures depend on the exact doubles this yields.
    const double input_cost = (static_cast<double>(input_tokens) / 1'000'000.0) * price.input;
    const double output_cost = (static_cast<double>(output_tokens) / 1'000'000.0) * price.output;
    // Summed before rounding, so the rounded parts may not add up to the rounded total: two costs
    // of 0.00004 each show as 0, yet their total shows as 0.0001.
    const double total_cost = input_cost + output_cost;

    Json result = Json::object();
    result["model"] = json_io::sstr(priced);
    result["num_chapters"] = num_chapters;
    result["total_input_tokens"] = input_tokens;
    result["total_output_tokens"] = output_tokens;
    result["total_tokens"] = total_tokens;
    result["input_cost_usd"] = cost::round_to(input_cost, 4);
    result["output_cost_usd"] = cost::round_to(output_cost, 4);
    result["total_cost_usd"] = cost::round_to(total_cost, 4);
    result["total_cost_idr"] = cost::round_to(total_cost * cost::rupiah_per_dollar, 0);
    return result;
}
