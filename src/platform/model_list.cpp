/*
 * Asks a service for its model list with one GET to {base}/models and keeps what each address
 * answered. fetch() checks address and key, then runs a blocking libcurl transfer whose two
 * callbacks share one Transfer; a 2xx body goes to read_list(), which drives ListReader through
 * the parser's events. Catalogue stores results under its mutex, so last() and standing() have
 * something to tell only after remember() took a Listed result for that address. The closing
 * functions order and filter ids without touching shared state.
 */
#include "platform/model_list.h"

#include <curl/curl.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QSet>
#include <algorithm>
#include <memory>

#include "platform/chat_wire.h"
#include "platform/curl_support.h"
#include "platform/json_io.h"

namespace model_list {
namespace {

// A list of a few hundred models is some tens of kilobytes; a router listing 100,000 is some
// megabytes; anything far larger is no model list.
constexpr size_t kMaxBodyBytes = 32u * 1024u * 1024u;
constexpr qsizetype kMaxErrorBodyCodePoints = 2000;

// Handed to both callbacks as their user pointer. The flags are borrowed from fetch()'s options
// and cancel token and must outlive the transfer; null means there is no such flag.
struct Transfer {
    std::string body;
    bool too_large = false;
    const std::atomic<bool>* abort = nullptr;
    const std::atomic<bool>* cancel = nullptr;
};

// The size is tested before appending, so the body never grows past the limit. Returning less than
// n makes libcurl end the transfer with a write error; too_large tells fetch() the real reason.
size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (transfer->body.size() + n > kMaxBodyBytes) {
        transfer->too_large = true;
        return 0;
    }
    transfer->body.append(data, n);
    return n;
}

// libcurl also calls this while no data flows, so a stop takes effect on a silent connection too.
// A non-zero return ends the transfer with CURLE_ABORTED_BY_CALLBACK.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<const Transfer*>(user);
    const bool stop = (transfer->abort && transfer->abort->load()) ||
                      (transfer->cancel && transfer->cancel->load());
    return stop ? 1 : 0;
}

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Names that say the model does something other than chat.
bool names_no_chat_model(const QString& id) {
    const QString lower = id.toLower();
    static const char* const markers[] = {"embed",      "whisper", "transcri", "dall-e",
                                          "moderation", "speech",  "image"};
    for (const char* marker : markers) {
        if (lower.contains(QLatin1String(marker))) return true;
    }
    // "tts" only as a whole part of the name ("gpt-4o-mini-tts", "tts-1"), not inside a word.
    qsizetype at = lower.indexOf(QLatin1String("tts"));
    while (at >= 0) {
        // A position outside the name counts as no word character, so "tts" at either end
        // qualifies: in "gpt-4o-mini-tts" it starts at 12, after a '-', and position 15 is past
        // the end.
        const auto word = [&lower](qsizetype i) {
            return i >= 0 && i < lower.size() &&
                   ((lower.at(i) >= QLatin1Char('a') && lower.at(i) <= QLatin1Char('z')) ||
                    (lower.at(i) >= QLatin1Char('0') && lower.at(i) <= QLatin1Char('9')));
        };
        if (!word(at - 1) && !word(at + 3)) return true;
        // A hit inside a word must not hide a later one: "watts-tts" fails at 2, after an 'a', and
        // matches at 6.
        at = lower.indexOf(QLatin1String("tts"), at + 1);
    }
    return false;
}

}  // namespace

// Blocks the calling thread until the transfer ends. A refused address or key returns before
// anything is sent. Failures that set no outcome keep the one a fresh Result has and are told by
// error alone.
Result fetch(const QString& base_url, const QString& api_key, const CancelToken& cancel,
             const Options& options) {
    Result result;
    QString base = base_url.trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const BaseUrlVerdict verdict = check_base_url(base);
    if (verdict != BaseUrlVerdict::Ok) {
        result.error =
            verdict == BaseUrlVerdict::PlainHttpToRemote
                ? QStringLiteral("Refusing to send the API key over plain HTTP; use https")
                : QStringLiteral("Invalid API base URL");
        return result;
    }
    // The key goes into a header: the chat client's rule for what a key may hold.
    for (const QChar c : api_key) {
        // Only visible ASCII passes, so neither a space nor a line break can get into the header
        // line. An empty key passes the loop untouched.
        if (c.unicode() < 0x21 || c.unicode() > 0x7e) {
            result.error =
                QStringLiteral("The API key contains characters that are not allowed in a key");
            return result;
        }
    }

    // Has to precede curl_easy_init, which would otherwise do the global set-up itself, and that
    // is not thread-safe in every libcurl build.
    curl_support::ensure_global_init();
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) {
        result.error = QStringLiteral("Connection error: out of memory");
        return result;
    }
    // libcurl keeps only a pointer to this list, so it must live until curl_easy_perform has
    // returned.
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    auto add_header = [&headers](const std::string& line) {
        // On failure this returns null and leaves the old list intact, still owned by headers.
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (grown) {
            (void)headers.release();
            // Once the list has an entry, grown is the same head pointer as before; without the
            // release above, reset would free the list it has just taken.
            headers.reset(grown);
        }
        return grown != nullptr;
    };
    const std::string key = api_key.toStdString();
    bool headers_ok = add_header("Accept: application/json");
    // With an empty key no Authorization header is sent, so a service that wants no key can still
    // be asked.
    if (!key.empty()) headers_ok = headers_ok && add_header("Authorization: Bearer " + key);
    if (!headers_ok) {
        result.error = QStringLiteral("Connection error: out of memory");
        return result;
    }

    const std::string url = (base + QStringLiteral("/models")).toStdString();
    Transfer transfer;
    transfer.abort = options.abort_flag.get();
    transfer.cancel = cancel.get();
    // Starts zeroed: an empty first byte means libcurl wrote no detail, and the message falls back
    // to curl_easy_strerror.
    char error_buffer[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A proxy set in the environment could not reach a service on this machine's own loopback
    // address.
    if (curl_support::is_loopback_url(base)) curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    // No redirects: the key must not follow the request to another address.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which would be unsound in a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options.connect_timeout_ms);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, options.total_timeout_ms);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    // Progress reports are off by default; without this line on_progress is never called and
    // neither flag could stop the transfer.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);

    const CURLcode code = curl_easy_perform(h);
    // Read even after a failed transfer, because the too_large branch chooses its outcome by the
    // status.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.http_status);

    // A service may quote the key in its answer. Keys under 8 characters are left alone, since
    // replacing so short a text could garble unrelated words.
    auto redacted = [&key](QString text) {
        if (key.size() >= 8) text.replace(QString::fromStdString(key), QStringLiteral("***"));
        return text;
    };
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        result.error = QStringLiteral("Request was aborted.");
        return result;
    }
    // Must come before the general check of code: the short return from on_body is a write error
    // to libcurl and would read as a connection error.
    if (transfer.too_large) {
        // A 2xx answer this large is no model list; an error answer this large is just an error.
        if (result.http_status >= 200 && result.http_status < 300) {
            result.outcome = Result::Outcome::NoEndpoint;
            result.error = QStringLiteral("The answer is larger than %1 MB: no model list")
                               .arg(kMaxBodyBytes / (1024 * 1024));
        } else {
            result.error = QStringLiteral("Error code: %1 - (an answer larger than %2 MB)")
                               .arg(result.http_status)
                               .arg(kMaxBodyBytes / (1024 * 1024));
        }
        return result;
    }
    if (code != CURLE_OK) {
        // A connection can break after the status line came in; a 200 left here would make a
        // failed read look answered.
        result.http_status = 0;
        result.error =
            redacted(code == CURLE_OPERATION_TIMEDOUT
                         ? QStringLiteral("Request timed out.")
                         : QStringLiteral("Connection error: %1")
                               .arg(QString::fromUtf8(error_buffer[0] ? error_buffer
                                                                      : curl_easy_strerror(code))));
        return result;
    }
    const long status = result.http_status;
    if (status >= 200 && status < 300) {
        // Only the ids and dates are taken over, so http_status keeps the service's real status
        // and not the fixed 200 that read_list() sets.
        if (auto listed = read_list(transfer.body)) {
            result.outcome = Result::Outcome::Listed;
            result.ids = std::move(listed->ids);
            result.shutdown = std::move(listed->shutdown);
            return result;
        }
        // A 2xx answer that is no list, such as a web page, counts as an address without a model
        // list.
        result.outcome = Result::Outcome::NoEndpoint;
        result.error = redacted(QStringLiteral("The answer (HTTP %1) is no model list: %2")
                                    .arg(status)
                                    .arg(bounded_text(transfer.body, 200)));
        return result;
    }
    // Redirects also end here, because they are not followed.
    result.error = redacted(QStringLiteral("Error code: %1 - %2")
                                .arg(status)
                                .arg(bounded_text(transfer.body, kMaxErrorBodyCodePoints)));
    // Catalogue::remember() stores NoEndpoint as a lasting fact about the address, so only
    // statuses saying the path or method is not there may set it. A 429 or 500 must not.
    if (status == 401)
        result.outcome = Result::Outcome::Unauthorized;
    else if (status == 404 || status == 405 || status == 501)
        result.outcome = Result::Outcome::NoEndpoint;
    return result;
}

// Looked up at each call, so the text follows the translator installed at that moment; without a
// translation the Indonesian source comes back.
QString no_list_text() {
    return QCoreApplication::translate(
        "model_list",
        "Layanan ini tidak punya daftar model; nama model bisa diketik di tab "
        "Settings.");
}

namespace {

// Reads a model list as the parser goes, without building the document: a router's list of
// 100,000 entries is some megabytes, and only each entry's `id` and `shutdown_date` matter.
// Stops once kMaxIds distinct ids are in.
class ListReader : public nlohmann::json_sax<Json> {
  public:
    Result result;
    bool listed = false;  // a list was found where one belongs
    bool cut = false;     // stopped at kMaxIds

    // Values that are not text arrive as null and are ignored, so an entry with "id": 5 keeps an
    // empty id and is dropped by add().
    bool null() override { return value(nullptr); }
    bool boolean(bool) override { return value(nullptr); }
    bool number_integer(number_integer_t) override { return value(nullptr); }
    bool number_unsigned(number_unsigned_t) override { return value(nullptr); }
    bool number_float(number_float_t, const string_t&) override { return value(nullptr); }
    bool binary(binary_t&) override { return value(nullptr); }
    bool string(string_t& text) override { return value(&text); }

    // An object opening directly in the list starts an entry. Clearing both texts keeps an entry
    // without an id or date from inheriting the previous one's.
    bool start_object(std::size_t) override {
        if (depth_ == 0) root_object_ = true;
        if (in_list() && depth_ == list_depth_) {
            entry_ = true;
            id_.clear();
            date_.clear();
        }
        ++depth_;
        key_.clear();
        return true;
    }
    bool key(string_t& name) override {
        key_ = name;
        return true;
    }
    // The entry is added only when it closes, because its id and date may come in either order.
    // Objects nested inside it close at a greater depth and are passed over.
    bool end_object() override {
        --depth_;
        if (entry_ && depth_ == list_depth_) {
            entry_ = false;
            return add(id_, date_);
        }
        return true;
    }
    // The first fitting array wins: the root itself, or "data" or "models" directly in the root
    // object. In {"data":[{"id":"a"}]} the array opens at depth 1, so list_depth_ becomes 2; the
    // entry opens at 2, and its members are read at 3. An empty array still counts as a list.
    bool start_array(std::size_t) override {
        if (!listed && list_depth_ < 0 &&
            ((depth_ == 0) ||
             (depth_ == 1 && root_object_ && (key_ == "data" || key_ == "models")))) {
            list_depth_ = depth_ + 1;
            listed = true;
        }
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        if (depth_ + 1 == list_depth_) list_depth_ = -2;  // the list has ended
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        failed_ = true;
        return false;
    }
    bool failed() const { return failed_; }

  private:
    bool in_list() const { return list_depth_ > 0; }
    bool value(const std::string* text) {
        if (!in_list()) return true;
        // An entry that is a text is its id.
        if (depth_ == list_depth_) return text ? add(*text, {}) : true;
        // Only the entry's own members count; an "id" in a nested object lies deeper. The test of
        // entry_ shuts out texts of an array nested directly in the list, which have the same
        // depth.
        if (entry_ && depth_ == list_depth_ + 1 && text) {
            if (key_ == "id")
                id_ = *text;
            else if (key_ == "shutdown_date")
                date_ = *text;
        }
        return true;
    }
    // Returns false only to stop the parser. Blank ids and repeats are skipped, so the first
    // occurrence and its date stand.
    bool add(const std::string& raw, const std::string& date) {
        const QString id = json_io::qstr(raw).trimmed();
        if (id.isEmpty() || seen_.contains(id)) return true;
        seen_.insert(id);
        result.ids << id;
        if (!date.empty()) {
            // Ten characters hold the day, so "2030-06-01T00:00:00Z" gives 2030-06-01. An
            // unreadable date is dropped and the id stays listed.
            const QDate day = QDate::fromString(json_io::qstr(date).left(10), Qt::ISODate);
            if (day.isValid()) result.shutdown.emplace(id, day);
        }
        if (result.ids.size() >= kMaxIds) {
            cut = true;
            return false;  // enough: the parser stops here
        }
        return true;
    }

    int depth_ = 0;
    int list_depth_ = -1;  // the depth of the list's entries; -1 before it, -2 after
    bool root_object_ = false;
    bool entry_ = false;
    bool failed_ = false;
    std::string key_;
    std::string id_;
    std::string date_;
    QSet<QString> seen_;
};

}  // namespace

// Gives nullopt for a body without a list and for one that breaks off or is malformed, even if ids
// were already read. Stopping at kMaxIds is a success, although the rest was never checked.
std::optional<Result> read_list(const std::string& body) {
    ListReader reader;
    // The return value is not used: false can mean damage or a wanted stop, and failed() and cut
    // tell them apart.
    Json::sax_parse(body.begin(), body.end(), &reader);
    if (!reader.listed || (reader.failed() && !reader.cut)) return std::nullopt;
    Result result = std::move(reader.result);
    result.outcome = Result::Outcome::Listed;
    result.http_status = 200;
    return result;
}

Standing standing_of(const Result& list, const QString& model, const QDate& today) {
    Standing standing;
    if (list.outcome != Result::Outcome::Listed) return standing;
    // A list cut at kMaxIds may lack the model only because of the cut.
    if (!list.ids.contains(model)) {
        if (list.ids.size() < kMaxIds) standing.kind = Standing::Kind::NotOffered;
        return standing;
    }
    standing.kind = Standing::Kind::Offered;
    if (const auto it = list.shutdown.find(model); it != list.shutdown.end()) {
        standing.shutdown = it->second;
        // The shutdown day itself already counts as shut down. A date beyond the warning span
        // leaves the kind at Offered, with the date still filled in.
        if (it->second <= today)
            standing.kind = Standing::Kind::ShutDown;
        else if (today.daysTo(it->second) <= kShutdownWarningDays)
            standing.kind = Standing::Kind::ShuttingDown;
    }
    return standing;
}

QString Catalogue::address_key(const QString& base_url) {
    QString url = base_url.trimmed();
    while (url.endsWith(QLatin1Char('/'))) url.chop(1);
    return url;
}

// An address is in lists_ or in without_list_, never both, so each branch removes it from the
// other. Marks on single models are left as they are.
void Catalogue::remember(const QString& base_url, const Result& listed) {
    std::lock_guard lock(mutex_);
    const QString address = address_key(base_url);
    if (listed.outcome == Result::Outcome::Listed) {
        lists_[address] = listed;
        without_list_.erase(address);
    } else if (listed.outcome == Result::Outcome::NoEndpoint) {
        lists_.erase(address);
        without_list_.insert(address);
    }
    // A failed read (no connection, a refused key) says nothing new of the models.
}

// A pair of address and model is in at most one of missing_ and offered_; mark_offered() is the
// reverse step.
void Catalogue::mark_missing(const QString& base_url, const QString& model) {
    std::lock_guard lock(mutex_);
    missing_.insert({address_key(base_url), model});
    offered_.erase({address_key(base_url), model});
}

bool Catalogue::known_missing(const QString& base_url, const QString& model) const {
    std::lock_guard lock(mutex_);
    return missing_.count({address_key(base_url), model}) != 0;
}

void Catalogue::mark_offered(const QString& base_url, const QString& model) {
    std::lock_guard lock(mutex_);
    missing_.erase({address_key(base_url), model});
    offered_.insert({address_key(base_url), model});
}

// True when anything is recorded, a missing model included, so it does not mean that the model
// exists. An entry for the address alone answers for every model name.
bool Catalogue::knows(const QString& base_url, const QString& model) const {
    std::lock_guard lock(mutex_);
    const QString address = address_key(base_url);
    return lists_.count(address) != 0 || without_list_.count(address) != 0 ||
           missing_.count({address, model}) != 0 || offered_.count({address, model}) != 0;
}

// Returns a copy, which stays valid when remember() later replaces the stored list.
std::optional<Result> Catalogue::last(const QString& base_url) const {
    std::lock_guard lock(mutex_);
    const auto it = lists_.find(address_key(base_url));
    if (it == lists_.end()) return std::nullopt;
    return it->second;
}

// Judges under the lock, because standing_of() reads the stored list in place. Marks from
// mark_missing() and mark_offered() play no part.
Standing Catalogue::standing(const QString& base_url, const QString& model,
                             const QDate& today) const {
    std::lock_guard lock(mutex_);
    const auto it = lists_.find(address_key(base_url));
    if (it == lists_.end()) return {};
    return standing_of(it->second, model, today);
}

// Known names that are listed come first, in the order of known, then the others sorted and
// without repeats: ids b, A, c with known c, z give c, A, b.
QStringList known_first(const QStringList& ids, const QStringList& known) {
    const QSet<QString> listed(ids.begin(), ids.end());
    const QSet<QString> known_set(known.begin(), known.end());
    QStringList ordered;
    for (const QString& name : known) {
        if (listed.contains(name)) ordered << name;
    }
    QStringList rest;
    QSet<QString> in_rest;
    for (const QString& id : ids) {
        if (known_set.contains(id) || in_rest.contains(id)) continue;
        in_rest.insert(id);
        rest << id;
    }
    // Case-blind first, so "GPT-x" and "gpt-x" sit together; the exact text breaks ties.
    std::sort(rest.begin(), rest.end(), [](const QString& a, const QString& b) {
        const int blind = a.compare(b, Qt::CaseInsensitive);
        return blind != 0 ? blind < 0 : a < b;
    });
    return ordered + rest;
}

// Filters before ordering, so a known name with one of the markers is left out as well, not moved
// to the end.
QStringList chat_models_first(const QStringList& ids, const QStringList& known) {
    QStringList chat;
    for (const QString& id : ids) {
        if (!names_no_chat_model(id)) chat << id;
    }
    return known_first(chat, known);
}

}  // namespace model_list
