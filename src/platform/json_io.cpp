#include "platform/json_io.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <cmath>
#include <stdexcept>

#include "platform/text_utils.h"

namespace json_io {
namespace {

// Deeper documents are not something this program writes; refusing them keeps the recursive
// writer and the destructor far away from the stack limit.
constexpr std::size_t kMaxDepth = 512;
// No file of ours comes near this; a bigger one is damage, not data.
constexpr qint64 kMaxFileBytes = qint64(512) * 1024 * 1024;

struct Writer {
    int indent;
    bool ascii;
    std::string out;

    void newline(int depth) {
        out += '\n';
        out.append(static_cast<size_t>(indent * depth), ' ');
    }

    void string(const std::string& s) {
        // nlohmann's escaping matches the wanted forms: short escapes, \u00XX for other control
        // characters, lower-case hex, surrogate pairs, no escaped slash; invalid UTF-8 becomes
        // U+FFFD.
        out += Json(s).dump(-1, ' ', ascii, Json::error_handler_t::replace);
    }

    void value(const Json& v, int depth) {
        switch (v.type()) {
            case Json::value_t::object: {
                if (v.empty()) {
                    out += "{}";
                    return;
                }
                out += '{';
                bool first = true;
                for (auto it = v.begin(); it != v.end(); ++it) {
                    if (!first) out += ',';
                    first = false;
                    newline(depth + 1);
                    string(it.key());
                    out += ": ";
                    value(it.value(), depth + 1);
                }
                newline(depth);
                out += '}';
                return;
            }
            case Json::value_t::array: {
                if (v.empty()) {
                    out += "[]";
                    return;
                }
                out += '[';
                bool first = true;
                for (const auto& item : v) {
                    if (!first) out += ',';
                    first = false;
                    newline(depth + 1);
                    value(item, depth + 1);
                }
                newline(depth);
                out += ']';
                return;
            }
            case Json::value_t::string:
                string(v.get_ref<const std::string&>());
                return;
            case Json::value_t::number_float: {
                const double d = v.get<double>();
                // Infinity and NaN have no JSON form; null keeps the file readable.
                out += std::isfinite(d) ? text::shortest_double(d).toStdString() : "null";
                return;
            }
            case Json::value_t::binary:
                out += "null";
                return;
            default:  // null, boolean, integers
                out += v.dump();
                return;
        }
    }
};

struct ParseRefusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The parser quotes the token it was reading ("last read: '...'"), which for a long string is
// most of the file; a message shown in a box or written to the log keeps its head only.
constexpr qsizetype kMaxErrorLength = 300;

QString strip_exception_prefix(const char* what) {
    // "[json.exception.parse_error.101] parse error at line 1, ..." -> "parse error at line 1, ..."
    QString message = QString::fromUtf8(what);
    if (message.startsWith(QLatin1Char('['))) {
        const qsizetype close = message.indexOf(QLatin1String("] "));
        if (close > 0) message = message.mid(close + 2);
    }
    if (message.size() > kMaxErrorLength) {
        qsizetype cut = kMaxErrorLength;
        if (message.at(cut - 1).isHighSurrogate()) --cut;
        message = message.left(cut) + QStringLiteral("…");
    }
    return message;
}

}  // namespace

QByteArray dump(const Json& value, Form form) {
    Writer w{form == Form::Library ? 2 : 4, form == Form::Settings, {}};
    try {
        w.value(value, 0);
    } catch (const std::exception&) {
        // Unreachable with the replace handler; an empty result is still better than a throw.
        return {};
    }
    return QByteArray::fromStdString(w.out);
}

std::optional<Json> parse(const QByteArray& bytes, QString* error) {
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) view = view.sliced(3);

    Json::parser_callback_t guard = [](int depth, Json::parse_event_t event, Json& parsed) {
        if (static_cast<std::size_t>(depth) > kMaxDepth)
            throw ParseRefusal("document nested too deeply");
        if (event == Json::parse_event_t::value && parsed.is_number_float() &&
            !std::isfinite(parsed.get<double>()))
            throw ParseRefusal("number out of range (too large for a double)");
        return true;
    };
    try {
        Json result = Json::parse(view.begin(), view.end(), guard);
        return result;
    } catch (const ParseRefusal& e) {
        if (error) *error = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        if (error) *error = strip_exception_prefix(e.what());
    }
    return std::nullopt;
}

std::optional<QByteArray> read_file(const QString& path, QString* error) {
    QFile file(path);
    if (QFileInfo(path).isDir()) {
        if (error) *error = QStringLiteral("%1 is a directory").arg(path);
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return std::nullopt;
    }
    if (file.size() > kMaxFileBytes) {
        if (error) *error = QStringLiteral("%1 is too large (%2 bytes)").arg(path).arg(file.size());
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error) *error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

bool write_file(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // Unbuffered, written in a loop: when the disk fills, a write comes back short and the next one
    // fails with the reason. Buffered, the last bytes would go out in commit()'s flush, whose
    // failure QSaveFile does not report, and a truncated file would replace the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error) *error = file.errorString();
        return false;
    }
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            if (error) *error = file.errorString();
            file.cancelWriting();
            return false;
        }
        done += written;
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

QString qstr(std::string_view s) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(s.data(), qsizetype(s.size())));
}

std::string sstr(const QString& s) {
    if (QStringView(s).isValidUtf16()) return s.toStdString();
    QString whole;
    whole.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            whole += c;
            whole += s.at(++i);
        } else {
            whole += c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    return whole.toStdString();
}

namespace {

// The value of the four hex digits at s[at], or -1.
int hex4(std::string_view s, std::size_t at) {
    if (at + 4 > s.size()) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = s[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

bool is_high(int u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(int u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::optional<std::string> replace_lone_surrogate_escapes(std::string_view json, int* count) {
    std::string out;
    int replaced = 0;
    bool in_string = false;
    std::size_t copied = 0;  // json[0, copied) is in `out` (or unchanged so far)
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (!in_string) {
            if (c == '"') in_string = true;
            continue;
        }
        if (c == '"') {
            in_string = false;
            continue;
        }
        if (c != '\\' || i + 1 >= json.size()) continue;
        if (json[i + 1] != 'u') {
            ++i;  // a two-character escape; its second character may be a quote
            continue;
        }
        const int unit = hex4(json, i + 2);
        if (unit < 0) continue;  // not an escape the reader accepts anyway
        if (is_high(unit) && i + 11 < json.size() && json[i + 6] == '\\' && json[i + 7] == 'u' &&
            is_low(hex4(json, i + 8))) {
            i += 11;  // a whole pair
            continue;
        }
        if (is_high(unit) || is_low(unit)) {
            out.append(json.substr(copied, i - copied));
            out += "\\ufffd";
            copied = i + 6;
            ++replaced;
        }
        i += 5;
    }
    if (count) *count = replaced;
    if (replaced == 0) return std::nullopt;
    out.append(json.substr(copied));
    return out;
}

QString string_or(const Json& object, const char* key, const QString& fallback) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return fallback;
    return qstr(it->get_ref<const std::string&>());
}

bool truthy(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return false;
        case Json::value_t::boolean:
            return value.get<bool>();
        case Json::value_t::string:
            return !value.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object:
        case Json::value_t::binary:
            return !value.empty();
        case Json::value_t::number_integer:
            return value.get<long long>() != 0;
        case Json::value_t::number_unsigned:
            return value.get<unsigned long long>() != 0;
        case Json::value_t::number_float:
            return value.get<double>() != 0.0;
    }
    return false;
}

}  // namespace json_io
