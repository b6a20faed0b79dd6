#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTextEdit>

#include "app/services.h"
#include "platform/logging.h"
#include "platform/user_dialogs.h"
#include "ui/main_window.h"

// File menu: New Project. Save Project and Load Project come with the project browser.

void MainWindow::_on_new_project() {
    if (_warn_if_task_running()) return;
    if (services_.ebook_generator.current_project) {
        const bool go_on = dialogs_.question(
            this, QStringLiteral("Konfirmasi"),
            QStringLiteral("Buat proyek baru?\n\nProyek saat ini akan ditutup.\nPastikan sudah "
                           "disimpan!\n\nLanjutkan?"));
        if (!go_on) return;
    }
    idea_input->clear();
    titles_list->clear();
    niche_result->clear();
    toc_list->clear();
    preview_chapter_combo->clear();
    preview_text->clear();
    progress_bar->setValue(0);
    status_label->setText(QStringLiteral("✅ Ready"));
    services_.ebook_generator.create_new_project();
    dialogs_.information(this, QStringLiteral("Proyek Baru"),
                         QStringLiteral("Proyek baru berhasil dibuat!"));
    logging::info(QStringLiteral("New project created"));
}

void MainWindow::_on_save_project() {
    if (_warn_if_task_running(true)) return;
}

void MainWindow::_on_load_project() {
    if (_warn_if_task_running()) return;
}
