// Start-up warnings and Tools > Validate API Key.
#include <QLabel>

#include "app/services.h"
#include "platform/user_dialogs.h"
#include "ui/main_window.h"
#include "ui/page_context.h"

void MainWindow::_check_startup_validation() {
    // Both checks run and both warnings show: a missing network does not hide a missing key.
    const auto connection = context_->services.validator.check_internet_connection();
    if (!connection.first) {
        context_->dialogs.warning(this, QStringLiteral("Koneksi Internet"),
                                  QStringLiteral("Tidak terdeteksi koneksi internet!\n\n"
                                                 "Aplikasi memerlukan internet untuk OpenAI API."));
    }
    // Format only: a well-formed key the service would reject raises nothing here. A service on
    // this machine needs no key, so none there is no omission.
    const Settings& settings = context_->services.app_settings;
    const bool keyless_local = settings.api_key().isEmpty() && !settings.api_key_required();
    if (!keyless_local && !settings.validate_api_key()) {
        context_->dialogs.warning(
            this, QStringLiteral("API Key Belum Diatur"),
            QStringLiteral("OpenAI API Key belum diatur!\n\nSilakan buka tab Settings."));
    }
}

void MainWindow::_on_validate_api_key() {
    status_label->setText(QStringLiteral("🔑 Validating API key..."));
    const auto [valid, message] = context_->services.validator.validate_api_key();
    if (valid) {
        context_->dialogs.information(
            this, QStringLiteral("API Key Valid"),
            QStringLiteral("✅ API Key valid!\n\n%1\n\nAnda dapat menggunakan "
                           "aplikasi ini.")
                .arg(message));
        status_label->setText(QStringLiteral("✅ API key valid!"));
    } else {
        context_->dialogs.critical(
            this, QStringLiteral("API Key Invalid"),
            QStringLiteral("❌ API Key tidak valid!\n\n%1\n\nSilakan periksa API key "
                           "Anda di tab Settings.")
                .arg(message));
        status_label->setText(QStringLiteral("❌ API key invalid!"));
    }
}
