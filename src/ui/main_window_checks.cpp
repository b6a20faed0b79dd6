// Start-up warnings and Tools > Validate API Key.
#include <QCoreApplication>
#include <QLabel>

#include "app/services.h"
#include "platform/user_dialogs.h"
#include "ui/core_texts.h"
#include "ui/main_window.h"
#include "ui/page_context.h"
#include "ui/pages/settings_page.h"

void MainWindow::_check_startup_validation() {
    // Both checks run and both warnings show: a missing network does not hide a missing key.
    const auto connection = context_->services.validator.check_internet_connection();
    if (!connection.first) {
        context_->dialogs.warning(this, tr("Koneksi Internet"),
                                  tr("Tidak terdeteksi koneksi internet!\n\n"
                                     "Aplikasi memerlukan internet untuk OpenAI API."));
    }
    // Format only: a well-formed key the service would reject raises nothing here. A service on
    // this machine needs no key, so none there is no omission.
    const Settings& settings = context_->services.app_settings;
    const bool keyless_local = settings.api_key().isEmpty() && !settings.api_key_required();
    // A store that has not answered yet says nothing about the key: the status line says so.
    if (!keyless_local && !settings.credential_store_late() && !settings.validate_api_key()) {
        context_->dialogs.warning(this, tr("API Key Belum Diatur"),
                                  tr("OpenAI API Key belum diatur!\n\nSilakan buka tab Settings."));
    }
}

void MainWindow::_follow_late_credential_store() {
    Settings& settings = context_->services.app_settings;
    settings.set_on_keys_arrived([this] {
        // The key the store held is in memory now: the engine takes it, the Settings tab shows it.
        context_->services.ai_engine.reinitialize();
        if (settings_page_) settings_page_->refresh_key_field();
        status_label->setText(QCoreApplication::translate(
            "MainWindow", "🔑 API key sudah dimuat dari penyimpanan kredensial."));
    });
    if (settings.credential_store_late()) {
        status_label->setText(QCoreApplication::translate(
            "MainWindow",
            "⏳ Penyimpanan kredensial belum menjawab; API key dimuat begitu "
            "tersedia."));
    }
}

void MainWindow::_on_validate_api_key() {
    // Off the GUI thread: the window paints and Stop works while the service answers.
    const Validator& validator = context_->services.validator;
    context_->start_check(
        tr("🔑 Validating API key..."), [this, &validator](const CancelToken& cancel) {
            const Validator::KeyCheck check = validator.check_api_key(std::nullopt, cancel);
            return std::function<void()>([this, check] { _show_key_check(check); });
        });
}

void MainWindow::_show_key_check(const Validator::KeyCheck& check) {
    // The service lacks the model or has shut it down: its chat models go into the model box.
    if (check.model_unusable && !check.offered.isEmpty())
        settings_page_->offer_models(check.offered, check.shutdown);
    if (check.valid) {
        context_->dialogs.information(this, tr("API Key Valid"),
                                      tr("✅ API Key valid!\n\n%1\n\nAnda dapat menggunakan "
                                         "aplikasi ini.")
                                          .arg(core_texts::shown(check.message)));
        status_label->setText(tr("✅ API key valid!"));
    } else {
        context_->dialogs.critical(this, tr("API Key Invalid"),
                                   tr("❌ API Key tidak valid!\n\n%1\n\nSilakan periksa API key "
                                      "Anda di tab Settings.")
                                       .arg(core_texts::shown(check.message)));
        status_label->setText(tr("❌ API key invalid!"));
    }
}
