#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "modules/book_output/book_renderers.h"

// Reading compiled books back the way a reader meets them: through independent tools (pandoc,
// epubcheck, poppler) and the zip archive itself.

using Renderer = bool (*)(const BookContent&, const QString&, QString*);

// The error a writer reports, empty when it succeeded; a failure must say why.
QString failure_of(Renderer render, const BookContent& book, const QString& path);

struct ToolRun {
    int exit_code = -1;
    QString out;
    QString err;
};

ToolRun run_tool(const QString& program, const QStringList& args);

// pandoc reading the book (from "docx" or "epub") into the given output; a failed run fails the
// test.
QString pandoc(const QString& path, const QString& from, const QStringList& extra);

// epubcheck on one EPUB. Debian installs it as an executable jar, which runs through java.
ToolRun epubcheck(const QString& path);
// Whether epubcheck found nothing at all: no fatal error, error or warning.
bool epubcheck_clean(const ToolRun& run);

// What a reader's search sees: compatibility forms folded (poppler reports some CJK ideographs
// as their identical Kangxi radicals and Arabic in presentation forms), white space collapsed.
QString squeezed(const QString& text);

// For text a line may break inside of ("</" + "script>", CJK runs, "E-" + "book", which pdftotext
// joins without its hyphen): white space and hyphens removed.
QString compact(const QString& text);

// Every entry of a zip archive by name.
std::map<QString, QByteArray> unzip(const QString& path);

// The entries in archive order, with how each is stored.
struct ZipEntry {
    QString name;
    QByteArray data;
    int method = -1;       // 0: stored, 8: deflated
    int local_extra = -1;  // length of the extra field in the entry's local header
    qint64 local_offset = -1;
};
std::vector<ZipEntry> zip_entries(const QString& path);

// Markdown a reader must never see; fails the test for each one found.
void expect_no_raw_markdown(const QString& text, const char* where);

// A three-chapter book with every construct the model writes: headings (and a repeat of the
// chapter title), emphasis, nested and numbered lists, a quote, a table, a rule, code, raw HTML,
// an empty chapter and a closing sentence.
BookContent small_book();
