// The DOCX book writer over hostile Markdown (see book_writers.h for how the input becomes a book).
// Holds: the writer succeeds in bounded time and the file opens as a zip holding the parts a word
// processor needs, every XML part well-formed.

#include <zip.h>

#include <QFile>
#include <QXmlStreamReader>

#include "book_writers.h"
#include "fuzz_support.h"

namespace {

constexpr qint64 kMaxMilliseconds = 60'000;

const char* const kRequiredParts[] = {
    "[Content_Types].xml",          "_rels/.rels",     "word/document.xml",
    "word/_rels/document.xml.rels", "word/styles.xml", "word/numbering.xml",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enter_private_workdir();
    fuzz::ensure_gui_app();
    const BookContent book = book_writers::book_from_input(data, size);
    const QString path = QStringLiteral("book.docx");
    QFile::remove(path);

    const fuzz::CpuTimer timer;
    QString error;
    const bool written = book_writers::docx(book, path, &error);
    FUZZ_CHECK(timer.milliseconds() < kMaxMilliseconds,
               "took " + std::to_string(timer.milliseconds()) + " ms of processor time");
    FUZZ_CHECK(written, "the writer failed: " + error.toStdString());

    int zerr = 0;
    zip_t* archive = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
    FUZZ_CHECK(archive, "not a zip archive (libzip error " + std::to_string(zerr) + ")");
    for (const char* part : kRequiredParts)
        FUZZ_CHECK(zip_name_locate(archive, part, 0) >= 0, std::string("no part ") + part);
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const std::string name = zip_get_name(archive, zip_uint64_t(i), 0);
        if (!name.ends_with(".xml") && !name.ends_with(".rels")) continue;
        const QByteArray xml = fuzz::zip_entry(archive, i);
        FUZZ_CHECK(!xml.isEmpty(), "cannot read " + name);
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) reader.readNext();
        FUZZ_CHECK(!reader.hasError(),
                   name + " is not well-formed XML: " + reader.errorString().toStdString() +
                       " at line " + std::to_string(reader.lineNumber()));
    }
    zip_close(archive);
    return 0;
}
