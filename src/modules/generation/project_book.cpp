/*
 * Gathers a project's sections and the settings into one BookContent, reading only and saving
 * nothing. The project's own values come first, with a setting or a fixed text standing in for a
 * missing language or title. The table of contents then decides the chapters and their order, and
 * each text is looked up by chapter number.
 */
#include "modules/generation/project_book.h"

#include <QDate>

#include "config/settings.h"
#include "modules/generation/ebook_project.h"
#include "modules/generation/project_sections.h"

using project_sections::chapter_title;
using project_sections::stored_text;
using project_sections::text_member;

BookContent book_content(const EbookProject& p, const Settings& settings) {
    BookContent book;
    const QString language = p.language();
    book.language = language.isEmpty() ? settings.book_language() : language;
    book.cover_first = settings.value(setting::cover_in_pdf_docx);
    book.chapters_on_right_page = settings.value(setting::chapters_on_right_page);
    book.title = text_member(p.metadata, "title", QStringLiteral("Untitled Ebook"));
    book.subtitle = p.subtitle();
    book.author = p.author();
    book.date = QDate::currentDate().toString(Qt::ISODate);
    book.introduction = p.introduction_text();
    book.conclusion = p.conclusion_text();
    book.niche = text_member(p.metadata, "niche", QString());
    book.target_audience = text_member(p.metadata, "target_audience", QString());
    // Neither changes over the project's life; a hand-made file without them falls back to the
    // title.
    const QString created_at = text_member(p.metadata, "created_at", QString());
    const QString idea = text_member(p.metadata, "idea", QString());
    // Either part is enough: with only the idea "cats", the identity is a newline followed by
    // "cats".
    if (!created_at.isEmpty() || !idea.isEmpty())
        book.identity = created_at + QLatin1Char('\n') + idea;
    // Static because entries may refer to it; a table that is no array then yields no chapters.
    static const Json no_entries = Json::array();
    const Json& entries = p.table_of_contents.is_array() ? p.table_of_contents : no_entries;
    for (const auto& entry : entries) {
        BookChapter chapter;
        const auto number = chapter_number_of(entry);
        // An entry without a readable number keeps its place and title, as number 0 with no text.
        chapter.number = number ? *number : 0;
        chapter.title = chapter_title(entry);
        if (number)
            chapter.text =
                stored_text(p.chapters_content, QString::number(*number)).value_or(QString());
        book.chapters.push_back(std::move(chapter));
    }
    return book;
}
