#include "config/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/chat_client.h"
#include "platform/curl_support.h"
#include "platform/logging.h"
#include "platform/model_list.h"
#include "platform/request_shape.h"
#include "platform/text_utils.h"

namespace {

const std::string kKeyMember = "openai_api_key";

// The settings store reports on standard output, not through the log (which may not exist yet).
void print_line(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void print_load_error(const QString& error) {
    print_line(QStringLiteral("Error loading settings: ") + error);
}

void print_save_error(const QString& error) {
    print_line(QStringLiteral("Error saving settings: ") + error);
}

QString key_text(std::string_view key) { return QString::fromLatin1(key); }

bool is_empty_member(const Json& v) {
    return v.is_string() && v.get_ref<const std::string&>().empty();
}

}  // namespace

Settings::Settings(CredentialStore& credentials)
    : credentials_(credentials),
      request_shapes_(std::make_shared<RequestShapeBook>()),
      model_catalogue_(std::make_shared<model_list::Catalogue>()) {
    credentials_.set_on_late_answer(
        [this](const QString& entry, const CredentialStore::ReadResult& result) {
            take_late_answer(entry, result);
        });
    load_settings();
    // Nothing learned leaves the file without the member.
    request_shapes_->set_saver([this](const Json& content) {
        const QString key = QString::fromLatin1(setting::request_shapes);
        if (content.empty())
            remove(key);
        else
            set(key, content);
    });
}

Settings::~Settings() {
    request_shapes_->set_saver(nullptr);
    credentials_.set_on_late_answer(nullptr);
}

bool Settings::credential_store_late() const {
    std::lock_guard lock(mutex_);
    return store_late_;
}

void Settings::set_on_keys_arrived(std::function<void()> callback) {
    on_keys_arrived_ = std::move(callback);
}

void Settings::take_late_answer(const QString& entry, const CredentialStore::ReadResult& result) {
    {
        std::lock_guard lock(mutex_);
        store_late_ = false;
        // A key given meanwhile (the Settings tab) is newer than what the store held.
        if (result.ok && keys_.count(entry) == 0) keys_[entry] = result.value;
    }
    if (!result.ok) print_load_error(result.error);
    if (on_keys_arrived_) on_keys_arrived_();
}

Json Settings::_get_default_settings() {
    Json defaults = Json::object();
    defaults[std::string(setting::model.key)] = std::string(setting::model.fallback);
    defaults[std::string(setting::max_tokens_per_chapter.key)] =
        setting::max_tokens_per_chapter.fallback;
    defaults[std::string(setting::temperature.key)] = setting::temperature.fallback;
    defaults[std::string(setting::writing_style.key)] =
        std::string(setting::writing_style.fallback);
    defaults[std::string(setting::auto_save.key)] = setting::auto_save.fallback;
    return defaults;
}

void Settings::load_settings() {
    const bool existed = QFileInfo::exists(config_file);
    Json loaded = _get_default_settings();
    if (existed) {
        QString error;
        std::optional<Json> parsed;
        if (const auto bytes = json_io::read_file(config_file, &error)) {
            parsed = json_io::parse(*bytes, &error);
            if (parsed && !parsed->is_object()) {
                error = QStringLiteral("the file does not hold a JSON object");
                parsed.reset();
            }
        }
        if (parsed)
            loaded = std::move(*parsed);
        else
            print_load_error(error);  // defaults stay; the file is left for the next set to replace
    }

    // The key entry of the host the file names: an older file's key member, and the single entry
    // of a version before keys per host, belong to that host, not to the default service.
    const QString file_entry = credential_entry_for(base_url_of(loaded));
    const bool other_host = file_entry != credential_entry;

    // An older file may still carry the key. A non-empty text is moved into the credential store;
    // the member leaves the map only once the store has it, so a failing store loses nothing.
    std::optional<QString> key;
    bool key_known = false;  // false: the store could not be read
    bool key_member_taken = false;
    const auto member = loaded.find(kKeyMember);
    const bool key_member =
        member != loaded.end() && member->is_string() && !is_empty_member(*member);
    if (key_member) {
        key = json_io::qstr(member->get_ref<const std::string&>());
        key_known = true;
        QString error;
        if (file_entry.isEmpty())
            print_save_error(QStringLiteral("the service address has no host to keep a key for"));
        else if (credentials_.write(file_entry, *key, &error))
            key_member_taken = true;
        else
            print_save_error(error);
    } else {
        if (member != loaded.end() && is_empty_member(*member)) loaded.erase(kKeyMember);
    }
    std::optional<QString> default_key;
    bool default_known = false;
    if (!key_member || other_host) {
        const CredentialStore::ReadResult read = credentials_.read(credential_entry);
        if (!read.ok) {
            print_load_error(read.error);
            if (read.late) store_late_ = true;
        } else {
            default_key = read.value;
            default_known = true;
        }
    }
    if (key_member_taken) loaded.erase(kKeyMember);
    // The first start of this version (no marker yet) files the single entry's key for the
    // host the file names; the marker is written once that is done (or nothing was to move).
    if (default_known && !QFileInfo::exists(credential_marker_file)) {
        const bool moved =
            !other_host || file_entry.isEmpty() || move_single_entry_key(file_entry, default_key);
        if (moved) write_credential_marker();
    }

    request_shapes_->load(loaded.value(std::string(setting::request_shapes), Json()));
    {
        std::lock_guard lock(mutex_);
        settings_ = std::move(loaded);
        keys_.clear();
        if (default_known) keys_[credential_entry] = default_key;
        if (key_member)
            keys_[file_entry] = key;
        else if (!other_host && key_known)
            keys_[credential_entry] = key;
    }
    // The key of the service the file names, when that is another host.
    if (file_entry != credential_entry) load_key(file_entry);
    if (!existed) save_settings();
}

QString Settings::base_url_of(const Json& members) {
    const auto it = members.find(std::string(setting::api_base_url.key));
    QString url = it != members.end() && it->is_string()
                      ? json_io::qstr(it->get_ref<const std::string&>()).trimmed()
                      : QString();
    while (url.endsWith(QLatin1Char('/'))) url.chop(1);
    return url.isEmpty() ? default_api_base_url : url;
}

void Settings::write_credential_marker() const {
    const QString folder = QFileInfo(credential_marker_file).path();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) return;
    QString error;
    // Not fatal: without it the next start looks again, and finds nothing left to move.
    if (!json_io::write_file(credential_marker_file, QByteArrayLiteral("per-host\n"), &error))
        print_save_error(QStringLiteral("%1: %2").arg(credential_marker_file, error));
}

bool Settings::move_single_entry_key(const QString& host_entry,
                                     std::optional<QString>& default_key) {
    if (!default_key || default_key->isEmpty()) return true;  // nothing to move
    const CredentialStore::ReadResult host = credentials_.read(host_entry);
    if (!host.ok) {
        print_load_error(host.error);
        return false;
    }
    QString error;
    if (!host.value || host.value->isEmpty()) {
        // The single entry held the key of the host the file names: it goes there, and the
        // default service is never sent it.
        if (!credentials_.write(host_entry, *default_key, &error)) {
            print_save_error(error);
            return false;
        }
    } else if (*host.value != *default_key) {
        // The host has a key of its own already: the default entry's may be the default
        // service's own, given since; it stays.
        return true;
    }
    if (!credentials_.remove(credential_entry, &error)) {
        print_save_error(error);
        return false;
    }
    default_key.reset();
    return true;
}

bool Settings::save_settings() {
    const QFileInfo info(config_file);
    const QString folder = info.path();
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) {
        print_save_error(QStringLiteral("cannot create the folder %1").arg(folder));
        return false;
    }
    // The lock order is save_mutex_, then mutex_. The inner lock covers only turning the map into
    // bytes, so readers do not wait for the disk.
    std::lock_guard save(save_mutex_);
    QByteArray bytes;
    {
        std::lock_guard lock(mutex_);
        bytes = json_io::dump(settings_, json_io::Form::Settings);
    }
    QString error;
    if (!json_io::write_file(config_file, bytes, &error)) {
        print_save_error(QStringLiteral("%1: %2").arg(config_file, error));
        return false;
    }
    return true;
}

Json Settings::get(const QString& key, const Json& fallback) const {
    if (key == credential_entry) {
        // Worked out before locking, since api_base_url() comes back into get for its own member
        // and would deadlock. The store is not asked here: a key not yet read gives the fallback,
        // while a cleared key gives an empty text.
        const QString entry = credential_entry_for(api_base_url());
        std::lock_guard lock(mutex_);
        const auto it = keys_.find(entry);
        return it != keys_.end() && it->second ? Json(json_io::sstr(*it->second)) : fallback;
    }
    std::lock_guard lock(mutex_);
    const auto it = settings_.find(json_io::sstr(key));
    return it == settings_.end() ? fallback : *it;
}

void Settings::set(const QString& key, const Json& value) {
    if (key == credential_entry) {
        // Null clears the key, as an empty text does; another type is kept as its JSON text, so
        // the number 12345 becomes the key "12345". The result of store_key is ignored because set
        // saves in any case.
        QString new_key;
        if (value.is_string())
            new_key = json_io::qstr(value.get_ref<const std::string&>());
        else if (!value.is_null())
            new_key = json_io::qstr(value.dump());
        store_key(credential_entry_for(api_base_url()), new_key);
    } else {
        {
            std::lock_guard lock(mutex_);
            settings_[json_io::sstr(key)] = value;  // an existing member keeps its place
        }
        // Another service: its own key, never the one in memory for the last.
        if (key == key_text(setting::api_base_url.key))
            load_key(credential_entry_for(api_base_url()));
    }
    save_settings();
}

void Settings::remove(const QString& key) {
    {
        std::lock_guard lock(mutex_);
        if (settings_.erase(json_io::sstr(key)) == 0) return;
    }
    // Without the member, api_base_url() gives the default address, whose key sits in
    // credential_entry.
    if (key == key_text(setting::api_base_url.key)) load_key(credential_entry);
    save_settings();
}

bool Settings::validate_api_key() const {
    const QString key = api_key();
    if (key.isEmpty()) return false;
    if (!is_default_service(api_base_url())) return true;
    if (text::code_point_count(key) < 20) return false;
    return key.startsWith(key_prefix);
}

namespace {

// The host (and port) a key belongs to: the lower-case host, an IPv6 literal in brackets, and
// ":{port}" when the address names a port other than its scheme's. Empty without a host.
QString key_host(const QString& base_url) {
    const QUrl url(base_url.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) return QString();
    QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty()) return QString();
    // QUrl gives an IPv6 host without brackets. Left so, host ::1 with port 8080 would read
    // ::1:8080, where the port cannot be told from the address.
    if (host.contains(QLatin1Char(':'))) host = QLatin1Char('[') + host + QLatin1Char(']');
    const QString scheme = url.scheme().toLower();
    const int scheme_port = scheme == QLatin1String("https")  ? 443
                            : scheme == QLatin1String("http") ? 80
                                                              : -1;
    // port() returns scheme_port when the address names none, so https with and without :443 share
    // one entry, while http with :443 keeps its port in the name.
    const int port = url.port(scheme_port);
    if (port != scheme_port) host += QLatin1Char(':') + QString::number(port);
    return host;
}

}  // namespace

bool Settings::is_default_service(const QString& base_url) {
    static const QString default_host = key_host(default_api_base_url);
    const QString host = key_host(base_url);
    return !host.isEmpty() && host == default_host;
}

QString Settings::credential_entry_for(const QString& base_url) {
    if (is_default_service(base_url)) return credential_entry;
    const QString host = key_host(base_url);
    return host.isEmpty() ? QString() : QStringLiteral("api_key@") + host;
}

void Settings::load_key(const QString& entry) {
    if (entry.isEmpty()) return;
    {
        std::lock_guard lock(mutex_);
        if (keys_.count(entry) != 0) return;
    }
    const CredentialStore::ReadResult read = credentials_.read(entry);
    if (!read.ok) {
        print_load_error(read.error);
        if (read.late) {
            std::lock_guard lock(mutex_);
            store_late_ = true;
        }
        return;
    }
    std::lock_guard lock(mutex_);
    keys_[entry] = read.value;
}

bool Settings::store_key(const QString& entry, const QString& key) {
    bool member_left = false;
    {
        // Memory is updated first, so the key works for this run even when the store refuses it;
        // that failure is only printed. The returned flag tells whether the file needs writing,
        // not whether the key was stored.
        std::lock_guard lock(mutex_);
        keys_[entry] = key;
        // The key never goes into the file, whatever the credential store answers below.
        member_left = settings_.erase(kKeyMember) != 0;
    }
    if (entry.isEmpty()) {
        // An address without a host: nobody to send the key to, and no entry to keep it in.
        print_save_error(QStringLiteral("the service address has no host to keep a key for"));
        return member_left;
    }
    QString error;
    const bool stored =
        key.isEmpty() ? credentials_.remove(entry, &error) : credentials_.write(entry, key, &error);
    if (!stored) print_save_error(error);
    return member_left;
}

QString Settings::key_for(const QString& base_url) {
    const QString entry = credential_entry_for(base_url);
    load_key(entry);
    std::lock_guard lock(mutex_);
    const auto it = keys_.find(entry);
    return it != keys_.end() ? it->second.value_or(QString()) : QString();
}

void Settings::set_key_for(const QString& base_url, const QString& key) {
    if (store_key(credential_entry_for(base_url), key)) save_settings();
}

QString Settings::get_string(const QString& key, const QString& fallback) const {
    const Json v = get(key, nullptr);
    return v.is_string() ? json_io::qstr(v.get_ref<const std::string&>()) : fallback;
}

int Settings::get_int(const QString& key, int fallback) const {
    const Json v = get(key, nullptr);
    if (v.is_number_integer()) {
        // The JSON library keeps non-negative parsed integers as unsigned, so each kind is
        // compared in its own 64-bit type before narrowing: 3000000000 gives the fallback instead
        // of wrapping. 2000.0 is a floating-point number and gives the fallback too.
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            return u <= std::uint64_t(std::numeric_limits<int>::max()) ? static_cast<int>(u)
                                                                       : fallback;
        }
        const auto i = v.get<std::int64_t>();
        if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max())
            return static_cast<int>(i);
    }
    return fallback;
}

double Settings::get_double(const QString& key, double fallback) const {
    const Json v = get(key, nullptr);
    // Integers pass as well, so a temperature written as 1 reads as 1.0.
    if (v.is_number()) {
        const double d = v.get<double>();
        if (std::isfinite(d)) return d;
    }
    return fallback;
}

bool Settings::get_bool(const QString& key, bool fallback) const {
    const Json v = get(key, nullptr);
    return v.is_boolean() ? v.get<bool>() : fallback;
}

QString Settings::value(const setting::Text& member) const {
    return get_string(key_text(member.key), QString::fromUtf8(member.fallback));
}

int Settings::value(const setting::Member<int>& member) const {
    return get_int(key_text(member.key), member.fallback);
}

double Settings::value(const setting::Member<double>& member) const {
    return get_double(key_text(member.key), member.fallback);
}

bool Settings::value(const setting::Member<bool>& member) const {
    return get_bool(key_text(member.key), member.fallback);
}

QStringList Settings::known_models() {
    QStringList names;
    for (const std::string_view name : setting::known_models) names << QString::fromLatin1(name);
    return names;
}

QString Settings::api_key() const {
    return json_io::qstr(get(credential_entry, "").get<std::string>());
}

QString Settings::api_base_url() const {
    // All final slashes go, so appending /models adds exactly one; a value of only slashes or only
    // blanks ends up empty and gives the default address.
    QString url = value(setting::api_base_url).trimmed();
    while (url.endsWith(QLatin1Char('/'))) url.chop(1);
    return url.isEmpty() ? default_api_base_url : url;
}

QString Settings::connectivity_probe_url() const {
    const QString url = value(setting::connectivity_probe_url).trimmed();
    if (!url.isEmpty()) return url;
    // The service the program talks to: reaching it is what the program needs, and a set-up for a
    // server on this machine then contacts nothing else. Its models address answers an
    // unauthenticated GET at once (a small 401 body from the default service).
    return api_base_url() + QStringLiteral("/models");
}

bool Settings::api_key_required() const { return !curl_support::is_loopback_url(api_base_url()); }

QStringList Settings::custom_models() const {
    QStringList names;
    const Json stored = get(key_text(setting::custom_models), Json::array());
    if (!stored.is_array()) return names;
    for (const Json& item : stored) {
        if (!item.is_string()) continue;
        const QString name = json_io::qstr(item.get_ref<const std::string&>()).trimmed();
        // The order of first appearance is kept and duplicates are found after trimming: [" a",
        // "a", 5, ""] gives just a.
        if (!name.isEmpty() && !names.contains(name)) names << name;
    }
    return names;
}

int Settings::reasoning_allowance() const {
    // 50000 becomes 32000 and -5 becomes 0, but a number beyond int never reaches the clamp as
    // itself: get_int has already turned it into 4000.
    return std::clamp(value(setting::reasoning_allowance), 0, setting::max_reasoning_allowance);
}

int Settings::parallel_chapters() const {
    // Reads the raw member because value() would give the default without a word for a wrong type
    // or a number beyond int. Here 20 gives 8, -3 gives 1, and 4.0, being a floating-point number,
    // gives 1, each with a warning.
    const Json stored =
        get(key_text(setting::parallel_chapters.key), setting::parallel_chapters.fallback);
    if (!stored.is_number_integer()) {
        logging::warning(QStringLiteral("parallel_chapters is not a whole number (%1); using 1")
                             .arg(json_io::qstr(stored.dump())));
        return setting::parallel_chapters.fallback;
    }
    // Compared before narrowing: any 64-bit value clamps, none wraps.
    const bool too_low = stored.is_number_unsigned() ? stored.get<std::uint64_t>() < 1
                                                     : stored.get<std::int64_t>() < 1;
    const bool too_high = stored.is_number_unsigned()
                              ? stored.get<std::uint64_t>() > std::uint64_t(max_parallel_chapters)
                              : stored.get<std::int64_t>() > max_parallel_chapters;
    if (!too_low && !too_high) return static_cast<int>(stored.get<std::int64_t>());
    const int clamped = too_low ? 1 : max_parallel_chapters;
    logging::warning(QStringLiteral("parallel_chapters %1 is outside 1 to %2; using %3")
                         .arg(json_io::qstr(stored.dump()))
                         .arg(max_parallel_chapters)
                         .arg(clamped));
    return clamped;
}

bool Settings::is_language_tag(const QString& tag) {
    // BCP 47's shape: a two- or three-letter language, then subtags of letters and digits.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z]{2,3}(-[A-Za-z0-9]{1,8})*$"));
    // Tests the shape alone: pt-BR passes, en_US fails on the underscore, and a well-formed tag
    // for no real language passes.
    return tag.size() <= 35 && shape.match(tag).hasMatch();
}

QString Settings::book_language() const {
    const QString fallback = QString::fromLatin1(setting::book_language.fallback);
    const Json stored = get(key_text(setting::book_language.key), nullptr);
    // An explicit null counts as absent and gives no warning. A value that is not text becomes an
    // empty tag, which fails the test below and is reported with its original JSON.
    if (stored.is_null()) return fallback;
    const QString tag =
        stored.is_string() ? json_io::qstr(stored.get_ref<const std::string&>()) : QString();
    if (is_language_tag(tag)) return tag;
    logging::warning(QStringLiteral("book_language is not a language tag (%1); using %2")
                         .arg(json_io::qstr(stored.dump()), fallback));
    return fallback;
}
