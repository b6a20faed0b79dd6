#include "modules/checks/validator.h"

#include <QDate>
#include <exception>

#include "config/settings.h"
#include "platform/chat_client.h"
#include "platform/curl_support.h"
#include "platform/http_probe.h"
#include "platform/model_list.h"
#include "platform/service_notice.h"
#include "platform/text_utils.h"

namespace {

struct TestOutcome {
    bool ok = false;
    ChatReply reply;
    QString error;  // the failure's text when !ok
    // The service's model list refused the key (401): no chat request was sent.
    bool unauthorized = false;
    // The service does not have the model the settings name.
    bool model_missing = false;
    QString model;            // the model the test request asked for
    QStringList listed;       // what the service listed, in the service's order; empty when nothing
    model_list::Result list;  // the list as read (its outcome says whether there was one)
    model_list::Standing standing;
    bool shut_down = false;  // the list dates the model's shut-down on a day that has passed
};

// The live checks: first the service's model list (it spends no tokens, and a refused key shows
// there), then the cheapest possible completion with the model the settings name, so that the
// answer also says whether that model works. Both go out with a client made for this key alone
// (the engine's client may still hold an older key); the completion goes in the shape learned for
// the model, without the reasoning allowance (an empty reply is an answer all the same).
TestOutcome send_test_request(const Settings& settings, const QString& key,
                              const CancelToken& cancel) {
    TestOutcome outcome;
    outcome.model = settings.value(setting::model);
    try {
        const model_list::Result models = model_list::fetch(settings.api_base_url(), key, cancel);
        outcome.list = models;
        settings.model_catalogue()->remember(settings.api_base_url(), models);
        outcome.standing = model_list::standing_of(models, outcome.model, QDate::currentDate());
        if (models.outcome == model_list::Result::Outcome::Unauthorized) {
            outcome.unauthorized = true;
            outcome.error = models.error;
        } else if (outcome.standing.kind == model_list::Standing::Kind::ShutDown) {
            // The service's own date says the model is gone: no request spent on it.
            outcome.shut_down = true;
            outcome.listed = models.ids;
            outcome.error =
                service_notice::model_shut_down(outcome.model, *outcome.standing.shutdown);
        } else {
            // A service without the list (or failing to give it) is judged by the completion; a
            // list that lacks the model is too (a service may take a name it does not list).
            outcome.listed = models.ids;
            ChatClientOptions options;
            options.base_url = settings.api_base_url();
            options.shapes = settings.request_shapes();
            const ChatClient client(key, options);
            ChatRequest request;
            request.model = outcome.model;
            request.messages.push_back({QStringLiteral("user"), QStringLiteral("test")});
            request.max_tokens = 5;
            outcome.reply = client.complete(request, cancel);
            outcome.ok = true;
            settings.model_catalogue()->mark_offered(settings.api_base_url(), outcome.model);
        }
    } catch (const ChatError& e) {
        outcome.error = e.text();
        outcome.model_missing = e.model_not_found();
        if (outcome.model_missing)
            settings.model_catalogue()->mark_missing(settings.api_base_url(), outcome.model);
    } catch (const std::exception& e) {
        outcome.error = QString::fromUtf8(e.what());
    } catch (...) {
        outcome.error = QStringLiteral("unknown failure of the test request");
    }
    if (!outcome.ok && key.size() >= 8) {
        // Error texts end up in boxes and the monitor: never let a whole key through. (Shorter
        // texts are no secret, and masking them would garble the message.)
        outcome.error.replace(key, QStringLiteral("***"));
    }
    return outcome;
}

}  // namespace

Validator::Validator(Settings& settings) : settings_(settings) {}

namespace {

// What the key check and the status check offer in place of a model the service lacks.
QStringList offered_chat_models(const TestOutcome& outcome) {
    return model_list::chat_models_first(outcome.listed, Settings::known_models());
}

}  // namespace

Validator::KeyCheck Validator::check_api_key(const std::optional<QString>& api_key,
                                             const CancelToken& cancel) const {
    KeyCheck check;
    check.model = settings_.value(setting::model);
    const auto result = [&check](bool valid, const QString& message) {
        check.valid = valid;
        check.message = message;
        return check;
    };
    const QString key = api_key ? *api_key : settings_.api_key();
    // A service on this machine needs no key; any other judges its own keys' form, except the
    // default service, whose secret keys have the form checked here.
    if (key.isEmpty()) {
        if (settings_.api_key_required()) return result(false, QStringLiteral("API key kosong"));
    } else if (Settings::is_default_service(settings_.api_base_url())) {
        if (text::code_point_count(key) < 20) {
            return result(false, QStringLiteral("API key terlalu pendek (minimal 20 karakter)"));
        }
        if (!key.startsWith(Settings::key_prefix, Qt::CaseSensitive)) {
            return result(false,
                          QStringLiteral("Format API key tidak valid (harus dimulai dengan '%1')")
                              .arg(Settings::key_prefix));
        }
    }

    const TestOutcome outcome = send_test_request(settings_, key, cancel);
    check.model = outcome.model;
    check.standing = outcome.standing;
    check.shutdown = outcome.list.shutdown;
    check.no_list = outcome.list.outcome == model_list::Result::Outcome::NoEndpoint &&
                    outcome.list.http_status == 404;
    if (outcome.shut_down || outcome.model_missing) {
        check.model_unusable = true;
        check.offered = offered_chat_models(outcome);
    }
    if (outcome.ok) {
        if (outcome.standing.kind == model_list::Standing::Kind::ShuttingDown) {
            return result(true, QStringLiteral("API key valid\n\n") +
                                    service_notice::model_shutting_down(
                                        outcome.model, *outcome.standing.shutdown));
        }
        return result(true, QStringLiteral("API key valid"));
    }
    if (outcome.unauthorized)
        return result(false, QStringLiteral("API key tidak valid atau salah"));
    if (outcome.shut_down) return result(false, outcome.error);
    if (outcome.model_missing) return result(false, service_notice::model_missing(outcome.model));

    const QString lowered = outcome.error.toLower();
    if (lowered.contains(QLatin1String("incorrect api key"))) {
        return result(false, QStringLiteral("API key tidak valid atau salah"));
    }
    if (lowered.contains(QLatin1String("insufficient_quota"))) {
        return result(false, QStringLiteral("API key valid, tapi saldo tidak cukup"));
    }
    if (lowered.contains(QLatin1String("rate_limit"))) {
        return result(false, QStringLiteral("API key valid, tapi terkena rate limit"));
    }
    return result(false, QStringLiteral("Error testing API key: ") +
                             text::left_code_points(outcome.error, 100));
}

Validator::Check Validator::validate_api_key(const std::optional<QString>& api_key) const {
    const KeyCheck check = check_api_key(api_key);
    return {check.valid, check.message};
}

Validator::Check Validator::check_api_balance() const {
    const auto [valid, message] = validate_api_key();
    if (valid) return {true, QStringLiteral("API key siap digunakan")};
    if (message.contains(QLatin1String("saldo tidak cukup"))) {
        return {false, QStringLiteral("Saldo API tidak cukup")};
    }
    return {false, message};
}

Validator::Check Validator::check_internet_connection() const {
    const QString url = settings_.connectivity_probe_url();
    http_probe::Options options;
    // Plain HTTP only to this machine (local test servers); anything going out uses HTTPS.
    options.allow_plain_http = curl_support::is_loopback_url(url);
    if (http_probe::get(url, options)) return {true, QStringLiteral("Koneksi internet OK")};
    return {false, QStringLiteral("Tidak ada koneksi internet")};
}

Json Validator::get_api_usage_info(const CancelToken& cancel) const {
    const QString key = settings_.api_key();
    Json record = Json::object();
    if (key.isEmpty() && settings_.api_key_required()) {
        record["status"] = "error";
        record["message"] = "API key tidak diatur";
        return record;
    }

    const TestOutcome outcome = send_test_request(settings_, key, cancel);
    if (outcome.ok) {
        record["status"] = "active";
        record["message"] = "API key active dan berfungsi";
        record["model_tested"] = json_io::sstr(outcome.model);
        const QStringList listed =
            outcome.listed.isEmpty()
                ? Settings::known_models()
                : model_list::known_first(outcome.listed, Settings::known_models());
        Json models = Json::array();
        for (const QString& name : listed) models.push_back(json_io::sstr(name));
        record["available_models"] = std::move(models);
        record["tokens_used"] = outcome.reply.total_tokens.value_or(0);
        if (outcome.standing.kind == model_list::Standing::Kind::ShuttingDown) {
            record["model_shutdown_date"] =
                json_io::sstr(outcome.standing.shutdown->toString(Qt::ISODate));
            record["model_notice"] = json_io::sstr(
                service_notice::model_shutting_down(outcome.model, *outcome.standing.shutdown));
        }
        if (outcome.list.outcome == model_list::Result::Outcome::NoEndpoint &&
            outcome.list.http_status == 404)
            record["models_note"] = json_io::sstr(model_list::no_list_text());
        return record;
    }

    const QString lowered = outcome.error.toLower();
    const std::string error = json_io::sstr(outcome.error);
    if (outcome.model_missing || outcome.shut_down) {
        record["status"] = "error";
        record["message"] = json_io::sstr(
            outcome.shut_down ? outcome.error : service_notice::model_missing(outcome.model));
        Json offered = Json::array();
        for (const QString& name : offered_chat_models(outcome))
            offered.push_back(json_io::sstr(name));
        record["offered_models"] = std::move(offered);
    } else if (lowered.contains(QLatin1String("insufficient_quota"))) {
        record["status"] = "insufficient_quota";
        record["message"] = "Saldo tidak cukup atau limit tercapai";
    } else if (lowered.contains(QLatin1String("rate_limit"))) {
        record["status"] = "rate_limited";
        record["message"] = "Rate limit exceeded - terlalu banyak request";
    } else {
        record["status"] = "error";
        record["message"] =
            json_io::sstr(QStringLiteral("Error: ") + text::left_code_points(outcome.error, 200));
    }
    record["error"] = error;
    return record;
}
