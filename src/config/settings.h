#pragma once

#include <QString>
#include <QStringList>
#include <mutex>

#include "config/setting_members.h"
#include "platform/json_io.h"

class CredentialStore;

// The user's settings: five in config/settings.json, the API key in the credential store.
class Settings {
  public:
    // The marker with which the provider's secret keys begin.
    static inline const QString key_prefix = QStringLiteral("sk-");
    static inline const QString credential_entry = QStringLiteral("openai_api_key");
    static inline const QString default_api_base_url =
        QString::fromLatin1(setting::api_base_url.fallback);
    static inline const QString default_connectivity_probe_url =
        QString::fromLatin1(setting::connectivity_probe_url.fallback);

    explicit Settings(CredentialStore& credentials);

    const QString config_file = QStringLiteral("config/settings.json");

    void load_settings();
    bool save_settings();
    static Json _get_default_settings();

    // The value, or `fallback` when the key is not present. `openai_api_key` reads the key in
    // memory.
    Json get(const QString& key, const Json& fallback = nullptr) const;
    void set(const QString& key, const Json& value);
    // Takes a member of our own out of the file (and saves) when it is there: a setting put back
    // to its default is not written, so a default file stays as the defaults alone.
    void remove(const QString& key);
    bool validate_api_key() const;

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
    QString api_key() const;       // empty when none
    QString api_base_url() const;  // `api_base_url`, default above, without a final slash
    // A service on this machine needs no key; every other address does.
    bool api_key_required() const;
    // Known model names are the window's fixed list; these are the names the user typed and saved.
    QStringList custom_models() const;       // `custom_models`
    QString connectivity_probe_url() const;  // `connectivity_probe_url`
    // How many chapters step 4 keeps in flight at once: `parallel_chapters`, 1 (one after another)
    // when absent. A hand-edited value that is no whole number reads as 1, one out of range is
    // clamped; both with a WARNING in the log.
    static constexpr int max_parallel_chapters = setting::max_parallel_chapters;
    int parallel_chapters() const;
    // `book_language`: a language tag ("en", "pt-BR"), "id" when absent. A hand-edited value that
    // is no language tag reads as "id", with a WARNING in the log: it ends up in the book's markup.
    QString book_language() const;
    static bool is_language_tag(const QString& tag);

  private:
    CredentialStore& credentials_;
    mutable std::mutex mutex_;
    Json settings_ = Json::object();
    std::optional<QString> api_key_;
};
