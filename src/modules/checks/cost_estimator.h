#pragma once

#include <QString>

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

}  // namespace cost
