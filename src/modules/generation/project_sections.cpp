/*
 * Checks the type of hand-edited sections before reading them, and puts new chapter texts in their
 * place. The readers leave the JSON untouched; ensure_object and store_in_table_order change it,
 * and a chapters section of a wrong type has to pass through the first before the second can
 * write.
 */
#include "modules/generation/project_sections.h"

#include "platform/logging.h"

namespace project_sections {

void ensure_object(Json& section, const char* name) {
    if (section.is_object()) return;
    if (!section.is_null())
        logging::warning(QStringLiteral("%1 is not a JSON object; starting it empty")
                             .arg(QString::fromLatin1(name)));
    section = Json::object();
}

QString text_member(const Json& object, const char* key, const QString& fallback) {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (it->is_string()) return json_io::qstr(it->get<std::string>());
    // A member that is present but null gives the text "null", not the fallback.
    return json_io::qstr(it->dump());
}

QString chapter_title(const Json& entry) { return text_member(entry, "chapter_title", QString()); }

std::optional<QString> stored_text(const Json& chapters_content, const QString& key) {
    if (!chapters_content.is_object()) return std::nullopt;
    auto it = chapters_content.find(json_io::sstr(key));
    if (it == chapters_content.end() || !it->is_string()) return std::nullopt;
    return json_io::qstr(it->get<std::string>());
}

bool has_text(const Json& chapters_content, const QString& key) {
    auto t = stored_text(chapters_content, key);
    return t && !t->isEmpty();
}

void store_in_table_order(Json& chapters, const std::string& key, std::string text,
                          const std::unordered_map<std::string, int>& position_of) {
    if (const auto it = chapters.find(key); it != chapters.end()) {
        *it = std::move(text);
        return;
    }
    // Throws std::out_of_range when the table lacks the key; a replacement has returned by now and
    // needs no position.
    const int mine = position_of.at(key);
    const auto later = [&](const std::string& other) {
        const auto it = position_of.find(other);
        return it != position_of.end() && it->second > mine;
    };
    bool any_later = false;
    for (auto it = chapters.begin(); it != chapters.end() && !any_later; ++it)
        any_later = later(it.key());
    if (!any_later) {
        chapters[key] = std::move(text);
        return;
    }
    // Rebuilt because a new member would otherwise land last: with 1 and 3 stored, 2 is written
    // just before 3.
    Json ordered = Json::object();
    bool placed = false;
    for (auto it = chapters.begin(); it != chapters.end(); ++it) {
        // Once placed, the text is moved from, so a second later chapter must not write it again.
        if (!placed && later(it.key())) {
            ordered[key] = std::move(text);
            placed = true;
        }
        ordered[it.key()] = std::move(it.value());
    }
    chapters = std::move(ordered);
}

}  // namespace project_sections
