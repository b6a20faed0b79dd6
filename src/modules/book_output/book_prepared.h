#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "modules/book_output/book_markdown.h"
#include "modules/book_output/book_renderers.h"
#include "modules/book_output/book_words.h"

// The book as every writer sees it: each text cleaned, each chapter's Markdown parsed once, so the
// PDF, the DOCX and the EPUB show the same structure.
struct PreparedChapter {
    enum class Kind { Chapter, Introduction, Conclusion };
    // The heading: "Bab {n}: {title}" in the book's language (BookWords::chapter), or the front
    // or back matter's name.
    QString label;
    book_markdown::Blocks blocks;  // empty: the placeholder is shown (the chapter view's only)
    int top_heading = 7;
    Kind kind = Kind::Chapter;
};

struct PreparedBook {
    QString title;
    QString subtitle;
    QString author;
    QString description;
    QString date;
    QString niche;
    QString audience;
    QString language;  // as BookContent::language
    // In reading order: the introduction, the chapters, the conclusion.
    std::vector<PreparedChapter> chapters;
    // The labels of the chapters left out of the book for want of text ("Bab 3").
    QStringList left_out;
    bool chapters_on_right_page = false;
    // The fixed words in the book's language.
    BookWords words = book_words(QString::fromLatin1(setting::book_language.fallback));
};

// Qt lays a table out in worse than linear time in its rows and its columns (5,000 rows take
// minutes, 500 columns seconds): the PDF prints a larger table as several, each of at most this
// many columns and this many rows under the header row.
inline constexpr int kPdfTableColumns = 12;
inline constexpr int kPdfTableRows = 20;

// Words every format prints the same way.
namespace book_text {
inline const QString kPlaceholder = QStringLiteral("(Bab ini belum ditulis.)");
inline const QString kApplication = QStringLiteral("Liravon Pro");
// What closes a chapter cut for its length; `left_out` is the number of characters of text (UTF-16
// units) not shown.
QString cut_note(qsizetype left_out);
}  // namespace book_text

// The book as its readers get it: a chapter without text (has_book_text) is left out, its label
// "Bab {n}" in `left_out`; the introduction and the conclusion, when set, are the first and the
// last chapter.
//
// With `longest_chapter` > 0, a chapter that would cost a page layout more than that many
// characters' worth (its text, plus a fixed amount per block and per table cell) keeps what fits,
// in reading order, followed by `note` of the characters left out: for a layout that cannot take
// any length in reasonable time. The chapter's stored text is untouched.
using CutNote = std::function<QString(qsizetype left_out)>;
PreparedBook prepare(const BookContent& book, qsizetype longest_chapter = -1,
                     CutNote note = book_text::cut_note);

// The one chapter as the preview's book view shows it, with the placeholder when it has no text.
PreparedChapter prepare_one(const BookChapter& chapter, qsizetype longest_chapter, CutNote note);

// Headings inside a chapter sit under the chapter's own level-1 heading, whatever level the model
// started at: its shallowest level becomes 2, deeper ones follow down to 4.
int chapter_heading_level(int level, int top);

// "Cannot write {path}: {reason}", the one form of a writer's failure.
QString write_error(const QString& path, const QString& reason);

// Replaces the file only when every byte reached the disk (a temporary file beside it, renamed
// into place); a failure leaves no partial file. False with *error set on failure.
bool save_whole(const QString& path, const QByteArray& bytes, QString* error);

// What render_* does with a writer's result: saves the built bytes (save_whole), or reports the
// reason it could not build them after the path.
bool save_built(const QString& path, bool built, const QByteArray& bytes, const QString& reason,
                QString* error);

// A fixed part of a book package (a Qt resource under ":/book/"), read whole.
QByteArray fixed_part(const char* name);
