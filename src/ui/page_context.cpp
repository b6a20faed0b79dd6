/*
 * Holds the window-wide actions the pages share, chiefly the start of a check on the background
 * thread. start_check marks the window busy, lets the work run there, and gets back a closure that
 * first restores the window and then applies the result, unless the window is closing or the call
 * was stopped.
 */
#include "ui/page_context.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include "app/services.h"
#include "platform/user_dialogs.h"
#include "ui/background_call.h"

void PageContext::report_stopped(const QString& message) const {
    status_label->setText(message);
    dialogs.information(window, QCoreApplication::translate("PageContext", "⏹ Dihentikan"),
                        message);
}

void PageContext::auto_save_current_project() const {
    if (auto project = services.ebook_generator.current_project) {
        services.project_manager.auto_save_project(*project);
    }
}

int PageContext::chapter_token_budget() const {
    return services.app_settings.value(setting::max_tokens_per_chapter);
}

bool PageContext::start_check(const QString& status, CheckWork work) {
    // Refused before anything is saved or changed: a second call would save the busy bar as the
    // state to return to.
    if (model_call.running()) {
        dialogs.warning(
            window, QCoreApplication::translate("PageContext", "Proses Berjalan"),
            QCoreApplication::translate("PageContext",
                                        "Masih ada proses yang berjalan. Tunggu hingga selesai."));
        return false;
    }
    if (!status.isEmpty()) status_label->setText(status);
    window->setCursor(Qt::WaitCursor);
    // Read before the 0 to 0 range makes the bar busy, since a bar at 40 would lose its value
    // there.
    const int saved_value = progress_bar->value();
    const QString saved_format = progress_bar->format();
    progress_bar->setRange(0, 0);
    const auto restore = [this, saved_value, saved_format] {
        progress_bar->setRange(0, 100);
        progress_bar->setValue(saved_value);
        progress_bar->setFormat(saved_format);
        window->setCursor(Qt::ArrowCursor);
    };
    // A call the window's close discards hands nothing back: the close resets the cursor itself.
    const bool started =
        model_call.start([this, restore, work = std::move(work)](const CancelToken& cancel,
                                                                 const BackgroundCall::Post&) {
            // Runs off the GUI thread, so `work` must leave widgets alone and put such steps into
            // the closure it returns.
            std::function<void()> apply = work(cancel);
            return std::function<void()>([this, restore, cancel, apply = std::move(apply)] {
                restore();
                if (closing) return;
                // Stopped: the request was aborted by us, not refused by the service.
                if (cancel && cancel->load()) {
                    report_stopped(QCoreApplication::translate(
                        "PageContext", "Dihentikan: pemeriksaan tidak selesai."));
                    return;
                }
                // `work` may return an empty function when there is nothing to apply; calling that
                // would throw.
                if (apply) apply();
            });
        });
    // No closure will come back from a call that did not start, so the busy state is undone here.
    if (!started) restore();
    return started;
}
