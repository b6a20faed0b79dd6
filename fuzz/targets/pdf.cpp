// The PDF book writer over hostile Markdown: deep nesting, long lines, wide tables, raw HTML,
// controls, invalid UTF-8 (see book_writers.h for how the input becomes a book).
// Holds: the writer succeeds in bounded time and the file is a whole PDF: header, trailer, and a
// page tree whose count matches its pages, at least one.

#include <QFile>
#include <QRegularExpression>

#include "book_writers.h"
#include "fuzz_support.h"

namespace {

// Processor time, generous for a sanitizer build; a writer that needs more is stuck. (Wall time
// says nothing on a shared machine where the campaign runs at the lowest priority.)
constexpr qint64 kMaxMilliseconds = 60'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enter_private_workdir();
    fuzz::ensure_gui_app();
    const BookContent book = book_writers::book_from_input(data, size);
    const QString path = QStringLiteral("book.pdf");
    QFile::remove(path);

    const fuzz::CpuTimer timer;
    QString error;
    const bool written = book_writers::pdf(book, path, &error);
    FUZZ_CHECK(timer.milliseconds() < kMaxMilliseconds,
               "took " + std::to_string(timer.milliseconds()) + " ms of processor time");
    FUZZ_CHECK(written, "the writer failed: " + error.toStdString());

    const QByteArray pdf = fuzz::get_file(path);
    FUZZ_CHECK(pdf.startsWith("%PDF-1."), "no PDF header");
    FUZZ_CHECK(pdf.right(64).contains("%%EOF"), "no trailer at the end");
    const QString text = QString::fromLatin1(pdf);
    static const QRegularExpression count_re(
        QStringLiteral(R"(/Type\s*/Pages\b[^>]*?/Count\s+(\d+))"));
    static const QRegularExpression page_re(QStringLiteral(R"(/Type\s*/Page(?![s\w]))"));
    const QRegularExpressionMatch count = count_re.match(text);
    FUZZ_CHECK(count.hasMatch(), "no page tree");
    const int pages = count.captured(1).toInt();
    FUZZ_CHECK(pages >= 1, "no pages");
    int objects = 0;
    for (auto it = page_re.globalMatch(text); it.hasNext(); it.next()) ++objects;
    FUZZ_CHECK(objects == pages, "the page tree counts " + std::to_string(pages) +
                                     " pages, the file has " + std::to_string(objects));
    return 0;
}
