#pragma once

#include <QString>
#include <optional>

#include "modules/checks/cost_estimator.h"

class Settings;

// Prices the user entered for models the fixed price table does not know (a router's model, a
// model on this machine), kept in the settings file's `model_prices`.
namespace model_prices {

// The most a price may be, in US dollars per 1,000,000 tokens: far above any service's, low enough
// that no estimate overflows into nonsense.
inline constexpr double max_price = 10'000.0;

// Both prices finite and within 0 to max_price.
bool usable(const cost::Price& price);

// The entered price of an exact (case-sensitive) model name; nullopt when there is none or the
// file holds something else there (a hand-edited file may).
std::optional<cost::Price> entered(const Settings& settings, const QString& model);

// The fixed table's price, else the entered one.
std::optional<cost::Price> price_for(const Settings& settings, const QString& model);

// Stores the price of the model (GUI thread); false, storing nothing, when it is not usable. Other
// models' prices keep their places; members of the wrong shape are left as they are.
bool store(Settings& settings, const QString& model, const cost::Price& price);

}  // namespace model_prices
