/*
 * Takes a package apart in memory and follows the references between its parts. read_zip copies
 * each entry out of the archive, and the other functions work on those copies, so nothing of
 * libzip is needed once it returns. A caller typically finds a part by name, walks its XML, picks
 * attributes in the callback and passes references to resolve, whose path can go straight back to
 * find.
 */
#include "package_reader.h"

#include <zip.h>

#include <QStringList>
#include <QUrl>
#include <memory>

#include "fuzz_support.h"

namespace package_reader {

std::vector<Entry> read_zip(const QByteArray& bytes) {
    zip_error_t zerr;
    zip_error_init(&zerr);
    // The 0 leaves the buffer with the caller: libzip reads from it without freeing it, so `bytes`
    // must outlive the archive.
    zip_source_t* source =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &zerr);
    FUZZ_CHECK(source, std::string("no zip source: ") + zip_error_strerror(&zerr));
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
    // An opened archive owns its source; after a failed open the source is still ours to free.
    if (!archive) zip_source_free(source);
    FUZZ_CHECK(archive, std::string("not a zip archive: ") + zip_error_strerror(&zerr));
    zip_error_fini(&zerr);
    // Discarding closes the archive without writing anything back.
    const std::unique_ptr<zip_t, decltype(&zip_discard)> holder(archive, zip_discard);

    std::vector<Entry> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        FUZZ_CHECK(zip_stat_index(archive, zip_uint64_t(i), 0, &st) == 0 &&
                       (st.valid & ZIP_STAT_NAME) && (st.valid & ZIP_STAT_SIZE) &&
                       (st.valid & ZIP_STAT_COMP_METHOD),
                   "entry " + std::to_string(i) + " has no name, size or method");
        Entry entry;
        entry.name = st.name;
        entry.stored = st.comp_method == ZIP_CM_STORE;
        // The buffer starts uninitialized because the read below must fill all of it; a shorter
        // read fails the run.
        entry.data = QByteArray(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        FUZZ_CHECK(file, "cannot open " + entry.name);
        const zip_int64_t got = zip_fread(file, entry.data.data(), st.size);
        // Closing checks the entry's CRC against what was read.
        const int closed = zip_fclose(file);
        FUZZ_CHECK(got == zip_int64_t(st.size) && closed == 0, "cannot read " + entry.name);
        // Checked before the entry is added, so it cannot match itself. Unique names make find()
        // unambiguous.
        FUZZ_CHECK(!find(entries, entry.name), "two entries named " + entry.name);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The pointer goes into the vector, so it is valid only until the vector changes or dies.
const Entry* find(const std::vector<Entry>& entries, std::string_view name) {
    for (const Entry& entry : entries) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

void walk_xml(const Entry& part, const std::function<void(const QXmlStreamReader&)>& on_start) {
    QXmlStreamReader reader(part.data);
    reader.setNamespaceProcessing(true);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && on_start) on_start(reader);
    }
    // atEnd() is also true after a parse error, so the loop ends either way and the error has to
    // be asked for here.
    FUZZ_CHECK(!reader.hasError(),
               part.name + " is not well-formed XML: " + reader.errorString().toStdString() +
                   " at line " + std::to_string(reader.lineNumber()));
}

QString attribute(const QXmlStreamReader& reader, const char* ns, const char* name) {
    return reader.attributes().value(QLatin1String(ns), QLatin1String(name)).toString();
}

// For example, "../media/a%20b.png#x" from "word/document.xml" starts in "word", climbs to the
// root and gives the path "media/a b.png" with the fragment "x".
Target resolve(const std::string& from, const QString& reference) {
    Target target;
    const QString fragment_mark = QStringLiteral("#");
    // The fragment is cut off before decoding, so a "%23" in the path stays part of the name.
    const qsizetype hash = reference.indexOf(fragment_mark);
    const QString path = hash < 0 ? reference : reference.left(hash);
    if (hash >= 0)
        target.fragment = QUrl::fromPercentEncoding(reference.mid(hash + 1).toUtf8()).toStdString();
    if (!QUrl(path).scheme().isEmpty()) {
        target.external = true;
        return target;
    }
    // A bare fragment points into the part itself.
    if (path.isEmpty()) {
        target.path = from;
        return target;
    }
    QStringList parts;
    if (!path.startsWith(u'/')) {
        const auto slash = from.rfind('/');
        if (slash != std::string::npos)
            parts = QString::fromStdString(from.substr(0, slash)).split(u'/');
    }
    // Decoding comes before splitting, so an encoded slash or dot counts as a path step like a
    // plain one.
    const QString decoded = QUrl::fromPercentEncoding(path.toUtf8());
    for (const QString& step : decoded.split(u'/', Qt::SkipEmptyParts)) {
        if (step == u'.') continue;
        if (step == QStringLiteral("..")) {
            FUZZ_CHECK(!parts.isEmpty(), "\"" + reference.toStdString() + "\" in " + from +
                                             " climbs above the package");
            parts.removeLast();
            continue;
        }
        parts << step;
    }
    target.path = parts.join(u'/').toStdString();
    return target;
}

}  // namespace package_reader
