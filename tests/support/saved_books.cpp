/*
 * Builds saved-project documents and puts them on disk. The document overload of write()
 * serialises and passes the bytes to the other, which creates missing folders and replaces an
 * existing file.
 */
#include "support/saved_books.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace saved_books {

Json book(const QString& title, int chapters, int written, bool with_niche) {
    const std::string t = title.toStdString();
    Json metadata = {{"title", t}, {"idea", "Ide " + t}};
    if (with_niche) {
        metadata["niche"] = "Niche " + t;
        metadata["sub_niches"] = {"Sub satu", "Sub dua"};
        metadata["target_audience"] = "Pembaca " + t;
        metadata["seo_keywords"] = {"kata", "kunci"};
    }
    Json toc = Json::array();
    Json texts = Json::object();
    for (int i = 1; i <= chapters; ++i) {
        toc.push_back({{"chapter_number", i}, {"chapter_title", "Bab " + std::to_string(i)}});
        // Only the first `written` chapters get a text: book("A", 3, 1) lists Bab 1 to 3 but holds
        // just "1": "Isi A bab 1".
        if (i <= written) texts[std::to_string(i)] = "Isi " + t + " bab " + std::to_string(i);
    }
    Json doc = Json::object();
    doc["metadata"] = metadata;
    doc["table_of_contents"] = toc;
    doc["chapters_content"] = texts;
    doc["generation_status"] = {{"toc_generated", true}, {"total_chapters", chapters}};
    doc["saved_at"] = "2025-03-07T14:05:09.123456";
    doc["version"] = "1.0";
    return doc;
}

bool write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A short write counts as failure too, since the count written must equal the size.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool write(const QString& path, const Json& document) {
    return write(path, json_io::dump(document, json_io::Form::Library));
}

}  // namespace saved_books
