#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "config/setting_members.h"
#include "platform/credential_store.h"
#include "platform/json_io.h"

class RequestShapeBook;
namespace model_list {
class Catalogue;
}

// The user's settings: five in config/settings.json, the API key in the credential store.
class Settings {
  public:
    // The marker with which the provider's secret keys begin.
    static inline const QString key_prefix = QStringLiteral("sk-");
    static inline const QString credential_entry = QStringLiteral("openai_api_key");
    static inline const QString default_api_base_url =
        QString::fromLatin1(setting::api_base_url.fallback);

    explicit Settings(CredentialStore& credentials);
    // Clients made from these settings may outlive them: the book stops writing here.
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    const QString config_file = QStringLiteral("config/settings.json");
    // Written at the first start of a version that keeps one key per service host, once the key
    // of the earlier single entry is filed for the host the settings name (see load_settings).
    // A file of its own: the settings file of a default-service user keeps its bytes.
    const QString credential_marker_file = QStringLiteral("config/credentials_per_host");

    void load_settings();
    bool save_settings();
    static Json _get_default_settings();

    // The value, or `fallback` when the key is not present. `openai_api_key` reads and writes the
    // key of the configured service (`api_base_url`): the default service's lives in the entry
    // `openai_api_key`, any other host's in an entry of its own (credential_entry_for).
    Json get(const QString& key, const Json& fallback = nullptr) const;
    void set(const QString& key, const Json& value);
    // Takes a member of our own out of the file (and saves) when it is there: a setting put back
    // to its default is not written, so a default file stays as the defaults alone.
    void remove(const QString& key);
    // The key's form: not empty; for the default service also at least 20 characters and the key
    // prefix. Another service's keys take any form, and that service judges them.
    bool validate_api_key() const;

    // Keys go only where they were given: one credential-store entry per service host.
    // `openai_api_key` for the default service's host; "api_key@{host}" for any other, with
    // ":{port}" when the address names a port other than its scheme's and an IPv6 literal in
    // brackets ("api_key@[::1]:8080"); empty for an address without a host.
    static QString credential_entry_for(const QString& base_url);
    // Whether the address is on the default service's host (and port).
    static bool is_default_service(const QString& base_url);
    // The key given for the service at base_url, empty when none. The credential store is asked
    // the first time a host's key is wanted (GUI thread); later reads come from memory.
    QString key_for(const QString& base_url);
    // Stores the key of the service at base_url in its host's entry; an empty key removes the
    // entry. The settings file is written only when an older file's key member leaves it.
    void set_key_for(const QString& base_url, const QString& key);

    // A member of the table in config/setting_members.h, or its default when the file lacks it or
    // holds another type there.
    QString value(const setting::Text& member) const;
    int value(const setting::Member<int>& member) const;        // integers in int range only
    double value(const setting::Member<double>& member) const;  // any finite number
    bool value(const setting::Member<bool>& member) const;
    // The known models (setting::known_models) as texts.
    static QStringList known_models();

    // Typed reads by key (a value of the wrong type gives the fallback).
    QString get_string(const QString& key, const QString& fallback) const;
    int get_int(const QString& key, int fallback) const;           // integers in int range only
    double get_double(const QString& key, double fallback) const;  // any finite number
    bool get_bool(const QString& key, bool fallback) const;
    QString api_key() const;       // the configured service's key; empty when none
    QString api_base_url() const;  // `api_base_url`, default above, without a final slash
    // A service on this machine needs no key; every other address does.
    bool api_key_required() const;
    // Known model names are the window's fixed list; these are the names the user typed and saved.
    QStringList custom_models() const;  // `custom_models`
    // `connectivity_probe_url`; without it, the configured service's own address
    // ({api_base_url}/models), so the probe asks what the program actually talks to.
    QString connectivity_probe_url() const;
    // How many chapters step 4 keeps in flight at once: `parallel_chapters`, 1 (one after another)
    // when absent. A hand-edited value that is no whole number reads as 1, one out of range is
    // clamped; both with a WARNING in the log.
    static constexpr int max_parallel_chapters = setting::max_parallel_chapters;
    int parallel_chapters() const;
    // `reasoning_allowance`, held within 0 to setting::max_reasoning_allowance.
    int reasoning_allowance() const;
    // The request shapes learned from the services: loaded from `request_shapes`, and written
    // back there whenever a request learns something (from any thread). One book per store, so
    // every client made from these settings shares it.
    std::shared_ptr<RequestShapeBook> request_shapes() const { return request_shapes_; }
    // What the services' model lists said in this run (not kept in the file): the key check, the
    // status check and the Settings tab's button fill it, step 4 reads it before it starts.
    std::shared_ptr<model_list::Catalogue> model_catalogue() const { return model_catalogue_; }
    // `book_language`: a language tag ("en", "pt-BR"), "id" when absent. A hand-edited value that
    // is no language tag reads as "id", with a WARNING in the log: it ends up in the book's markup.
    QString book_language() const;
    static bool is_language_tag(const QString& tag);

    // The credential store did not answer a read in time (KeychainCredentialStore's deadline):
    // the keys it holds are not known yet. When its answer comes, the key goes into memory
    // (unless one was set meanwhile) and `on_keys_arrived` is called, on the store's thread.
    bool credential_store_late() const;
    void set_on_keys_arrived(std::function<void()> callback);

  private:
    // `api_base_url` of a file's members, as api_base_url() reads it.
    static QString base_url_of(const Json& members);
    // The first start after an earlier version, with a file naming another host: the default
    // entry's key (the single entry of old, or what an earlier start filed there) moves to
    // `host_entry` when that host has none (or the same one). False when the store failed.
    bool move_single_entry_key(const QString& host_entry, std::optional<QString>& default_key);
    void write_credential_marker() const;
    void take_late_answer(const QString& entry, const CredentialStore::ReadResult& result);
    bool store_late_ = false;
    std::function<void()> on_keys_arrived_;
    // Reads a host's entry into memory unless it is there already (GUI thread).
    void load_key(const QString& entry);
    // The key in memory and in the credential store; true when an older file's member left the
    // map (the file then needs writing).
    bool store_key(const QString& entry, const QString& key);

    CredentialStore& credentials_;
    mutable std::mutex mutex_;
    // Held from taking the map's content to the end of the write: saves from two threads (a
    // learned request shape on the worker) land in the order of their changes.
    std::mutex save_mutex_;
    std::shared_ptr<RequestShapeBook> request_shapes_;
    std::shared_ptr<model_list::Catalogue> model_catalogue_;
    Json settings_ = Json::object();
    // The keys in memory by credential-store entry; nullopt: the store has none. An entry missing
    // here has not been read (or its read failed).
    std::map<QString, std::optional<QString>> keys_;
};
