#include "modules/workspace/project_manager.h"

#include <simdjson.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>

#include "modules/generation/ebook_generator.h"
#include "platform/folders.h"
#include "platform/text_utils.h"

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

bool is_valid_utf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString ignored = decoder(bytes);
    Q_UNUSED(ignored);
    return !decoder.hasError();
}

// Text of a JSON value as the listing shows it: strings as they are, anything else as JSON.
QString shown_text(const Json& v) {
    if (v.is_string()) return json_io::qstr(v.get<std::string>());
    return json_io::qstr(v.dump());
}

// Reads a saved-project file the way the library accepts it: UTF-8 (no byte-order mark) JSON.
enum class ReadError { None, Unreadable, NotUtf8, NotJson };
std::optional<Json> read_document(const QString& path, ReadError* why, QString* error) {
    auto bytes = json_io::read_file(path, error);
    if (!bytes) {
        *why = ReadError::Unreadable;
        return std::nullopt;
    }
    if (!is_valid_utf8(*bytes)) {
        *why = ReadError::NotUtf8;
        *error = QStringLiteral("the file is not valid UTF-8");
        return std::nullopt;
    }
    // A byte-order mark is not part of a JSON text; the reader must not skip it silently.
    if (bytes->startsWith(kUtf8Bom)) {
        *why = ReadError::NotJson;
        *error = QStringLiteral("unexpected UTF-8 byte-order mark");
        return std::nullopt;
    }
    auto doc = json_io::parse(*bytes, error);
    if (!doc) {
        *why = ReadError::NotJson;
        return std::nullopt;
    }
    *why = ReadError::None;
    return doc;
}

// The file name's stem: everything before its last dot.
QString without_last_extension(const QString& file_name) {
    const auto dot = file_name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? file_name : file_name.left(dot);
}

// The value of the last member named `key` (the ordinary reader keeps the last of duplicates).
std::optional<simdjson::dom::element> last_member(simdjson::dom::object object,
                                                  std::string_view key) {
    std::optional<simdjson::dom::element> found;
    for (auto field : object)
        if (field.key == key) found = field.value;
    return found;
}

// Listing reads every saved file whole. simdjson checks UTF-8 and JSON at several hundred MB/s, so
// a library of hundreds of whole books lists in a fraction of a second. A file it refuses, or whose
// title or saved-at is not plain text, goes to the ordinary reader, which has the last word.
enum class Quick { Listed, Skipped, AskReader };
constexpr size_t kFastReaderMaxDepth = 256;
Quick quick_entry(simdjson::dom::parser& parser, const QByteArray& bytes,
                  ProjectManager::Entry& entry) {
    if (bytes.startsWith(kUtf8Bom)) return Quick::Skipped;
    simdjson::dom::element root;
    if (parser.parse(bytes.constData(), static_cast<size_t>(bytes.size())).get(root))
        return Quick::AskReader;
    simdjson::dom::object top;
    if (root.get_object().get(top)) return Quick::Skipped;
    auto text_of = [](const std::optional<simdjson::dom::element>& value, QString& out) {
        if (!value) return true;
        std::string_view s;
        if (value->get_string().get(s)) return false;
        out = json_io::qstr(s);
        return true;
    };
    entry.title = QStringLiteral("Unknown");
    entry.saved_at = QStringLiteral("Unknown");
    if (auto meta = last_member(top, "metadata")) {
        simdjson::dom::object meta_object;
        if (meta->get_object().get(meta_object)) return Quick::Skipped;
        if (!text_of(last_member(meta_object, "title"), entry.title)) return Quick::AskReader;
    }
    if (!text_of(last_member(top, "saved_at"), entry.saved_at)) return Quick::AskReader;
    return Quick::Listed;
}

}  // namespace

ProjectManager::ProjectManager() { folders::ensure_folder(projects_dir); }

bool ProjectManager::is_automatic_save_name(const QString& stem) {
    // A book without a name of its own is saved automatically under its working folder's name,
    // which the pipeline makes as "ebook_" and the compact stamp (with a suffix when taken).
    static const QRegularExpression automatic(QStringLiteral(R"(^ebook_\d{8}_\d{6}(_\d+)?$)"));
    return automatic.match(stem).hasMatch();
}

QString ProjectManager::file_path_for(const EbookProject& project,
                                      const std::optional<QString>& project_name) const {
    const QString name =
        (project_name && !project_name->isEmpty()) ? *project_name : project.project_name();
    QString safe = text::safe_name(name);
    // A saved project must never carry a backup file's name, or the listing would hide it.
    if (safe.endsWith(QLatin1String("_backup"))) safe += QStringLiteral("_1");
    return projects_dir + QLatin1Char('/') + safe + QStringLiteral(".json");
}

ProjectManager::Result ProjectManager::save_project(const EbookProject& project,
                                                    const std::optional<QString>& project_name,
                                                    bool create_backup) {
    try {
        return save_to(project, file_path_for(project, project_name), create_backup);
    } catch (const std::exception& e) {
        return {false, QStringLiteral("Error saving project: %1").arg(QString::fromUtf8(e.what())),
                std::nullopt, std::nullopt};
    }
}

ProjectManager::Result ProjectManager::save_to(const EbookProject& project, const QString& target,
                                               bool create_backup) {
    Json doc = project.to_document();
    doc["saved_at"] = json_io::sstr(text::iso_format(text::now()));
    doc["version"] = "1.0";

    QString error;
    if (!json_io::write_file(target, json_io::dump(doc, json_io::Form::Library), &error))
        return {false, QStringLiteral("Error saving project: %1").arg(error), std::nullopt,
                std::nullopt};

    const QString draft =
        QStringLiteral("drafts/") + project.project_name() + QStringLiteral("/project.json");
    if (create_backup && QFileInfo(draft).isFile()) {
        const QString backup = without_last_extension(target) + QStringLiteral("_backup.json");
        auto bytes = json_io::read_file(draft, &error);
        if (!bytes || !json_io::write_file(backup, *bytes, &error))
            return {false, QStringLiteral("Error saving project: %1").arg(error), std::nullopt,
                    std::nullopt};
    }
    return {true, QStringLiteral("Proyek berhasil disimpan"), std::nullopt, target};
}

ProjectManager::Result ProjectManager::load_project(const QString& file_path) {
    try {
        if (!QFileInfo(file_path).isFile())
            return {false, QStringLiteral("File tidak ditemukan"), std::nullopt, std::nullopt};
        ReadError why = ReadError::None;
        QString error;
        auto doc = read_document(file_path, &why, &error);
        if (why == ReadError::NotJson)
            return {false, QStringLiteral("File rusak atau bukan format JSON valid"), std::nullopt,
                    std::nullopt};
        if (!doc)
            return {false, QStringLiteral("Error loading project: %1").arg(error), std::nullopt,
                    std::nullopt};
        // JSON that is not an object holds none of the sections: reported like a missing one.
        for (const char* key : {"metadata", "table_of_contents", "chapters_content"}) {
            if (!doc->is_object() || !doc->contains(key))
                return {false,
                        QStringLiteral("Data tidak lengkap: %1 tidak ada")
                            .arg(QString::fromLatin1(key)),
                        std::nullopt, std::nullopt};
        }
        return {true, QStringLiteral("Proyek berhasil dimuat"), std::move(*doc), std::nullopt};
    } catch (const std::exception& e) {
        return {false, QStringLiteral("Error loading project: %1").arg(QString::fromUtf8(e.what())),
                std::nullopt, std::nullopt};
    }
}

std::vector<ProjectManager::Entry> ProjectManager::get_all_projects() const {
    std::vector<Entry> entries;
    try {
        // Hidden files too: a name whose safe name is empty is saved as ".json".
        const QStringList names =
            QDir(projects_dir)
                .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        simdjson::dom::parser parser;
        // The fast reader must take no document that the ordinary reader refuses: it stops well
        // short of the ordinary reader's depth limit (json_io), and a deeper document goes to
        // the ordinary reader, which has the last word.
        if (parser.allocate(64 * 1024, kFastReaderMaxDepth)) return entries;
        for (const QString& name : names) {
            if (!name.endsWith(QLatin1String(".json")) ||
                name.endsWith(QLatin1String("_backup.json")))
                continue;
            const QString path = projects_dir + QLatin1Char('/') + name;
            QString error;
            auto bytes = json_io::read_file(path, &error);
            if (!bytes) continue;
            Entry entry;
            entry.path = path;
            entry.name = without_last_extension(name);
            entry.automatic = is_automatic_save_name(entry.name);
            const Quick quick = quick_entry(parser, *bytes, entry);
            if (quick == Quick::Skipped) continue;
            if (quick == Quick::Listed) {
                entries.push_back(std::move(entry));
                continue;
            }
            ReadError why = ReadError::None;
            auto doc = read_document(path, &why, &error);
            if (!doc || !doc->is_object()) continue;
            auto meta = doc->find("metadata");
            if (meta != doc->end() && !meta->is_object()) continue;

            entry.title = QStringLiteral("Unknown");
            if (meta != doc->end()) {
                auto title = meta->find("title");
                if (title != meta->end()) entry.title = shown_text(*title);
            }
            auto saved = doc->find("saved_at");
            entry.saved_at = saved == doc->end() ? QStringLiteral("Unknown") : shown_text(*saved);
            entries.push_back(std::move(entry));
        }
    } catch (const std::exception&) {
        // A listing never fails: what could be read so far is shown.
    }
    // Newest first by saved-at text, compared by code points; equal texts keep the folder order.
    std::vector<std::pair<QList<uint>, size_t>> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) keys.emplace_back(entries[i].saved_at.toUcs4(), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return b.first < a.first; });
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    for (const auto& k : keys) sorted.push_back(std::move(entries[k.second]));
    return sorted;
}

std::vector<Json> ProjectManager::list_projects() const {
    std::vector<Json> out;
    for (const auto& e : get_all_projects())
        out.push_back(Json::array(
            {json_io::sstr(e.path), json_io::sstr(e.title), json_io::sstr(e.saved_at)}));
    return out;
}

ProjectManager::Result ProjectManager::delete_project(const QString& file_path) {
    QFileInfo info(file_path);
    if (!info.isFile())
        return {false, QStringLiteral("File tidak ditemukan"), std::nullopt, std::nullopt};
    QFile file(file_path);
    if (!file.remove())
        return {false, QStringLiteral("Error deleting project: %1").arg(file.errorString()),
                std::nullopt, std::nullopt};
    const QString backup = info.dir().filePath(without_last_extension(info.fileName()) +
                                               QStringLiteral("_backup.json"));
    if (QFileInfo::exists(backup)) {
        QFile backup_file(backup);
        if (!backup_file.remove())
            return {false,
                    QStringLiteral("Error deleting project: %1").arg(backup_file.errorString()),
                    std::nullopt, std::nullopt};
    }
    return {true, QStringLiteral("Proyek berhasil dihapus"), std::nullopt, std::nullopt};
}

bool ProjectManager::auto_save_project(const EbookProject& project) {
    try {
        // A book with a file of its own keeps to it: the file named after its title may hold
        // another book of the same title.
        if (project.library_file) return save_to(project, *project.library_file, true).success;
        return save_project(project).success;
    } catch (...) {
        return false;
    }
}
