#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// Every map of the system keeps insertion order: the file forms depend on it.
using Json = nlohmann::ordered_json;

namespace json_io {

// The three file forms the system writes.
enum class Form {
    Settings,     // indent 4, pure ASCII (\u escapes in lower case, surrogate pairs)
    WorkingFile,  // indent 4, UTF-8 as is
    Library,      // indent 2, UTF-8 as is
};

// Serialises without a final line break. Invalid UTF-8 inside strings is replaced, never thrown.
QByteArray dump(const Json& value, Form form);

// Parses a whole file's bytes (a leading byte-order mark is skipped). On failure returns nullopt
// and sets *error to the parser's message.
std::optional<Json> parse(const QByteArray& bytes, QString* error);

// Reads a whole file; on failure nullopt and *error says why.
std::optional<QByteArray> read_file(const QString& path, QString* error);

// Writes the whole file atomically (QSaveFile): a crash or full disk leaves the previous file
// intact.
bool write_file(const QString& path, const QByteArray& bytes, QString* error);

// The one conversion between JSON text (UTF-8) and Qt strings, used for every text that comes from
// a file or a reply. Text passes through whole: a leading U+FEFF is part of the text (Qt's usual
// UTF-8 decoding would drop it as a byte-order mark), invalid UTF-8 becomes U+FFFD, and so does a
// lone surrogate on the way back (where Qt would write "?").
QString qstr(std::string_view s);
std::string sstr(const QString& s);

// A JSON text may escape half of a surrogate pair without the other half ("\ud800"), which no
// UTF-8 text can hold. Returns the text with each such escape replaced by "\ufffd", or nullopt
// when there is none; *count receives how many were replaced. Only escapes inside strings count.
std::optional<std::string> replace_lone_surrogate_escapes(std::string_view json, int* count);

// Reads a string member with a default; any other type gives the default.
QString string_or(const Json& object, const char* key, const QString& fallback);

// Truthiness for "empty or absent" checks on values of any type, hand-edited files included:
// null, "", [], {}, false and zero all count as missing.
bool truthy(const Json& value);

}  // namespace json_io
