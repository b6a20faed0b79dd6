#include "ui/page_context.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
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

bool PageContext::run_and_wait(const QString& status, CheckWork work) {
    if (model_call.running()) {
        dialogs.warning(
            window, QCoreApplication::translate("PageContext", "Proses Berjalan"),
            QCoreApplication::translate("PageContext",
                                        "Masih ada proses yang berjalan. Tunggu hingga selesai."));
        return false;
    }
    if (!status.isEmpty()) status_label->setText(status);
    window->setCursor(Qt::WaitCursor);
    const int saved_value = progress_bar->value();
    const QString saved_format = progress_bar->format();
    progress_bar->setRange(0, 0);
    const auto restore = [this, saved_value, saved_format] {
        progress_bar->setRange(0, 100);
        progress_bar->setValue(saved_value);
        progress_bar->setFormat(saved_format);
        window->setCursor(Qt::ArrowCursor);
    };
    auto handled = std::make_shared<bool>(false);
    const bool started = model_call.start([this, handled, restore, work = std::move(work)](
                                              const CancelToken& cancel,
                                              const BackgroundCall::Post&) {
        std::function<void()> apply = work(cancel);
        return std::function<void()>([this, handled, restore, cancel, apply = std::move(apply)] {
            *handled = true;
            restore();
            if (closing) return;
            // Stopped: the request was aborted by us, not refused by the service.
            if (cancel && cancel->load()) {
                report_stopped(QCoreApplication::translate(
                    "PageContext", "Dihentikan: pemeriksaan tidak selesai."));
                return;
            }
            if (apply) apply();
        });
    });
    if (!started) {
        restore();
        return false;
    }
    // The call's end is looked for, not signalled: a call discarded by the window's close hands
    // nothing back, and the wait must end all the same.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop, handled] {
        if (*handled || !model_call.running()) loop.quit();
    });
    poll.start();
    loop.exec();
    if (!*handled) restore();
    return true;
}
