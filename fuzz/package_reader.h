#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What the writers' targets read their books back with, the way a reader would: the zip of a DOCX
// or EPUB package from memory, its XML parts, and the paths that point from one part to another.
// Anything a reader would refuse fails the run (FUZZ_CHECK).
namespace package_reader {

struct Entry {
    std::string name;
    QByteArray data;
    bool stored = false;  // kept uncompressed
};

// Every entry of the archive, in archive order, read whole with libzip's consistency checks.
std::vector<Entry> read_zip(const QByteArray& archive);

// The entry named so; null when there is none.
const Entry* find(const std::vector<Entry>& entries, std::string_view name);

// Reads an XML part through to its end with namespaces; fails the run unless it is well-formed.
// `on_start`, when given, sees the reader at each start element.
void walk_xml(const Entry& part,
              const std::function<void(const QXmlStreamReader&)>& on_start = nullptr);

// An attribute's value by its namespace and local name ("" for an attribute without namespace).
QString attribute(const QXmlStreamReader& reader, const char* ns, const char* name);

// A reference to another part, as an href, src or relationship target holds it.
struct Target {
    bool external = false;  // carries a scheme (https:, mailto:): outside the package
    std::string path;       // the part's name in the archive, resolved and percent-decoded
    std::string fragment;   // after '#', percent-decoded; empty when there is none
};

// Resolves `reference` against the folder of the part named `from` ("word/document.xml" ->
// "word/"); a leading '/' starts at the package's root. A path that climbs above the root fails
// the run: no reader can follow it.
Target resolve(const std::string& from, const QString& reference);

}  // namespace package_reader
