// The EPUB book writer over hostile Markdown (see book_writers.h for how the input becomes a book).
// Holds: the writer succeeds in bounded time; the file is a zip whose first entry is the stored
// mimetype, with the container, package, navigation and one page per chapter, every XML and XHTML
// part well-formed (a reading system refuses a book with one broken page).

#include <zip.h>

#include <QFile>
#include <QXmlStreamReader>

#include "book_writers.h"
#include "fuzz_support.h"

namespace {

constexpr qint64 kMaxMilliseconds = 60'000;

const char* const kRequiredParts[] = {
    "META-INF/container.xml", "OEBPS/content.opf", "OEBPS/toc.ncx",
    "OEBPS/nav.xhtml",        "OEBPS/cover.png",   "OEBPS/title.xhtml",
};

bool is_markup(const std::string& name) {
    return name.ends_with(".xml") || name.ends_with(".xhtml") || name.ends_with(".opf") ||
           name.ends_with(".ncx");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enter_private_workdir();
    fuzz::ensure_gui_app();
    const BookContent book = book_writers::book_from_input(data, size);
    const QString path = QStringLiteral("book.epub");
    QFile::remove(path);

    const fuzz::CpuTimer timer;
    QString error;
    const bool written = book_writers::epub(book, path, &error);
    FUZZ_CHECK(timer.milliseconds() < kMaxMilliseconds,
               "took " + std::to_string(timer.milliseconds()) + " ms of processor time");
    FUZZ_CHECK(written, "the writer failed: " + error.toStdString());

    int zerr = 0;
    zip_t* archive = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
    FUZZ_CHECK(archive, "not a zip archive (libzip error " + std::to_string(zerr) + ")");
    FUZZ_CHECK(zip_get_num_entries(archive, 0) > 0 &&
                   std::string(zip_get_name(archive, 0, 0)) == "mimetype",
               "the first entry is not the mimetype");
    zip_stat_t first;
    zip_stat_init(&first);
    FUZZ_CHECK(zip_stat_index(archive, 0, 0, &first) == 0 && first.comp_method == ZIP_CM_STORE,
               "the mimetype is compressed");
    FUZZ_CHECK(fuzz::zip_entry(archive, 0) == "application/epub+zip", "wrong mimetype");
    for (const char* part : kRequiredParts)
        FUZZ_CHECK(zip_name_locate(archive, part, 0) >= 0, std::string("no part ") + part);

    size_t chapter_pages = 0;
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const std::string name = zip_get_name(archive, zip_uint64_t(i), 0);
        if (name.starts_with("OEBPS/bab-")) ++chapter_pages;
        if (!is_markup(name)) continue;
        const QByteArray xml = fuzz::zip_entry(archive, i);
        FUZZ_CHECK(!xml.isEmpty(), "cannot read " + name);
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) reader.readNext();
        FUZZ_CHECK(!reader.hasError(),
                   name + " is not well-formed XML: " + reader.errorString().toStdString() +
                       " at line " + std::to_string(reader.lineNumber()));
    }
    FUZZ_CHECK(chapter_pages == book.chapters.size(),
               std::to_string(chapter_pages) + " chapter pages for " +
                   std::to_string(book.chapters.size()) + " chapters");
    zip_close(archive);
    return 0;
}
