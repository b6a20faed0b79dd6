/*
 * Builds the preview page and decides what its view shows for the item chosen in the chapter box.
 * Refilling the box, choosing an item and toggling the book view all lead to
 * _on_preview_chapter_changed, which passes the item on to the live view, the introduction or
 * conclusion, or a stored chapter. An item's meaning is split: the chapter number is parsed back
 * from its label, while the bare title and the kind of matter are item data. The index last shown
 * is remembered, so that a choice refused during a running task can be undone. The cover takes the
 * view's place only when the box is empty.
 */
#include "ui/pages/preview_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/services.h"
#include "modules/book_output/book_prepared.h"
#include "modules/book_output/chapter_view.h"
#include "modules/book_output/epub_cover.h"
#include "modules/generation/word_stats.h"
#include "platform/text_utils.h"
#include "platform/user_dialogs.h"
#include "ui/colours.h"
#include "ui/page_context.h"
#include "ui/page_helpers.h"
#include "ui/task_runner.h"
#include "ui/worker_tasks.h"

namespace {

// The leading space is part of the mark: it parts the mark from the title in a label and from the
// bar in the word-count line.
const QString kCutMark = QStringLiteral(" ✂ terpotong");

}  // namespace

// text::chapter_number_from_label reads the number back out of this label in several methods here,
// so a change to the label's form must keep the number readable there.
QString PreviewPage::_preview_label(const EbookProject& project, qint64 number,
                                    const QString& title) {
    QString label = text::chapter_label(number, title);
    if (project.is_chapter_cut(QString::number(number))) label += kCutMark;
    return label;
}

void PreviewPage::_update_preview_label() {
    const int index = preview_chapter_combo->currentIndex();
    const auto project = context_.services.ebook_generator.current_project;
    const auto number = text::chapter_number_from_label(preview_chapter_combo->currentText());
    if (index < 0 || !project || !number) return;
    // Built anew from the bare title in the item's data, not from the old label, so the cut mark
    // can come and go without ever being added twice.
    const QString label =
        _preview_label(*project, *number, preview_chapter_combo->itemData(index).toString());
    if (label != preview_chapter_combo->itemText(index)) {
        const QSignalBlocker blocker(preview_chapter_combo);
        preview_chapter_combo->setItemText(index, label);
    }
}

// The widgets are made without a parent. Adding them to a layout or to the stack gives them to the
// page, which deletes them with itself.
PreviewPage::PreviewPage(PageContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    auto* layout = new QVBoxLayout(this);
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
    preview_book_view = new QCheckBox(text::ui_text(QStringLiteral("📖 Tampilan buku")));
    preview_book_view->setObjectName(QStringLiteral("preview_book_view"));
    preview_book_view->setToolTip(
        QStringLiteral("Tampilkan bab seperti di buku jadi: judul, daftar, tabel, kutipan dan "
                       "penekanan dari Markdown-nya. Matikan untuk melihat teks aslinya."));
    // Set before the signal is connected. The other way round, loading a stored true would call
    // _on_preview_mode_changed and write the setting straight back.
    preview_book_view->setChecked(context_.services.app_settings.value(setting::preview_as_book));
    connect(preview_book_view, &QCheckBox::toggled, this, &PreviewPage::_on_preview_mode_changed);
    row->addWidget(preview_book_view);
    layout->addLayout(row);

    preview_text = new QTextEdit;
    preview_text->setObjectName(QStringLiteral("preview_text"));
    preview_text->setReadOnly(true);
    preview_text->setStyleSheet(colours::themed(
        QStringLiteral("background-color: @paper; padding: 15px; font-size: 12px;")));
    // A view, never edited: no undo history to keep a second copy of a long chapter.
    preview_text->document()->setUndoRedoEnabled(false);
    preview_cover = new QLabel;
    preview_cover->setObjectName(QStringLiteral("preview_cover"));
    preview_cover->setAlignment(Qt::AlignCenter);
    preview_cover->setStyleSheet(colours::themed(QStringLiteral("background-color: @paper;")));
    // Both views stay alive in the stack and only the current one is swapped. The first one added
    // is current, so the page starts on the text view.
    preview_stack_ = new QStackedWidget;
    preview_stack_->addWidget(preview_text);
    preview_stack_->addWidget(preview_cover);
    layout->addWidget(preview_stack_, 1);

    preview_word_count = new QLabel;
    preview_word_count->setObjectName(QStringLiteral("preview_word_count"));
    // Chapter titles come from the model: shown as text, never as markup.
    preview_word_count->setTextFormat(Qt::PlainText);
    preview_word_count->setStyleSheet(
        colours::themed(QStringLiteral("color: @grey; padding: 2px 5px;")));
    layout->addWidget(preview_word_count);

    connect(preview_chapter_combo, &QComboBox::currentIndexChanged, this,
            &PreviewPage::_on_preview_chapter_changed);

    // The row of chapter actions goes last on the page.
    preview_layout_ = layout;
    _create_preview_actions();
}

PreviewPage::~PreviewPage() = default;

// The order of the tests matters. The live view comes before the running-task test, because a task
// is running while chapters are written and that test would refuse the choice. Matter comes before
// the label is parsed, because its items are known by their data and not by a number.
void PreviewPage::_on_preview_chapter_changed() {
    const QString label = preview_chapter_combo->currentText();
    if (label.isEmpty()) {  // the box is empty or being emptied
        preview_word_count->clear();
        return;
    }
    if (live_active_) {
        // Chosen while chapters are written: shown from what the task wrote, and the box stops
        // following the writing.
        live_follow_ = false;
        preview_shown_index_ = preview_chapter_combo->currentIndex();
        _show_live_chapter(true);
        return;
    }
    if (context_.tasks.warn_if_running(true)) {
        // Going back to the shown item would call this slot again, hence the blocker. With item 2
        // shown and item 4 chosen, the box returns to 2. If nothing was shown yet, the index is -1
        // and the box is left without a choice; an index beyond the end of a shorter box is not
        // used.
        const QSignalBlocker blocker(preview_chapter_combo);
        if (preview_shown_index_ < preview_chapter_combo->count()) {
            preview_chapter_combo->setCurrentIndex(preview_shown_index_);
        }
        return;
    }
    if (const Matter matter = _current_matter(); matter != Matter::None) {
        preview_shown_index_ = preview_chapter_combo->currentIndex();
        _show_matter(matter);
        return;
    }
    const auto number = text::chapter_number_from_label(label);
    // Left before preview_shown_index_ is set, so the index goes on naming the item whose text is
    // still in the view.
    if (!number) return;
    preview_shown_index_ = preview_chapter_combo->currentIndex();
    const auto content = context_.services.ebook_generator.get_chapter_content(*number);
    // A chapter without content and one with empty content are treated alike. The flag also keeps
    // the placeholder out of the book view, where it would be printed as the chapter's text.
    const bool written = content && !content->isEmpty();
    _show_in_preview(written ? *content : QStringLiteral("(Bab ini belum digenerate)"), written);
    _show_word_counts();
}

// Reads the chapter's number and title from the box's current item, so the box must already stand
// on the chapter whose text is passed in.
void PreviewPage::_show_in_preview(const QString& text, bool written) {
    if (written && preview_book_view->isChecked()) {
        // The chapter the box names: its label holds the number, its data the title the book
        // prints.
        BookChapter chapter;
        chapter.number =
            text::chapter_number_from_label(preview_chapter_combo->currentText()).value_or(0);
        chapter.title = preview_chapter_combo->currentData().toString();
        chapter.text = text;
        chapter_view::show(*preview_text->document(), chapter);
        return;
    }
    // Qt lays out one line in worse than linear time: a 100,000-character line freezes the window
    // for seconds, a 10 MB one for hours. The view breaks such lines (far longer than any
    // paragraph) into shorter ones; the chapter's stored text stays as it is.
    constexpr qsizetype kLongestShownLine = 10000;
    preview_text->setPlainText(text::break_long_lines(text, kLongestShownLine));
}

void PreviewPage::_on_preview_mode_changed(bool as_book) {
    // Remembered across starts; the plain view is the default, which the file does not hold.
    const QString key = QString::fromLatin1(setting::preview_as_book.key);
    if (as_book)
        context_.services.app_settings.set(key, true);
    else
        context_.services.app_settings.remove(key);
    // Redrawn through the slot for a new choice, so the live view, matter and a running task are
    // handled as they are there.
    if (!preview_chapter_combo->currentText().isEmpty()) _on_preview_chapter_changed();
}

void PreviewPage::_update_preview_cover() {
    // The project's title is read: not while a task writes the project (a compilation only reads).
    if (context_.tasks.active() && context_.tasks.active_task() != worker_task::compile_ebook)
        return;
    const auto project = context_.services.ebook_generator.current_project;
    // Only the title and the author are filled in, which is all that is taken from the prepared
    // book below.
    BookContent book;
    if (project) {
        book.title = json_io::string_or(project->metadata, "title", QString());
        book.author = project->author();
    }
    const bool show_cover =
        project && preview_chapter_combo->count() == 0 && !book.title.trimmed().isEmpty();
    if (show_cover) {
        // Cleaned as the compiled book's cover gets them.
        const PreparedBook prepared = prepare(book);
        // The cover is drawn again only when this key changes. The line break keeps the two parts
        // distinct: title "Ab" with author "c" and title "A" with author "bc" would otherwise give
        // the same key.
        const QString drawn_for = prepared.title + QLatin1Char('\n') + prepared.author;
        if (drawn_for != preview_cover_drawn_for_) {
            constexpr int kShownHeight = 480;
            const QImage cover = cover_image(prepared);
            preview_cover->setPixmap(
                QPixmap::fromImage(cover.scaledToHeight(kShownHeight, Qt::SmoothTransformation)));
            preview_cover_drawn_for_ = drawn_for;
        }
    }
    // The cast gives both branches one type; a QLabel pointer and a QTextEdit pointer have no
    // common type the conditional could pick by itself.
    preview_stack_->setCurrentWidget(show_cover ? static_cast<QWidget*>(preview_cover)
                                                : preview_text);
}

// Depends on the box's current item, so it is called once the box stands on the right one. Matter
// is counted from the project, a chapter from the generator, and with neither the line is emptied.
void PreviewPage::_show_word_counts() {
    const auto project = context_.services.ebook_generator.current_project;
    const auto number = text::chapter_number_from_label(preview_chapter_combo->currentText());
    const int budget = context_.chapter_token_budget();
    if (const Matter matter = _current_matter(); project && matter != Matter::None) {
        preview_word_count->setText(
            tr("📝 %1: %2 kata | Total buku: %3 kata")
                .arg(_matter_name(matter),
                     text::grouped(word_stats::count_words(_matter_text(*project, matter))),
                     text::grouped(word_stats::count_book(*project, budget).total_words)));
        return;
    }
    if (!project || !number) {
        preview_word_count->clear();
        return;
    }
    // A chapter not written yet is counted as an empty text, so the line still appears with the
    // book's total.
    const QString chapter =
        context_.services.ebook_generator.get_chapter_content(*number).value_or(QString());
    QString line = QStringLiteral("📝 Bab %1: %2 kata")
                       .arg(*number)
                       .arg(text::grouped(word_stats::count_words(chapter)));
    if (word_stats::is_short(chapter, budget)) {
        line +=
            QStringLiteral(
                " ⚠ kurang dari sepertiga panjang yang dimungkinkan %1 token "
                "(±%2 kata)")
                .arg(text::grouped(budget), text::grouped(word_stats::words_for_tokens(budget)));
    }
    // The mark brings its own space, so " |" and the mark join to " | ✂ terpotong".
    if (project->is_chapter_cut(QString::number(*number)))
        line += QStringLiteral(" |%1").arg(kCutMark);
    line += QStringLiteral(" | Total buku: %1 kata")
                .arg(text::grouped(word_stats::count_book(*project, budget).total_words));
    preview_word_count->setText(line);
}

// Rebuilds the box from the project and shows its first item, so an earlier choice is lost. To
// keep the choice after a change to one chapter, _update_preview_label renews just its label.
void PreviewPage::_refresh_preview() {
    if (context_.tasks.warn_if_running(true)) return;
    // With no chapter to choose, the book's cover takes the view's place.
    const auto cover = qScopeGuard([this] { _update_preview_cover(); });
    QStringList labels;
    {
        // Filled quietly, then the first chapter is shown once.
        const QSignalBlocker blocker(preview_chapter_combo);
        preview_chapter_combo->clear();
        const auto project = context_.services.ebook_generator.current_project;
        if (!project) {
            preview_word_count->clear();
            return;
        }
        if (project->table_of_contents.is_array()) {
            for (const Json& entry : project->table_of_contents) {
                const auto number = chapter_number_of(entry);
                // An entry without a chapter number could not be looked up when chosen, so it gets
                // no item.
                if (!number) continue;
                const QString title = json_io::string_or(entry, "chapter_title", QString());
                labels << _preview_label(*project, *number, title);
                preview_chapter_combo->addItem(labels.back(), title);
            }
        }
        // Comes last, since it places the introduction before and the conclusion after the items
        // already there.
        _add_matter_items(*project);
    }
    if (preview_chapter_combo->count() == 0) {
        preview_word_count->clear();
        return;
    }
    preview_chapter_combo->setCurrentIndex(0);
    // Called directly because the signal cannot be relied on: the box moves to index 0 by itself
    // when its first item is added, which happened under the blocker. Without an introduction,
    // setCurrentIndex(0) then changes nothing and emits nothing.
    _on_preview_chapter_changed();
}

// The text is cleared first because _refresh_preview leaves the text view untouched when the new
// book has nothing to list.
void PreviewPage::show_new_book() {
    preview_text->clear();
    _refresh_preview();
}

// Signals are not blocked here: emptying a box that had a choice calls _on_preview_chapter_changed
// with an empty label, and that clears the word-count line.
void PreviewPage::clear_book() {
    preview_chapter_combo->clear();
    preview_text->clear();
}

// Refilling the box also renews the chapter's cut mark, since each label is built again from the
// project.
void PreviewPage::_on_chapter_regenerated(qint64 number) {
    _refresh_preview();
    context_.status_label->setText(QStringLiteral("✅ Bab %1 berhasil di-regenerate!").arg(number));
    context_.dialogs.information(context_.window, QStringLiteral("Sukses"),
                                 QStringLiteral("Bab %1 berhasil di-regenerate!").arg(number));
    context_.auto_save_current_project();
}
