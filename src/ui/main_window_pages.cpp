// The frame's side of the pages: each builder creates its page, and the worker's progress and
// completions go to the frame's bar and status line and to the page whose step or action started
// the task.
#include <QLabel>
#include <QProgressBar>

#include "platform/user_dialogs.h"
#include "ui/core_texts.h"
#include "ui/generator_thread.h"
#include "ui/main_window.h"
#include "ui/page_context.h"
#include "ui/pages/monitor_page.h"
#include "ui/pages/preview_page.h"
#include "ui/pages/settings_page.h"
#include "ui/pages/wizard_page.h"
#include "ui/task_runner.h"
#include "ui/worker_tasks.h"

QWidget* MainWindow::_create_wizard_tab() {
    wizard_page_ = new WizardPage(*context_);
    return wizard_page_;
}

QWidget* MainWindow::_create_preview_tab() {
    preview_page_ = new PreviewPage(*context_);
    return preview_page_;
}

QWidget* MainWindow::_create_settings_tab() {
    settings_page_ = new SettingsPage(*context_);
    return settings_page_;
}

QWidget* MainWindow::_create_monitor_tab() {
    monitor_page_ = new MonitorPage(*context_);
    connect(monitor_page_, &MonitorPage::models_offered, this,
            [this](const QStringList& models, const std::map<QString, QDate>& shutdown) {
                if (settings_page_) settings_page_->offer_models(models, shutdown);
            });
    return monitor_page_;
}

void MainWindow::_on_progress_update(const QString& message, int percent) {
    if (context_->closing) return;
    status_label->setText(core_texts::shown(message));
    progress_bar->setValue(percent);
}

void MainWindow::_on_generation_complete(bool success, const QString& message) {
    if (context_->closing) return;
    // The task no longer touches the project: from here on the window reads and writes it freely.
    const QString finished_task = context_->tasks.finish();
    _update_stop_button();
    // What the wizard's fields took while the task held the project goes into it now.
    wizard_page_->_store_book_data();
    preview_page_->_stop_live_chapter();
    if (finished_task == worker_task::generate_all_chapters) monitor_page_->_show_last_run();

    if (!success && GeneratorThread::is_stop_message(message)) {
        // Buttons as after a failure; what step 4 wrote before the stop is on disk and shown.
        progress_bar->setValue(0);
        wizard_page_->_enable_all_buttons();
        if (finished_task == worker_task::generate_all_chapters) {
            preview_page_->_refresh_preview();
            context_->auto_save_current_project();
        }
        context_->report_stopped(message);
        return;
    }

    if (!success && message.startsWith(completion::not_saved_prefix)) {
        _on_not_saved(message.mid(completion::not_saved_prefix.size()));
        return;
    }

    if (!success) {
        // Chapters a failed run did write are in the project: shown, never another book's.
        if (finished_task == worker_task::generate_all_chapters) preview_page_->_refresh_preview();
        context_->dialogs.critical(this, tr("Error"), message);
        status_label->setText(tr("❌ Error!"));
        progress_bar->setValue(0);
        wizard_page_->_enable_all_buttons();
        return;
    }

    // One handler per completion message; a message of no task (none is sent) changes nothing.
    if (message == completion::titles_generated) {
        wizard_page_->_on_titles_generated();
    } else if (message == completion::niche_analyzed) {
        wizard_page_->_on_niche_analyzed();
    } else if (message == completion::toc_generated) {
        wizard_page_->_on_toc_generated();
    } else if (message == completion::chapters_generated) {
        wizard_page_->_on_chapters_generated();
    } else if (message.startsWith(completion::ebook_compiled_prefix)) {
        wizard_page_->_on_ebook_compiled(message.mid(completion::ebook_compiled_prefix.size()));
    } else if (message.startsWith(completion::chapter_regenerated_prefix)) {
        preview_page_->_on_chapter_regenerated(
            message.mid(completion::chapter_regenerated_prefix.size()).toLongLong());
    }
}

void MainWindow::_on_not_saved(const QString& text) {
    // A failure like any other, except that what the task made is in memory and shown, and the
    // library copy is one more place that may keep it while the working file is behind.
    status_label->setText(tr("❌ File kerja tidak tersimpan"));
    progress_bar->setValue(0);
    wizard_page_->_enable_all_buttons();
    preview_page_->_refresh_preview();
    context_->dialogs.warning(this, tr("File Tidak Tersimpan"), text);
    context_->auto_save_current_project();
}
