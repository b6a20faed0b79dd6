/*
 * Keeps the earlier texts of a chapter as a JSON list inside the project, appended at the end and
 * trimmed from the front. replace_text() has keep() push the old text with its cause and cut mark
 * before the new one is written. versions() reads the list backwards and restore() counts the same
 * way, so an index from the one fits the other as long as the list has not changed in between.
 * Both judge elements with read(), as does the trimming.
 */
#include "modules/generation/chapter_versions.h"

#include <QCoreApplication>

#include "modules/generation/ebook_project.h"
#include "modules/generation/project_sections.h"
#include "platform/logging.h"
#include "platform/text_utils.h"

namespace chapter_versions {

namespace {

// A version as stored; nullopt for an element that reads badly (kept in the file as it is).
std::optional<Version> read(const Json& element) {
    if (!element.is_object()) return std::nullopt;
    const auto text = element.find("text");
    if (text == element.end() || !text->is_string()) return std::nullopt;
    Version version;
    version.text = json_io::qstr(text->get_ref<const std::string&>());
    version.saved_at = json_io::string_or(element, "saved_at", QString());
    version.cause = json_io::string_or(element, "cause", QString());
    const auto cut = element.find("cut");
    // Anything but a boolean true means not cut; a bad or missing mark does not make the version
    // unreadable.
    version.cut = cut != element.end() && cut->is_boolean() && cut->get<bool>();
    return version;
}

const Json* list_of(const EbookProject& project, const QString& key) {
    if (!project.chapter_versions.is_object()) return nullptr;
    const auto it = project.chapter_versions.find(json_io::sstr(key));
    if (it == project.chapter_versions.end() || !it->is_array()) return nullptr;
    return &*it;
}

// The chapter's list, made where there is none (or a hand-edited value of another kind).
Json& writable_list(EbookProject& project, const QString& key) {
    if (!project.chapter_versions.is_object()) {
        logging::warning(
            QStringLiteral("chapter_versions is not a JSON object; starting it empty"));
        project.chapter_versions = Json::object();
    }
    // For a new key operator[] inserts null, which is why null becomes a list below without a
    // warning.
    Json& list = project.chapter_versions[json_io::sstr(key)];
    if (!list.is_array()) {
        if (!list.is_null())
            logging::warning(QStringLiteral("chapter_versions of chapter %1 is not a list; "
                                            "starting it empty")
                                 .arg(key));
        list = Json::array();
    }
    return list;
}

void push(EbookProject& project, const QString& key, const QString& text, const char* cause,
          bool cut) {
    Json& list = writable_list(project, key);
    Json version = Json::object();
    version["saved_at"] = json_io::sstr(text::iso_format(text::now()));
    version["cause"] = cause;
    version["text"] = json_io::sstr(text);
    if (cut) version["cut"] = true;
    list.push_back(std::move(version));
    // The oldest readable versions go first; elements that read badly stay where they are.
    qsizetype readable = 0;
    for (const Json& element : list) readable += read(element) ? 1 : 0;
    // Erasing walks from the oldest end until ten readable ones are left. With one unreadable
    // element in front of eleven readable ones, the first is stepped over, the second erased, and
    // the loop stops.
    for (auto it = list.begin(); readable > kMostVersions && it != list.end();) {
        if (read(*it)) {
            it = list.erase(it);
            --readable;
        } else {
            ++it;
        }
    }
}

}  // namespace

QString cause_label(const QString& cause) {
    if (cause == QLatin1String(cause::edit))
        return QCoreApplication::translate("ChapterVersions", "Edit manual");
    if (cause == QLatin1String(cause::enhance))
        return QCoreApplication::translate("ChapterVersions", "Sebelum Enhance");
    if (cause == QLatin1String(cause::improve))
        return QCoreApplication::translate("ChapterVersions", "Sebelum Improve");
    if (cause == QLatin1String(cause::regenerate))
        return QCoreApplication::translate("ChapterVersions", "Sebelum Regenerate");
    if (cause == QLatin1String(cause::continuation))
        return QCoreApplication::translate("ChapterVersions", "Sebelum Lanjutkan");
    if (cause == QLatin1String(cause::summary))
        return QCoreApplication::translate("ChapterVersions", "Sebelum ringkasan ditambahkan");
    if (cause == QLatin1String(cause::restore))
        return QCoreApplication::translate("ChapterVersions", "Sebelum versi lama dipulihkan");
    return cause;
}

std::vector<Version> versions(const EbookProject& project, const QString& key) {
    std::vector<Version> found;
    const Json* list = list_of(project, key);
    if (!list) return found;
    for (auto it = list->rbegin(); it != list->rend(); ++it) {
        if (auto version = read(*it)) found.push_back(std::move(*version));
    }
    return found;
}

void keep(EbookProject& project, const QString& key, const QString& new_text, const char* cause) {
    const auto old = project_sections::stored_text(project.chapters_content, key);
    // Keeping an unchanged text would let repeated saves push real older versions out of a full
    // list.
    if (!old || old->isEmpty() || *old == new_text) return;
    push(project, key, *old, cause, project.is_chapter_cut(key));
}

void replace_text(EbookProject& project, qint64 number, const QString& text, const char* cause,
                  std::optional<bool> cut) {
    const QString key = QString::number(number);
    // This has to come before the two writes below: keep() reads the old text and its cut mark
    // from the project.
    keep(project, key, text, cause);
    project_sections::ensure_object(project.chapters_content, "chapters_content");
    project.chapters_content[json_io::sstr(key)] = json_io::sstr(text);
    if (cut) project.set_chapter_cut(key, *cut);
}

bool restore(EbookProject& project, qint64 number, int index) {
    const QString key = QString::number(number);
    if (index < 0 || !list_of(project, key)) return false;
    // list_of() has shown that the key holds a list, so operator[] cannot insert a null here.
    Json& list = project.chapter_versions[json_io::sstr(key)];
    // versions() lists the readable elements newest first.
    int seen = 0;
    for (size_t at = list.size(); at-- > 0;) {
        const auto version = read(list[at]);
        if (!version) continue;
        // In a list of A, an unreadable element and B, index 1 passes B, skips the middle one and
        // lands on A.
        if (seen++ != index) continue;
        // The chosen text becomes the chapter's again, so it leaves the list; the one it replaces
        // joins it.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
        // The list gave up the chosen version first: a full list of ten drops to nine, and pushing
        // the replaced text brings it back to ten with nothing trimmed. `version` is a copy, so
        // the erase did not touch it.
        replace_text(project, number, version->text, cause::restore, version->cut);
        const auto left = project.chapter_versions.find(json_io::sstr(key));
        // The list is empty when the restored version was its only element and keep() added
        // nothing, as for a chapter without text or with the same text; the key then goes too.
        if (left != project.chapter_versions.end() && left->empty())
            project.chapter_versions.erase(left);
        return true;
    }
    return false;
}

}  // namespace chapter_versions
