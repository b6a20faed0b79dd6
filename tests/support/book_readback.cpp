/*
 * Opens finished books again and turns them into text, parts or entries that tests can compare.
 * run_tool() is the base for pandoc() and epubcheck(), while zip_entries() is the base for
 * unzip(). Text taken from a book goes through squeezed() or compact() before a comparison, and
 * the expected text has to go through the same function. small_book() supplies a short input with
 * known contents. Some helpers report through GoogleTest themselves, so they belong inside a
 * running test.
 */
#include "support/book_readback.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

// An empty result means success, so a writer that fails without a message gets a substitute text;
// otherwise its failure would look like a success.
QString failure_of(Renderer render, const BookContent& book, const QString& path) {
    QString error;
    if (render(book, path, &error)) return {};
    return error.isEmpty() ? QStringLiteral("(failed without a reason)") : error;
}

ToolRun run_tool(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    ToolRun run;
    // A program that cannot be started leaves exit_code at its initial -1, and err says which one
    // it was.
    if (!process.waitForStarted(10000)) {
        run.err = program + QStringLiteral(" did not start");
        return run;
    }
    process.waitForFinished(240000);
    // exitCode() means something only after a normal exit, so a crash is mapped to -1.
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The extra options go between the input format and the path. EXPECT_EQ does not end the test, so
// the caller still receives whatever was printed.
QString pandoc(const QString& path, const QString& from, const QStringList& extra) {
    const ToolRun run = run_tool(QStringLiteral("pandoc"),
                                 QStringList{QStringLiteral("-f"), from} << extra << path);
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    return run.out;
}

ToolRun epubcheck(const QString& path) {
    const QString found = QStandardPaths::findExecutable(QStringLiteral("epubcheck"));
    // Resolves symbolic links, because the command on the PATH may be a link whose own name does
    // not end in ".jar". If nothing was found, the plain name is tried below and the result
    // reports that it did not start.
    const QString target = QFileInfo(found).canonicalFilePath();
    if (target.endsWith(QLatin1String(".jar")))
        return run_tool(QStringLiteral("java"), {QStringLiteral("-jar"), target, path});
    return run_tool(found.isEmpty() ? QStringLiteral("epubcheck") : found, {path});
}

// The summary line is checked as well because epubcheck exits with 0 when it has only warnings.
bool epubcheck_clean(const ToolRun& run) {
    return run.exit_code == 0 &&
           run.out.contains(QStringLiteral("Messages: 0 fatals / 0 errors / 0 warnings"));
}

// Normalising comes first: it turns no-break and ideographic spaces into plain ones, which the
// next step then collapses.
QString squeezed(const QString& text) {
    return text.normalized(QString::NormalizationForm_KC)
        .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "))
        .trimmed();
}

// "E-\nbook" becomes "E- book" in squeezed() and "Ebook" here. A plain "E-book" ends up the same.
QString compact(const QString& text) { return squeezed(text).remove(' ').remove('-'); }

// Returns an empty map when the archive cannot be opened. Of two entries with the same name the
// later one stays.
std::map<QString, QByteArray> unzip(const QString& path) {
    std::map<QString, QByteArray> parts;
    for (ZipEntry& entry : zip_entries(path)) parts[entry.name] = std::move(entry.data);
    return parts;
}

namespace {

// The length of the extra field in a local file header (zip's own layout: 30 fixed bytes, the
// name length at 26 and the extra length at 28, little-endian).
int local_extra_length(const QByteArray& archive, qint64 offset) {
    // Gives -1 when the fixed header does not fit into the file or the signature is absent, which
    // tells the caller that no local header starts at this offset.
    if (offset < 0 || offset + 30 > archive.size() || !archive.mid(offset, 4).startsWith("PK\3\4"))
        return -1;
    // char may be signed, so without the cast a byte such as 0x9C would turn negative and spoil
    // the sum. The bytes 0x00 0x01 give 256.
    const auto byte = [&](qint64 at) { return static_cast<unsigned char>(archive[at]); };
    return byte(offset + 28) | (byte(offset + 29) << 8);
}

}  // namespace

// Reads the file twice: through libzip for names, sizes and contents, and as raw bytes for the
// local headers. An archive libzip cannot open gives an empty list.
std::vector<ZipEntry> zip_entries(const QString& path) {
    std::vector<ZipEntry> entries;
    QFile raw(path);
    const QByteArray bytes = raw.open(QIODevice::ReadOnly) ? raw.readAll() : QByteArray();
    int err = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!archive) return entries;
    const zip_int64_t n = zip_get_num_entries(archive, 0);
    qint64 offset = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!file) continue;
        ZipEntry entry;
        entry.name = QString::fromUtf8(st.name);
        entry.data = QByteArray(static_cast<qsizetype>(st.size), '\0');
        // libzip decompresses while reading, so the buffer has the uncompressed size and not
        // comp_size.
        zip_fread(file, entry.data.data(), st.size);
        zip_fclose(file);
        entry.method = st.comp_method;
        // Entries lie one after another; the first starts at 0.
        entry.local_offset = offset;
        entry.local_extra = local_extra_length(bytes, offset);
        // An entry "mimetype" with no extra field and 20 stored bytes ends at 30 + 8 + 0 + 20 =
        // 58, where the next one starts. The name is measured in bytes, not in QString characters.
        // This holds for entries without a trailing data descriptor and listed in file order. If
        // no header is found the offset stays put.
        if (entry.local_extra >= 0)
            offset += 30 + QByteArray(st.name).size() + entry.local_extra +
                      static_cast<qint64>(st.comp_size);
        entries.push_back(std::move(entry));
    }
    zip_close(archive);
    return entries;
}

void expect_no_raw_markdown(const QString& text, const char* where) {
    // Pandoc's own plain text writes strike-through as "~~", so that one is left to the
    // structural checks.
    static const QStringList kRawMarkers = {QStringLiteral("**"), QStringLiteral("##"),
                                            QStringLiteral("|---"), QStringLiteral("|:--"),
                                            QStringLiteral("`")};
    for (const QString& marker : kRawMarkers)
        EXPECT_FALSE(text.contains(marker)) << where << " shows raw " << marker.toStdString();
}

BookContent small_book() {
    BookContent book;
    book.title = QStringLiteral("Panduan <Lengkap> & \"Praktis\"");
    book.niche = QStringLiteral("Produktivitas");
    book.target_audience = QStringLiteral("Mahasiswa tingkat akhir");
    book.chapters.push_back({1, QStringLiteral("Pengantar"), QStringLiteral(R"(# Bab 1: Pengantar

## Mengapa menulis

Kalimat pembuka bab satu dengan **tebal**, *miring*, ~~coret~~ dan `kode`.

- apel
- jeruk
  1. jeruk bali
  2. jeruk nipis
     - sangat asam
- mangga

Lalu daftar yang mulai dari tiga:

3. tiga
4. empat

> Kutipan yang bijak.

| Nama | Harga |
|:-----|------:|
| Buku | 10 |
| Pena & tinta | 2 |

---

```
kode_blok(1);
```

### Rincian

Teks mentah <b>tidak tebal</b> &amp; &copy; tetap teks.
)")});
    book.chapters.push_back({2, QStringLiteral("Kosong"), QString()});
    // Follows the empty chapter, so a renderer that stops there loses this sentence.
    book.chapters.push_back(
        {3, QStringLiteral("Akhir"), QStringLiteral("Kalimat terakhir bab tiga.")});
    return book;
}
