// Start-up warnings and Tools > Validate API Key.
#include <QLabel>

#include "app/services.h"
#include "platform/user_dialogs.h"
#include "ui/main_window.h"

void MainWindow::_check_startup_validation() {
    // Both checks run and both warnings show: a missing network does not hide a missing key.
    const auto connection = services_.validator.check_internet_connection();
    if (!connection.first) {
        dialogs_.warning(this, QStringLiteral("Koneksi Internet"),
                         QStringLiteral("Tidak terdeteksi koneksi internet!\n\n"
                                        "Aplikasi memerlukan internet untuk OpenAI API."));
    }
    // Format only: a well-formed key the service would reject raises nothing here. A service on
    // this machine needs no key, so none there is no omission.
    const Settings& settings = services_.app_settings;
    const bool keyless_local = settings.api_key().isEmpty() && !settings.api_key_required();
    if (!keyless_local && !settings.validate_api_key()) {
        dialogs_.warning(
            this, QStringLiteral("API Key Belum Diatur"),
            QStringLiteral("OpenAI API Key belum diatur!\n\nSilakan buka tab Settings."));
    }
}

void MainWindow::_on_validate_api_key() {
    status_label->setText(QStringLiteral("🔑 Validating API key..."));
    const auto [valid, message] = services_.validator.validate_api_key();
    if (valid) {
        dialogs_.information(this, QStringLiteral("API Key Valid"),
                             QStringLiteral("✅ API Key valid!\n\n%1\n\nAnda dapat menggunakan "
                                            "aplikasi ini.")
                                 .arg(message));
        status_label->setText(QStringLiteral("✅ API key valid!"));
    } else {
        dialogs_.critical(this, QStringLiteral("API Key Invalid"),
                          QStringLiteral("❌ API Key tidak valid!\n\n%1\n\nSilakan periksa API key "
                                         "Anda di tab Settings.")
                              .arg(message));
        status_label->setText(QStringLiteral("❌ API key invalid!"));
    }
}
