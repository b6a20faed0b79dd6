// The PDF book writer over hostile Markdown: deep nesting, long lines, wide tables, raw HTML,
// controls, invalid UTF-8 (see book_writers.h for how the input becomes a book, and for the layout
// budget it is written under).
// Holds, for the bytes built in memory: the writer succeeds in bounded time and a PDF library
// (qpdf, recovery off) reads the file without a warning: header, trailer, a cross-reference table
// whose every entry leads to its object, and a page tree whose count is the number of pages it
// holds: the title page, the contents and at least one page per chapter. The chapters laid out
// on threads of their own give the same bytes as laid out one by one on the drawing thread (but
// for the creation time), with chapters opening on right-hand pages too.

#include "book_writers.h"
#include "fuzz_support.h"
#include "pdf_reader.h"

namespace {

// Processor time; with the layout budget a run takes a small fraction of a second, so a run that
// needs this much has escaped the budget.
constexpr qint64 kMaxMilliseconds = 15'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enter_private_workdir();
    fuzz::ensure_gui_app();
    const BookContent book = book_writers::book_from_input(data, size, book_writers::kPdfChapters);

    const fuzz::CpuTimer timer;
    QByteArray bytes;
    QString reason;
    const bool built = book_writers::pdf(book, &bytes, &reason);
    FUZZ_CHECK(timer.milliseconds() < kMaxMilliseconds,
               "took " + std::to_string(timer.milliseconds()) + " ms of processor time");
    FUZZ_CHECK(built, "the writer failed: " + reason.toStdString());
    FUZZ_CHECK(bytes.startsWith("%PDF-1."), "no PDF header");
    FUZZ_CHECK(bytes.right(64).contains("%%EOF"), "no trailer at the end");

    const pdf_reader::Readback read = pdf_reader::read(bytes.constData(), size_t(bytes.size()));
    FUZZ_CHECK(read.error.empty(), "the PDF library refuses the file: " + read.error);
    FUZZ_CHECK(read.warnings.empty(), "the PDF library warns: " + read.warnings);
    FUZZ_CHECK(read.broken_entry.empty(),
               "cross-reference entry " + read.broken_entry + " leads to no object");
    FUZZ_CHECK(read.count == static_cast<long long>(read.pages),
               "the page tree counts " + std::to_string(read.count) + " pages, it holds " +
                   std::to_string(read.pages));
    const size_t chapters = book_writers::chapters_in_book(book);
    FUZZ_CHECK(read.pages >= 2 + chapters, std::to_string(read.pages) +
                                               " pages for the title, the contents and " +
                                               std::to_string(chapters) + " chapters");

    BookContent right = book;
    right.chapters_on_right_page = true;
    QByteArray alone, threaded;
    FUZZ_CHECK(book_writers::pdf_on(right, &alone, &reason, 0), "alone: " + reason.toStdString());
    FUZZ_CHECK(book_writers::pdf_on(right, &threaded, &reason, 2),
               "on threads: " + reason.toStdString());
    const auto undated = [](QByteArray pdf) {
        const qsizetype at = pdf.indexOf("/CreationDate (D:");
        if (at >= 0) pdf.remove(at, pdf.indexOf(')', at) - at);
        return pdf;
    };
    FUZZ_CHECK(undated(alone) == undated(threaded),
               "the layout's threads changed the file's bytes");
    const pdf_reader::Readback right_read =
        pdf_reader::read(threaded.constData(), size_t(threaded.size()));
    FUZZ_CHECK(right_read.error.empty() && right_read.warnings.empty(),
               "the PDF library refuses or warns of the right-hand book: " + right_read.error +
                   right_read.warnings);
    return 0;
}
