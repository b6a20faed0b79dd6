#include "platform/json_io.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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

QString strip_exception_prefix(const char* what) {
    // "[json.exception.parse_error.101] parse error at line 1, ..." -> "parse error at line 1, ..."
    QString message = QString::fromUtf8(what);
    if (message.startsWith(QLatin1Char('['))) {
        const qsizetype close = message.indexOf(QLatin1String("] "));
        if (close > 0) message = message.mid(close + 2);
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
    // fails with the reason. Buffered, the last bytes would go out in commit()'s flush, whose failure
    // QSaveFile does not report, and a truncated file would replace the old one.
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
