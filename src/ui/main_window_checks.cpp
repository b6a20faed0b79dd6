// Start-up warnings and Tools > Validate API Key.
#include <QCoreApplication>
#include <QLabel>

#include "app/services.h"
#include "platform/user_dialogs.h"
#include "ui/core_texts.h"
#include "ui/main_window.h"
#include "ui/page_context.h"
#include "ui/pages/settings_page.h"

namespace {

// A credential store that did not answer in time: the status line says so, and the key is taken up
// when the store answers.
void follow_late_credential_store(PageContext& context, SettingsPage* settings_page,
                                  QLabel* status_label) {
    Settings& settings = context.services.app_settings;
    settings.set_on_keys_arrived([&context, settings_page, status_label] {
        // The key the store held is in memory now: the engine takes it, the Settings tab shows it.
        context.services.ai_engine.reinitialize();
        if (settings_page) settings_page->refresh_key_field();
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

void show_key_check(const PageContext& context, SettingsPage* settings_page, QLabel* status_label,
                    const Validator::KeyCheck& check) {
    // The service lacks the model or has shut it down: its chat models go into the model box.
    if (check.model_unusable && !check.offered.isEmpty())
        settings_page->offer_models(check.offered, check.shutdown);
    if (check.valid) {
        context.dialogs.information(
            context.window, MainWindow::tr("API Key Valid"),
            MainWindow::tr("✅ API Key valid!\n\n%1\n\nAnda dapat menggunakan "
                           "aplikasi ini.")
                .arg(core_texts::shown(check.message)));
        status_label->setText(MainWindow::tr("✅ API key valid!"));
    } else {
        context.dialogs.critical(
            context.window, MainWindow::tr("API Key Invalid"),
            MainWindow::tr("❌ API Key tidak valid!\n\n%1\n\nSilakan periksa API key "
                           "Anda di tab Settings.")
                .arg(core_texts::shown(check.message)));
        status_label->setText(MainWindow::tr("❌ API key invalid!"));
    }
}

}  // namespace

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
    follow_late_credential_store(*context_, settings_page_, status_label);
}

void MainWindow::_on_validate_api_key() {
    // Off the GUI thread: the window paints and Stop works while the service answers.
    const Validator& validator = context_->services.validator;
    context_->start_check(
        tr("🔑 Validating API key..."), [this, &validator](const CancelToken& cancel) {
            const Validator::KeyCheck check = validator.check_api_key(std::nullopt, cancel);
            return std::function<void()>(
                [this, check] { show_key_check(*context_, settings_page_, status_label, check); });
        });
}
