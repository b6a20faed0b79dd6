/*
 * Fills the chapter box of the preview and shows the text of the chapter picked in it. The label
 * alone ties a box entry to its chapter: the number is written into it when the box is filled and
 * read back when an entry is picked. Both the pick and the refill stop while a task runs, and the
 * index last shown is kept so that a refused pick can be put back.
 */
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/services.h"
#include "platform/text_utils.h"
#include "ui/main_window.h"
#include "ui/page_helpers.h"

QStringList MainWindow::_chapter_labels(const Json& table_of_contents) {
    QStringList labels;
    if (!table_of_contents.is_array()) return labels;
    for (const Json& entry : table_of_contents) {
        // Only a hand-edited file lacks a number; such an entry cannot be shown or read back.
        const auto number = chapter_number_of(entry);
        // Skipping shifts positions: if the second of three entries has no number, the third lands
        // at index 1, so a list index must not be used to find a chapter.
        if (!number) continue;
        const QString title = json_io::string_or(entry, "chapter_title", QString());
        labels << text::chapter_label(*number, title);
    }
    return labels;
}

QWidget* MainWindow::_create_preview_tab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(10);
    layout->setContentsMargins(10, 10, 10, 10);

    pages::add_header(layout, QStringLiteral("👁️ Preview Konten Ebook"));

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Pilih Bab:")));
    preview_chapter_combo = new QComboBox;
    preview_chapter_combo->setObjectName(QStringLiteral("preview_chapter_combo"));
    preview_chapter_combo->setEditable(false);
    row->addWidget(preview_chapter_combo);
    row->addStretch();
    layout->addLayout(row);

    preview_text = new QTextEdit;
    preview_text->setObjectName(QStringLiteral("preview_text"));
    preview_text->setReadOnly(true);
    preview_text->setStyleSheet(
        QStringLiteral("background-color: #f9f9f9; padding: 15px; font-size: 12px;"));
    layout->addWidget(preview_text, 1);

    connect(preview_chapter_combo, &QComboBox::currentIndexChanged, this,
            &MainWindow::_on_preview_chapter_changed);

    // The row of chapter actions goes last on the page.
    preview_layout_ = layout;
    _create_preview_actions();
    return page;
}

void MainWindow::_on_preview_chapter_changed() {
    const QString label = preview_chapter_combo->currentText();
    if (label.isEmpty()) return;  // the box is empty or being emptied
    // The blocker keeps the restored index from running this handler again, which would repeat the
    // check.
    if (_warn_if_task_running(true)) {
        const QSignalBlocker blocker(preview_chapter_combo);
        if (preview_shown_index_ < preview_chapter_combo->count()) {
            preview_chapter_combo->setCurrentIndex(preview_shown_index_);
        }
        return;
    }
    const auto number = text::chapter_number_from_label(label);
    if (!number) return;
    // Set only once the label gave a number, so the fallback is an entry that was really shown.
    preview_shown_index_ = preview_chapter_combo->currentIndex();
    const auto content = services_.ebook_generator.get_chapter_content(*number);
    preview_text->setPlainText(
        content && !content->isEmpty() ? *content : QStringLiteral("(Bab ini belum digenerate)"));
}

void MainWindow::_refresh_preview() {
    if (_warn_if_task_running(true)) return;
    QStringList labels;
    {
        // Filled quietly, then the first chapter is shown once.
        const QSignalBlocker blocker(preview_chapter_combo);
        // Empties the box only; _update_ui_from_project clears preview_text itself before it calls
        // this.
        preview_chapter_combo->clear();
        const auto project = services_.ebook_generator.current_project;
        if (!project) return;
        labels = _chapter_labels(project->table_of_contents);
        preview_chapter_combo->addItems(labels);
    }
    if (labels.isEmpty()) return;
    // Filling an empty box already selected entry 0 with signals blocked, so this emits nothing;
    // the direct call below shows the chapter.
    preview_chapter_combo->setCurrentIndex(0);
    _on_preview_chapter_changed();
}
