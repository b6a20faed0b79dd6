#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/chat_client.h"

// The models a service lists: one GET {base_url}/models. The real service, local servers and
// routers answer it alike ({"data": [{"id": ...}, ...]}), some with a bare list, entries without
// `object` or with only `id`; some services have no such endpoint (404).
namespace model_list {

// The most ids kept of one list: a router listing more is cut there (a model box of 5,000 is
// already past reading).
inline constexpr qsizetype kMaxIds = 5000;
// A shut-down this close is named with its date.
inline constexpr int kShutdownWarningDays = 30;

struct Options {
    long connect_timeout_ms = 10'000;
    long total_timeout_ms = 30'000;
    // When it becomes true, the request stops at once (closing the window).
    std::shared_ptr<std::atomic<bool>> abort_flag;
};

struct Result {
    enum class Outcome {
        Listed,        // the service answered with a model list (possibly empty)
        NoEndpoint,    // no list here: 404/405/501, or a 2xx answer that is no model list
        Unauthorized,  // 401: the key was refused
        Failed,        // any other error answer, or no answer (connection, time-out, abort)
    };
    Outcome outcome = Outcome::Failed;
    long http_status = 0;  // 0 when no answer came
    QStringList ids;       // Listed: the ids in the service's order, without duplicates
    // Listed: the day the service shuts a model down (`shutdown_date`), by id; a model with
    // none (null, absent, not a date) is not in it.
    std::map<QString, QDate> shutdown;
    // Every outcome but Listed: what went wrong, in the chat client's form ("Error code: 401 -
    // {body}", "Connection error: ...", "Request timed out."), never holding the key.
    QString error;
};

// "Layanan ini tidak punya daftar model; nama model bisa diketik di tab Settings."
QString no_list_text();

// Reads a model list's body: {"data": [...]}, a bare [...], entries as objects with `id` (with
// or without `object`, `shutdown_date`) or as texts. Linear in the body; nothing when the body is
// no model list.
std::optional<Result> read_list(const std::string& body);

// Asks the service at `base_url` (the address rule of the chat client: https anywhere, plain http
// only to this machine) for its models, with the key as a bearer token when one is given.
Result fetch(const QString& base_url, const QString& api_key, const CancelToken& cancel = {},
             const Options& options = {});

// The ids for a model box: the known models first where listed (in their own order), then the
// rest sorted; ids that plainly name no chat model (embedding, speech, transcription, image and
// moderation models say so in their names) are left out.
QStringList chat_models_first(const QStringList& ids, const QStringList& known);
// The same order without leaving anything out.
QStringList known_first(const QStringList& ids, const QStringList& known);

// Where a model stands with a service by its list: listed, listed with a shut-down day ahead
// (within kShutdownWarningDays, or later) or passed, or not listed.
struct Standing {
    enum class Kind { Unknown, Offered, NotOffered, ShutDown, ShuttingDown };
    Kind kind = Kind::Unknown;  // Unknown: no list to judge by
    std::optional<QDate> shutdown;
    bool usable() const { return kind != Kind::NotOffered && kind != Kind::ShutDown; }
};
Standing standing_of(const Result& list, const QString& model, const QDate& today);

// What the services said of their models in this run, by address: filled by every list read
// (the key check, the status check, the Settings tab's button), read before step 4 so that a
// configured model the service no longer offers is named before a chapter request is spent.
// Thread-safe.
class Catalogue {
  public:
    void remember(const QString& base_url, const Result& listed);
    // The last list read for the address; nothing when none was (or it had no list).
    std::optional<Result> last(const QString& base_url) const;
    Standing standing(const QString& base_url, const QString& model, const QDate& today) const;
    // The service answered a request for the model with model_not_found: it does not offer it,
    // whatever its list says (a list may lack a name the service takes as an alias).
    void mark_missing(const QString& base_url, const QString& model);
    bool known_missing(const QString& base_url, const QString& model) const;
    // The model was answered: it is offered after all.
    void mark_offered(const QString& base_url, const QString& model);
    // Something was learned of the model at the address in this run: a list read (or the
    // answer that there is none), or the service's answer to a request for it.
    bool knows(const QString& base_url, const QString& model) const;

  private:
    static QString address_key(const QString& base_url);
    mutable std::mutex mutex_;
    std::map<QString, Result> lists_;
    std::set<std::pair<QString, QString>> missing_;
    std::set<std::pair<QString, QString>> offered_;
    // Addresses that answered they have no list.
    std::set<QString> without_list_;
};

}  // namespace model_list
