#include "ui/project_menu.h"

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
#include "ui/page_context.h"
#include "ui/project_dialog.h"
#include "ui/task_runner.h"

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

ProjectMenu::ProjectMenu(PageContext& context, QObject* parent)
    : QObject(parent), context_(context) {}

void ProjectMenu::_on_new_project() {
    if (context_.tasks.warn_if_running()) return;
    if (context_.services.ebook_generator.current_project) {
        const bool go_on = context_.dialogs.question(
            context_.window, QStringLiteral("Konfirmasi"),
            QStringLiteral("Buat proyek baru?\n\nProyek saat ini akan ditutup.\nPastikan sudah "
                           "disimpan!\n\nLanjutkan?"));
        if (!go_on) return;
    }
    emit project_closed();
    context_.progress_bar->setValue(0);
    context_.status_label->setText(QStringLiteral("✅ Ready"));
    context_.services.ebook_generator.create_new_project();
    emit project_created();
    context_.dialogs.information(context_.window, QStringLiteral("Proyek Baru"),
                                 QStringLiteral("Proyek baru berhasil dibuat!"));
    logging::info(QStringLiteral("New project created"));
}

void ProjectMenu::_on_save_project() {
    if (context_.tasks.warn_if_running(true)) return;
    const auto project = context_.services.ebook_generator.current_project;
    if (!project) {
        context_.dialogs.warning(context_.window, QStringLiteral("Tidak Ada Proyek"),
                                 QStringLiteral("Tidak ada proyek aktif untuk disimpan!"));
        return;
    }
    const auto name = context_.dialogs.get_text(
        context_.window, QStringLiteral("Simpan Proyek"), QStringLiteral("Nama proyek:"),
        member_or(project->metadata, "title", QStringLiteral("Untitled")));
    // Blanks are a name: the library turns them into an empty safe name.
    if (!name || name->isEmpty()) return;

    ProjectManager& library = context_.services.project_manager;
    const QString target = library.file_path_for(*project, *name);
    // The book's own file is the one it was loaded from or saved to, else its automatic save.
    const QString own_file = project->library_file.value_or(library.file_path_for(*project));
    // A folder is no project to replace: asking "replace it?" would only lead to a failed write.
    if (QFileInfo(target).isDir()) {
        context_.dialogs.warning(
            context_.window, QStringLiteral("Nama Sudah Dipakai"),
            QStringLiteral("Nama ini sudah dipakai oleh sebuah folder:\n\n📁 %1\n\n"
                           "Simpan proyek dengan nama lain.")
                .arg(target));
        return;
    }
    if (QFileInfo::exists(target) && !same_file(target, own_file)) {
        const bool replace = context_.dialogs.question(
            context_.window, QStringLiteral("Konfirmasi Timpa"),
            QStringLiteral("Proyek dengan nama ini sudah ada:\n\nFile: %1\n\nTimpa proyek "
                           "tersebut?")
                .arg(QFileInfo(target).fileName()));
        if (!replace) return;
    }

    const ProjectManager::Result result = library.save_project(*project, *name);
    if (!result.success || !result.path) {
        context_.dialogs.critical(
            context_.window, QStringLiteral("Error"),
            QStringLiteral("Gagal menyimpan proyek:\n%1").arg(result.message));
        return;
    }
    project->library_file = *result.path;
    const QFileInfo saved(*result.path);
    context_.dialogs.information(
        context_.window, QStringLiteral("Sukses"),
        QStringLiteral("✅ Proyek berhasil disimpan!\n\n📁 File: %1\n📂 Lokasi: %2")
            .arg(saved.fileName(), saved.path()));
    logging::info(QStringLiteral("Project saved: %1").arg(*result.path));
}

void ProjectMenu::_on_load_project() {
    if (context_.tasks.warn_if_running()) return;
    if (context_.services.ebook_generator.current_project) {
        const bool go_on = context_.dialogs.question(
            context_.window, QStringLiteral("Konfirmasi"),
            QStringLiteral("Muat proyek lain?\n\nProyek saat ini akan ditutup.\nPastikan sudah "
                           "disimpan!\n\nLanjutkan?"));
        if (!go_on) return;
    }

    ProjectDialog browser(context_.services.project_manager, context_.dialogs, context_.window);
    const bool accepted = context_.dialogs.run_dialog(&browser);
    // A book whose file was deleted in the browser must not bring it back with its next
    // automatic save.
    if (const auto current = context_.services.ebook_generator.current_project;
        current && current->library_file && !QFileInfo::exists(*current->library_file)) {
        current->library_file.reset();
    }
    const std::optional<QString> path = browser.get_selected_project();
    if (!accepted || !path) return;

    try {
        ProjectManager::Result result = context_.services.project_manager.load_project(*path);
        if (!result.success || !result.data) {
            context_.dialogs.critical(
                context_.window, QStringLiteral("Error"),
                QStringLiteral("Gagal memuat proyek:\n%1").arg(result.message));
            return;
        }
        const auto project =
            context_.services.ebook_generator.open_saved_project(std::move(*result.data), *path);
        emit project_loaded(*project);
        const Json& toc = project->table_of_contents;
        // One pass: a "%1" in the title stays as written.
        context_.dialogs.information(
            context_.window, QStringLiteral("Sukses"),
            QStringLiteral("✅ Proyek berhasil dimuat!\n\n📄 Judul: %1\n📚 Bab: %2")
                .arg(member_or(project->metadata, "title", QStringLiteral("N/A")),
                     QString::number(toc.is_array() ? toc.size() : 0)));
        logging::info(QStringLiteral("Project loaded: %1").arg(*path));
    } catch (const std::exception& e) {
        context_.dialogs.critical(
            context_.window, QStringLiteral("Error"),
            QStringLiteral("Gagal memuat proyek:\n%1").arg(QString::fromUtf8(e.what())));
    }
}
