// The chapter being written, in the preview as its streamed text arrives. The worker's request
// threads put the text into the generator's ChaptersInFlight; a timer on the GUI thread looks at
// it a few times a second and appends what is new, so a long chapter streaming fast costs the
// window one short append per tick, never a redraw per piece.
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <string>

#include "app/services.h"
#include "platform/text_utils.h"
#include "ui/page_context.h"
#include "ui/page_helpers.h"
#include "ui/pages/preview_page.h"
#include "ui/worker_tasks.h"

namespace {

// At most four redraws a second: enough to watch the text grow.
constexpr int kRedrawIntervalMs = 250;
// As in the plain view: Qt lays out one very long line in worse than linear time.
constexpr qsizetype kLongestShownLine = 10000;

// The longest line `added` makes when appended to a last line of `tail` characters, and the
// length of the last line afterwards.
std::pair<qsizetype, qsizetype> line_lengths(qsizetype tail, QStringView added) {
    qsizetype longest = 0;
    qsizetype line = tail;
    for (const QChar c : added) {
        if (c == QLatin1Char('\n')) {
            longest = std::max(longest, line);
            line = 0;
        } else {
            ++line;
        }
    }
    return {std::max(longest, line), line};
}

}  // namespace

void PreviewPage::_start_live_chapter(const QString& task_name) {
    const bool writes_chapters = task_name == worker_task::generate_all_chapters ||
                                 task_name == worker_task::regenerate_chapter;
    if (!writes_chapters || !context_.services.ai_engine.snapshot().stream) return;
    const auto project = context_.services.ebook_generator.current_project;
    if (!project) return;
    // Read before the task starts: from then on the worker alone touches the project.
    live_chapters_before_ = project->chapters_content;
    live_cover_title_ = json_io::string_or(project->metadata, "title", QString());
    live_cover_author_ = project->author();
    if (task_name == worker_task::generate_all_chapters) {
        // Every chapter of the table can be chosen while step 4 writes; the box follows the
        // chapter written last until the user picks one.
        const QSignalBlocker blocker(preview_chapter_combo);
        preview_chapter_combo->clear();
        preview_chapter_combo->addItems(pages::chapter_labels(project->table_of_contents));
        _add_cover_item();
        preview_chapter_combo->setCurrentIndex(_first_entry_index());
        preview_shown_index_ = preview_chapter_combo->currentIndex();
        preview_word_count->clear();
        if (preview_chapter_combo->count() > 0) preview_stack_->setCurrentWidget(preview_text);
    }
    // A regeneration writes the chapter the box shows.
    live_follow_ = task_name == worker_task::generate_all_chapters;
    live_shown_ = {};
    live_active_ = true;
    if (!live_timer_) {
        live_timer_ = new QTimer(this);
        live_timer_->setInterval(kRedrawIntervalMs);
        connect(live_timer_, &QTimer::timeout, this, &PreviewPage::_on_live_chapter_tick);
    }
    live_timer_->start();
}

void PreviewPage::_stop_live_chapter() {
    if (!live_active_) return;
    live_active_ = false;
    live_timer_->stop();
    live_chapters_before_ = Json();
    live_shown_ = {};
    // The chosen chapter as it is stored now (the task has ended).
    if (!preview_chapter_combo->currentText().isEmpty()) _on_preview_chapter_changed();
}

void PreviewPage::_on_live_chapter_tick() {
    if (!live_active_) return;
    if (live_follow_) {
        if (const auto latest =
                context_.services.ebook_generator.chapters_in_flight().latest_writing()) {
            for (int i = 0; i < preview_chapter_combo->count(); ++i) {
                if (pages::chapter_number_from_label(preview_chapter_combo->itemText(i)) != latest)
                    continue;
                if (i != preview_chapter_combo->currentIndex()) {
                    const QSignalBlocker blocker(preview_chapter_combo);
                    preview_chapter_combo->setCurrentIndex(i);
                    preview_shown_index_ = i;
                }
                break;
            }
        }
    }
    _show_live_chapter(false);
}

void PreviewPage::_show_live_chapter(bool force) {
    const auto number = pages::chapter_number_from_label(preview_chapter_combo->currentText());
    if (!number) return;
    const ChaptersInFlight& chapters = context_.services.ebook_generator.chapters_in_flight();
    const quint64 changes = chapters.changes();
    const auto view = chapters.view(*number);
    const bool same_chapter = !force && live_shown_.number == *number;
    // Nothing visible yet, or the stream is inside the model's reasoning (a think block).
    const bool thinking = view && view->writing && (view->text.isEmpty() || view->thinking);
    if (same_chapter && changes == live_shown_.changes && !thinking) return;

    if (thinking) {
        // Nothing visible yet: a model that reasons first would look frozen.
        const int seconds = static_cast<int>(view->seconds);
        if (same_chapter && live_shown_.round == view->round && live_shown_.seconds == seconds)
            return;
        preview_text->setPlainText(tr("Model sedang berpikir… (%1 detik)").arg(seconds));
        live_shown_ = {*number, view->round, -1, 0, seconds, changes};
        return;
    }

    if (view && !view->text.isEmpty()) {
        const QString& text = view->text;
        const bool grows = same_chapter && live_shown_.round == view->round &&
                           live_shown_.length >= 0 && text.size() >= live_shown_.length;
        if (grows) {
            const QStringView added = QStringView(text).mid(live_shown_.length);
            const auto [longest, tail] = line_lengths(live_shown_.tail_length, added);
            if (longest <= kLongestShownLine) {
                QScrollBar* bar = preview_text->verticalScrollBar();
                const bool at_end = bar->value() >= bar->maximum() - 4;
                QTextCursor cursor(preview_text->document());
                cursor.movePosition(QTextCursor::End);
                cursor.insertText(added.toString());
                if (at_end) bar->setValue(bar->maximum());
                live_shown_.length = text.size();
                live_shown_.tail_length = tail;
                live_shown_.changes = changes;
                return;
            }
        }
        const QString shown = text::break_long_lines(text, kLongestShownLine);
        preview_text->setPlainText(shown);
        const qsizetype last_break = shown.lastIndexOf(QLatin1Char('\n'));
        live_shown_ = {*number, view->round, text.size(), shown.size() - last_break - 1,
                       -1,      changes};
        return;
    }

    // Not written in this task (or its request failed): as it was when the task started.
    if (same_chapter && live_shown_.round == 0 && live_shown_.length == -1) {
        live_shown_.changes = changes;
        return;
    }
    const QString before =
        json_io::string_or(live_chapters_before_, std::to_string(*number).c_str(), QString());
    _show_in_preview(before.isEmpty() ? tr("(Bab ini belum digenerate)") : before,
                     !before.isEmpty());
    live_shown_ = {*number, 0, -1, 0, -1, changes};
}
