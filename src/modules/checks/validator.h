#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "platform/chat_client.h"
#include "platform/json_io.h"
#include "platform/model_list.h"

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

    // The key check with what it learned of the configured model: when the service does not offer
    // it (its answer said model_not_found) or dates its shut-down on a day that has passed, the
    // message says so and `offered` holds the service's chat models to choose from; a shut-down
    // within model_list::kShutdownWarningDays is named in the message with its date.
    struct KeyCheck {
        bool valid = false;
        QString message;
        QString model;                      // the model the settings name
        model_list::Standing standing;      // by the service's list (Unknown without one)
        bool model_unusable = false;        // not offered, or shut down
        QStringList offered;                // the service's chat models, known ones first
        std::map<QString, QDate> shutdown;  // of the listed models, by id
        bool no_list = false;               // the service has no model list (404)
    };
    // `cancel` (optional) stops its requests (the window's Stop); the check then fails like any
    // request that was aborted.
    KeyCheck check_api_key(const std::optional<QString>& api_key = std::nullopt,
                           const CancelToken& cancel = {}) const;
    Check validate_api_key(const std::optional<QString>& api_key = std::nullopt) const;
    Check check_api_balance() const;
    Check check_internet_connection() const;
    // The usage record. Beyond its four shapes: a model the service does not offer or has shut
    // down gives the "error" record with that message and `offered_models`; one shutting down
    // within model_list::kShutdownWarningDays adds `model_shutdown_date` and `model_notice` to the
    // "active" record; a service without a model list (404) adds `models_note`.
    Json get_api_usage_info(const CancelToken& cancel = {}) const;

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
