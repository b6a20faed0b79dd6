#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "platform/json_io.h"

class Settings;
class EbookProject;
namespace cost {
struct Price;
}

// Key and connectivity checks, the cost estimator and the project checks. Holds no state.
class Validator {
  public:
    explicit Validator(Settings& settings);

    using Check = std::pair<bool, QString>;

    Check validate_api_key(const std::optional<QString>& api_key = std::nullopt) const;
    Check check_api_balance() const;
    Check check_internet_connection() const;
    Json get_api_usage_info() const;

    // What a book of num_chapters chapters costs with the model (US dollars and rupiah). Pure
    // arithmetic over a fixed price table; an unknown model is priced as "gpt-4o-mini".
    static Json estimate_cost(int num_chapters, int tokens_per_chapter = 2000,
                              const QString& model = QStringLiteral("gpt-4o-mini"));
    // The same arithmetic at the prices given (US dollars per 1,000,000 tokens), for a model the
    // table does not know; the result names the model as given.
    static Json estimate_cost_at_price(int num_chapters, int tokens_per_chapter,
                                       const QString& model, const cost::Price& price);

    static std::pair<bool, QStringList> validate_project_data(const EbookProject& project);
    static Check validate_chapter_content(const std::optional<QString>& content);

  private:
    Settings& settings_;
};
