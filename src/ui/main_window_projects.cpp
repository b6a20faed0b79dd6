#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <exception>

#include "app/services.h"
#include "platform/logging.h"
#include "platform/user_dialogs.h"
#include "ui/main_window.h"
#include "ui/project_dialog.h"

// File menu: New Project, Save Project and Load Project, and showing a loaded project.

namespace {

// A metadata member as display text: strings as they are, other values as their JSON, `fallback`
// when the member (or the metadata map itself) is missing.
QString member_or(const Json& metadata, const char* key, const QString& fallback) {
    if (!metadata.is_object()) return fallback;
    const auto it = metadata.find(key);
    if (it == metadata.end()) return fallback;
    if (it->is_string()) return json_io::qstr(it->get<std::string>());
    return json_io::qstr(it->dump());
}

bool same_file(const QString& a, const QString& b) {
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

}  // namespace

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
    _update_preview_cover();
    dialogs_.information(this, QStringLiteral("Proyek Baru"),
                         QStringLiteral("Proyek baru berhasil dibuat!"));
    logging::info(QStringLiteral("New project created"));
}

void MainWindow::_on_save_project() {
    if (_warn_if_task_running(true)) return;
    const auto project = services_.ebook_generator.current_project;
    if (!project) {
        dialogs_.warning(this, QStringLiteral("Tidak Ada Proyek"),
                         QStringLiteral("Tidak ada proyek aktif untuk disimpan!"));
        return;
    }
    const auto name =
        dialogs_.get_text(this, QStringLiteral("Simpan Proyek"), QStringLiteral("Nama proyek:"),
                          member_or(project->metadata, "title", QStringLiteral("Untitled")));
    // Blanks are a name: the library turns them into an empty safe name.
    if (!name || name->isEmpty()) return;

    ProjectManager& library = services_.project_manager;
    const QString target = library.file_path_for(*project, *name);
    // The book's own file is the one it was loaded from or saved to, else its automatic save.
    const QString own_file = project->library_file.value_or(library.file_path_for(*project));
    // A folder is no project to replace: asking "replace it?" would only lead to a failed write.
    if (QFileInfo(target).isDir()) {
        dialogs_.warning(this, QStringLiteral("Nama Sudah Dipakai"),
                         QStringLiteral("Nama ini sudah dipakai oleh sebuah folder:\n\n📁 %1\n\n"
                                        "Simpan proyek dengan nama lain.")
                             .arg(target));
        return;
    }
    if (QFileInfo::exists(target) && !same_file(target, own_file)) {
        const bool replace = dialogs_.question(
            this, QStringLiteral("Konfirmasi Timpa"),
            QStringLiteral("Proyek dengan nama ini sudah ada:\n\nFile: %1\n\nTimpa proyek "
                           "tersebut?")
                .arg(QFileInfo(target).fileName()));
        if (!replace) return;
    }

    const ProjectManager::Result result = library.save_project(*project, *name);
    if (!result.success || !result.path) {
        dialogs_.critical(this, QStringLiteral("Error"),
                          QStringLiteral("Gagal menyimpan proyek:\n%1").arg(result.message));
        return;
    }
    project->library_file = *result.path;
    const QFileInfo saved(*result.path);
    dialogs_.information(this, QStringLiteral("Sukses"),
                         QStringLiteral("✅ Proyek berhasil disimpan!\n\n📁 File: %1\n📂 Lokasi: %2")
                             .arg(saved.fileName(), saved.path()));
    logging::info(QStringLiteral("Project saved: %1").arg(*result.path));
}

void MainWindow::_on_load_project() {
    if (_warn_if_task_running()) return;
    if (services_.ebook_generator.current_project) {
        const bool go_on = dialogs_.question(
            this, QStringLiteral("Konfirmasi"),
            QStringLiteral("Muat proyek lain?\n\nProyek saat ini akan ditutup.\nPastikan sudah "
                           "disimpan!\n\nLanjutkan?"));
        if (!go_on) return;
    }

    ProjectDialog browser(services_.project_manager, dialogs_, this);
    const bool accepted = dialogs_.run_dialog(&browser);
    // A book whose file was deleted in the browser must not bring it back with its next
    // automatic save.
    if (const auto current = services_.ebook_generator.current_project;
        current && current->library_file && !QFileInfo::exists(*current->library_file)) {
        current->library_file.reset();
    }
    const std::optional<QString> path = browser.get_selected_project();
    if (!accepted || !path) return;

    try {
        ProjectManager::Result result = services_.project_manager.load_project(*path);
        if (!result.success || !result.data) {
            dialogs_.critical(this, QStringLiteral("Error"),
                              QStringLiteral("Gagal memuat proyek:\n%1").arg(result.message));
            return;
        }
        const auto project =
            services_.ebook_generator.open_saved_project(std::move(*result.data), *path);
        _update_ui_from_project(*project);
        const Json& toc = project->table_of_contents;
        // One pass: a "%1" in the title stays as written.
        dialogs_.information(this, QStringLiteral("Sukses"),
                             QStringLiteral("✅ Proyek berhasil dimuat!\n\n📄 Judul: %1\n📚 Bab: %2")
                                 .arg(member_or(project->metadata, "title", QStringLiteral("N/A")),
                                      QString::number(toc.is_array() ? toc.size() : 0)));
        logging::info(QStringLiteral("Project loaded: %1").arg(*path));
    } catch (const std::exception& e) {
        dialogs_.critical(
            this, QStringLiteral("Error"),
            QStringLiteral("Gagal memuat proyek:\n%1").arg(QString::fromUtf8(e.what())));
    }
}

void MainWindow::_update_ui_from_project(const EbookProject& project) {
    const Json& metadata = project.metadata;
    // Nothing of the previous book stays on screen: a title picked from its list would retitle
    // this one, and its analysis or chapter text would pass for this book's.
    idea_input->setText(json_io::string_or(metadata, "idea", QString()));
    titles_list->clear();
    if (metadata.is_object() && metadata.contains("niche") &&
        json_io::truthy(metadata.at("niche"))) {
        niche_result->setHtml(_niche_summary(metadata));
    } else {
        niche_result->clear();
    }
    toc_list->clear();
    toc_list->addItems(_chapter_labels(project.table_of_contents));
    preview_text->clear();
    _refresh_preview();

    // Only enabled here, never disabled: the steps reached before stay reachable.
    const Json& toc = project.table_of_contents;
    if (toc.is_array() && !toc.empty()) btn_generate_chapters->setEnabled(true);
    const Json& chapters = project.chapters_content;
    if ((chapters.is_object() || chapters.is_array()) && !chapters.empty()) {
        btn_compile->setEnabled(true);
    }
}
