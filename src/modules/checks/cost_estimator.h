#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "modules/generation/book_usage.h"

class Settings;

// Arithmetic behind Validator::estimate_cost, kept apart so the rounding can be checked on its own.
namespace cost {

inline constexpr qint64 input_tokens_per_chapter = 500;
inline constexpr double rupiah_per_dollar = 15700.0;

struct Price {
    double input;  // US dollars per 1,000,000 tokens
    double output;
};

// The four priced models, in the order the window lists them.
inline constexpr const char* priced_models[] = {"gpt-4o-mini", "gpt-4o", "gpt-4-turbo",
                                                "gpt-3.5-turbo"};

// Price of an exact (case-sensitive) model name; false when the table has no such name.
bool price_of(const QString& model, Price* price);

// Rounds to `decimals` places from the exact stored binary value: nearest, and only an exact tie
// goes to the even digit. Scaling by 10^decimals first would round a product, not the value.
double round_to(double value, int decimals);

// Shortest decimal text that reads back to the same double, in fixed notation with at least one
// digit after the point: 0.0008, 0.012, 3.75, 0.0, 1e20 as 100000000000000000000.0.
QString dollar_text(double value);

// What a book's requests really spent, at each model's price.
struct Spent {
    qint64 input_tokens = 0;   // prompt tokens
    qint64 output_tokens = 0;  // completion tokens, the reasoning tokens included
    qint64 reasoning_tokens = 0;
    bool estimated = false;  // some counts are estimated from characters
    // Every model the tokens went to has a price; otherwise only the tokens are known.
    bool priced = false;
    double usd = 0;  // rounded to 6 decimals
    double idr = 0;  // whole rupiah, from the unrounded dollars
    QStringList unpriced_models;
};
using PriceLookup = std::function<std::optional<Price>(const QString& model)>;
Spent spent(const book_usage::Usage& usage, const PriceLookup& price_for);
// At the fixed table's price, else the one the user entered.
Spent spent(const book_usage::Usage& usage, const Settings& settings);

// "12,345 token masuk, 6,789 token keluar · $0.0123 · Rp 193", with a note when the counts are
// partly estimated and the tokens alone when a model has no price.
QString spent_text(const Spent& spent);
// The one line of step 4's completion message: what the run spent.
QString run_cost_line(const Spent& spent);

}  // namespace cost
