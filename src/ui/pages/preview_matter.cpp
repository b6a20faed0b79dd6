// The book's introduction and conclusion in the preview's chapter box: listed around the chapters
// when the book has them, shown as their text or as the book prints them, edited by hand (an
// emptied text takes one out of the book).
#include <QCheckBox>
#include <QComboBox>
#include <QTextEdit>

#include "app/services.h"
#include "modules/book_output/chapter_view.h"
#include "platform/logging.h"
#include "platform/user_dialogs.h"
#include "ui/edit_dialog.h"
#include "ui/page_context.h"
#include "ui/pages/preview_page.h"
#include "ui/task_runner.h"

// Chapter items store nothing under kMatterRole, so itemData gives an invalid QVariant and toInt
// gives 0. That is what makes a chapter come out as Matter::None, so None has to stay 0.
PreviewPage::Matter PreviewPage::_current_matter() const {
    const int index = preview_chapter_combo->currentIndex();
    if (index < 0) return Matter::None;
    return static_cast<Matter>(preview_chapter_combo->itemData(index, kMatterRole).toInt());
}

// Whatever is not Introduction is treated as the conclusion, here and in _matter_text, so callers
// rule out Matter::None first.
QString PreviewPage::_matter_name(Matter matter) {
    return matter == Matter::Introduction ? tr("Pendahuluan") : tr("Penutup");
}

QString PreviewPage::_matter_text(const EbookProject& project, Matter matter) {
    return matter == Matter::Introduction ? project.introduction_text() : project.conclusion_text();
}

// Must run after the chapters are in the box, because the introduction goes in at index 0 and
// pushes them down. With three chapters and both texts, the introduction is at 0, the chapters at
// 1 to 3 and the conclusion at 4, so an index in the box is not a chapter number.
void PreviewPage::_add_matter_items(const EbookProject& project) {
    if (!project.introduction_text().isEmpty()) {
        preview_chapter_combo->insertItem(0, _matter_name(Matter::Introduction));
        preview_chapter_combo->setItemData(0, static_cast<int>(Matter::Introduction), kMatterRole);
    }
    if (!project.conclusion_text().isEmpty()) {
        preview_chapter_combo->addItem(_matter_name(Matter::Conclusion));
        preview_chapter_combo->setItemData(preview_chapter_combo->count() - 1,
                                           static_cast<int>(Matter::Conclusion), kMatterRole);
    }
}

void PreviewPage::_show_matter(Matter matter) {
    const auto project = context_.services.ebook_generator.current_project;
    const QString text = project ? _matter_text(*project, matter) : QString();
    if (preview_book_view->isChecked())
        chapter_view::show_matter(*preview_text->document(), _matter_name(matter), text);
    else
        _show_in_preview(text, false);  // the plain view
    _show_word_counts();
}

void PreviewPage::_edit_matter(Matter matter) {
    const auto project = context_.services.ebook_generator.current_project;
    if (!project) return;
    const QString name = _matter_name(matter);
    EditDialog dialog(name, _matter_text(*project, matter), context_.dialogs, context_.window);
    if (!context_.dialogs.run_dialog(&dialog)) return;
    const QString edited = dialog.get_edited_content();
    if (matter == Matter::Introduction)
        project->set_introduction(edited);
    else
        project->set_conclusion(edited);
    QString error;
    // The save is tried first. A project without a path has no work file to miss, so a failed save
    // then counts as saved and no warning is shown.
    const bool saved = project->save_project(&error) || !project->project_path;
    const bool removed = edited.trimmed().isEmpty();
    if (removed) {
        // Out of the book, and out of the box.
        _refresh_preview();
    } else {
        // The item's label does not depend on its text, so the box needs no refill and stays where
        // the user left it.
        _show_matter(matter);
    }
    const QString done =
        removed ? tr("%1 dikeluarkan dari buku.").arg(name) : tr("%1 berhasil diupdate!").arg(name);
    if (saved) {
        context_.dialogs.information(context_.window, QStringLiteral("Sukses"), done);
    } else {
        // Both values go into one arg call, which fills the places in a single pass: a "%1" inside
        // the error text is left alone.
        context_.dialogs.warning(
            context_.window, QStringLiteral("File Tidak Tersimpan"),
            tr("%1\n\nFile kerja tidak bisa ditulis:\n%2\n\nSimpan proyek lewat File › Save "
               "Project agar perubahan tidak hilang.")
                .arg(done, error));
    }
    logging::info(QStringLiteral("%1 edited manually").arg(name));
    // Reached after a failed save too, once the user has seen the warning.
    context_.services.project_manager.auto_save_project(*project);
}

void PreviewPage::_on_book_matter_changed() {
    // Refilled, the box opens on the introduction when there is one.
    _refresh_preview();
}
