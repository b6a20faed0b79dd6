#pragma once

#include <QByteArray>
#include <QString>

#include "modules/book_output/book_prepared.h"

// The XHTML pages of the EPUB, each a whole document in the book's language: the cover, the title
// page (title, subtitle, author), the navigation document that is the book's table of contents,
// and one page per chapter (the introduction and the conclusion among them).
namespace epub_pages {

// The files the pages link to, named by position: chapter numbers may repeat or be huge.
QString chapter_file(size_t index);
inline constexpr char kCoverImage[] = "cover.png";
inline constexpr char kCoverPage[] = "cover.xhtml";
inline constexpr char kTitlePage[] = "title.xhtml";
inline constexpr char kContentsPage[] = "nav.xhtml";
inline constexpr char kStylesheet[] = "style.css";

// The title shown and stored: the language's untitled text ("(Tanpa judul)") for a blank one.
QString display_title(const PreparedBook& book);

QByteArray cover_page(const PreparedBook& book);
QByteArray title_page(const PreparedBook& book);
QByteArray contents_page(const PreparedBook& book);
QByteArray chapter_page(const PreparedChapter& chapter, const QString& language);

}  // namespace epub_pages
