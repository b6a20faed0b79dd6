// The Settings tab's key field and the service it belongs to. One key per service host: the field
// shows the key stored for the host in the address field, a key typed there is stored for the
// address saved with it, and a service elsewhere without a key is asked for one rather than sent
// another service's.
#include <QLabel>
#include <QLineEdit>
#include <QUrl>

#include "app/services.h"
#include "platform/curl_support.h"
#include "platform/user_dialogs.h"
#include "ui/page_context.h"
#include "ui/pages/settings_page.h"

namespace {

// The address as the Settings tab stores it: trimmed, without final slashes, the default when
// empty.
QString field_address(const QString& text) {
    QString url = text.trimmed();
    while (url.endsWith(QLatin1Char('/'))) url.chop(1);
    return url.isEmpty() ? Settings::default_api_base_url : url;
}

// The host (and a port the address names) as the user wrote it, for labels and questions.
QString shown_host(const QString& base_url) {
    const QUrl url(base_url, QUrl::StrictMode);
    QString host = url.host();
    if (host.contains(QLatin1Char(':'))) host = QLatin1Char('[') + host + QLatin1Char(']');
    if (url.port() != -1) host += QLatin1Char(':') + QString::number(url.port());
    return host;
}

}  // namespace

void SettingsPage::_on_api_base_url_edited() {
    _bind_key_field(field_address(api_base_url_input->text()));
}

void SettingsPage::_bind_key_field(const QString& base_url) {
    const QString entry = Settings::credential_entry_for(base_url);
    // An address without a host is refused on saving; until then the field stays as it is.
    if (entry.isEmpty()) return;
    if (entry != api_key_entry_) {
        api_key_input->setText(context_.services.app_settings.key_for(base_url));
        api_key_entry_ = entry;
    }
    _show_key_owner(base_url);
}

void SettingsPage::_show_key_owner(const QString& base_url) {
    if (Settings::is_default_service(base_url)) {
        api_key_label->setText(tr("OpenAI API Key:"));
        api_key_input->setPlaceholderText(Settings::key_prefix + QStringLiteral("proj-..."));
        return;
    }
    const QString host = shown_host(base_url);
    if (curl_support::is_loopback_url(base_url)) {
        api_key_label->setText(tr("API Key untuk %1 (tidak wajib):").arg(host));
        api_key_input->setPlaceholderText(tr("Server di komputer ini tidak memerlukan API key"));
    } else {
        api_key_label->setText(tr("API Key untuk %1:").arg(host));
        api_key_input->setPlaceholderText(tr("API key dari layanan %1").arg(host));
    }
}

void SettingsPage::_store_service_key(const QString& base_url) {
    Settings& settings = context_.services.app_settings;
    _bind_key_field(base_url);
    QString key = api_key_input->text().trimmed();
    const bool elsewhere =
        !Settings::is_default_service(base_url) && !curl_support::is_loopback_url(base_url);
    if (key.isEmpty() && elsewhere) {
        // The default service's key (or another host's) is never sent here in its place.
        const QString host = shown_host(base_url);
        const std::optional<QString> answer =
            context_.dialogs.get_secret(context_.window, tr("API Key untuk %1").arg(host),
                                        tr("Layanan di %1 memerlukan API key-nya sendiri.\n"
                                           "API key layanan lain tidak dikirim ke alamat ini.\n\n"
                                           "API key untuk %1:")
                                            .arg(host));
        if (answer && !answer->trimmed().isEmpty()) {
            key = answer->trimmed();
            api_key_input->setText(key);
        }
    }
    // The configured service's key keeps the store's own path (the settings file is written
    // with it); the key of an address about to be saved goes straight into its host's entry.
    if (Settings::credential_entry_for(base_url) ==
        Settings::credential_entry_for(settings.api_base_url())) {
        settings.set(QStringLiteral("openai_api_key"), json_io::sstr(key));
    } else {
        settings.set_key_for(base_url, key);
    }
}

void SettingsPage::refresh_key_field() {
    if (!api_key_input->text().isEmpty()) return;  // typed meanwhile: the user's, kept
    api_key_entry_.clear();
    _bind_key_field(field_address(api_base_url_input->text()));
}
