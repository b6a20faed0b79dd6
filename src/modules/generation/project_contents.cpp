#include "modules/generation/project_contents.h"

#include <set>
#include <unordered_map>
#include <vector>

#include "modules/generation/ebook_project.h"
#include "modules/generation/project_sections.h"
#include "platform/logging.h"

namespace project_contents {

namespace {

// The table's entries with the number each had before the change (none for a new entry, or an
// entry whose number does not read).
struct Row {
    Json entry;
    std::optional<qint64> old_number;
};

std::vector<Row> rows_of(const EbookProject& project) {
    std::vector<Row> rows;
    if (!project.table_of_contents.is_array()) return rows;
    for (const Json& entry : project.table_of_contents)
        rows.push_back({entry, chapter_number_of(entry)});
    return rows;
}

bool valid(const std::vector<Row>& rows, int position) {
    return position >= 0 && position < static_cast<int>(rows.size());
}

// Moves every member kept under a chapter key from the old key to the new one. Members under keys
// the table did not name (texts of an older table) stay, unless a new number takes their key:
// then they move above every number in use, so that no chapter picks up another's text.
void rekey(Json& map, const std::unordered_map<std::string, std::string>& new_key_of,
           const std::set<std::string>& dropped,
           const std::unordered_map<std::string, std::string>& orphan_key_of,
           const std::vector<std::string>& order) {
    if (!map.is_object()) return;
    Json old = std::move(map);
    map = Json::object();
    // The table's chapters first, in the table's order.
    std::unordered_map<std::string, std::string> old_key_of;
    for (const auto& [from, to] : new_key_of) old_key_of.emplace(to, from);
    for (const std::string& key : order) {
        const auto from = old_key_of.find(key);
        if (from == old_key_of.end()) continue;
        const auto it = old.find(from->second);
        if (it != old.end()) map[key] = std::move(it.value());
    }
    for (auto it = old.begin(); it != old.end(); ++it) {
        const std::string& key = it.key();
        if (new_key_of.count(key) || dropped.count(key)) continue;
        const auto moved = orphan_key_of.find(key);
        map[moved == orphan_key_of.end() ? key : moved->second] = std::move(it.value());
    }
}

// Writes the rows back numbered 1…n, and moves what each chapter keeps under its number.
void renumber(EbookProject& project, std::vector<Row> rows,
              const std::optional<qint64>& removed_number) {
    std::unordered_map<std::string, std::string> new_key_of;  // old key -> new key
    std::vector<std::string> order;
    Json table = Json::array();
    for (size_t i = 0; i < rows.size(); ++i) {
        const qint64 number = static_cast<qint64>(i) + 1;
        const std::string key = std::to_string(number);
        order.push_back(key);
        // A number the table named twice belongs to its first entry.
        if (rows[i].old_number) new_key_of.emplace(std::to_string(*rows[i].old_number), key);
        Json entry = rows[i].entry.is_object() ? std::move(rows[i].entry) : Json::object();
        entry["chapter_number"] = number;
        if (!entry.contains("chapter_title")) entry["chapter_title"] = "";
        table.push_back(std::move(entry));
    }
    std::set<std::string> dropped;
    if (removed_number) {
        const std::string key = std::to_string(*removed_number);
        if (!new_key_of.count(key)) dropped.insert(key);
    }

    // Keys of the four maps that no entry names: kept, or moved when a new number takes them.
    Json* maps[] = {&project.chapters_content, &project.chapter_notes, &project.chapter_versions,
                    nullptr};
    if (project.usage.is_object()) {
        if (const auto it = project.usage.find("chapters"); it != project.usage.end())
            maps[3] = &*it;
    }
    const std::set<std::string> taken(order.begin(), order.end());
    std::set<std::string> orphans;
    qint64 highest = static_cast<qint64>(rows.size());
    for (Json* map : maps) {
        if (!map || !map->is_object()) continue;
        for (auto it = map->begin(); it != map->end(); ++it) {
            if (new_key_of.count(it.key()) || dropped.count(it.key())) continue;
            orphans.insert(it.key());
            bool ok = false;
            const qint64 n = QString::fromStdString(it.key()).toLongLong(&ok);
            if (ok && n > highest) highest = n;
        }
    }
    std::unordered_map<std::string, std::string> orphan_key_of;
    for (const std::string& key : orphans) {
        if (!taken.count(key)) continue;
        const std::string moved = std::to_string(++highest);
        logging::warning(QStringLiteral("Text kept under chapter key %1, which the table no "
                                        "longer names, moved to key %2")
                             .arg(QString::fromStdString(key), QString::fromStdString(moved)));
        orphan_key_of.emplace(key, moved);
    }
    for (Json* map : maps) {
        if (map) rekey(*map, new_key_of, dropped, orphan_key_of, order);
    }

    const auto count = static_cast<long long>(table.size());
    project.table_of_contents = std::move(table);
    if (project.metadata.is_object()) project.metadata["num_chapters"] = count;
    if (project.generation_status.is_object()) project.generation_status["total_chapters"] = count;
}

Result saved(EbookProject& project, int position) {
    Result result{true, position, QString()};
    // A project without a working folder lives in memory (and the library) by design.
    if (project.project_path) project.save_project(&result.save_error);
    return result;
}

}  // namespace

Result rename(EbookProject& project, int position, const QString& title) {
    std::vector<Row> rows = rows_of(project);
    const QString trimmed = title.trimmed();
    if (!valid(rows, position) || trimmed.isEmpty()) return {};
    Row& row = rows[static_cast<size_t>(position)];
    if (!row.entry.is_object()) row.entry = Json::object();
    row.entry["chapter_title"] = json_io::sstr(trimmed);
    renumber(project, std::move(rows), std::nullopt);
    return saved(project, position);
}

Result add(EbookProject& project, std::optional<int> after, const QString& title) {
    std::vector<Row> rows = rows_of(project);
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty()) return {};
    const int at = after && *after >= 0 && *after < static_cast<int>(rows.size())
                       ? *after + 1
                       : static_cast<int>(rows.size());
    Json entry = Json::object();
    entry["chapter_number"] = 0;  // numbered below
    entry["chapter_title"] = json_io::sstr(trimmed);
    rows.insert(rows.begin() + at, Row{std::move(entry), std::nullopt});
    renumber(project, std::move(rows), std::nullopt);
    return saved(project, at);
}

Result remove(EbookProject& project, int position) {
    std::vector<Row> rows = rows_of(project);
    if (!valid(rows, position)) return {};
    const std::optional<qint64> removed = rows[static_cast<size_t>(position)].old_number;
    rows.erase(rows.begin() + position);
    const int left = static_cast<int>(rows.size());
    renumber(project, std::move(rows), removed);
    return saved(project, left == 0 ? -1 : std::min(position, left - 1));
}

Result move(EbookProject& project, int position, int offset) {
    std::vector<Row> rows = rows_of(project);
    const int to = position + offset;
    if (!valid(rows, position) || !valid(rows, to) || offset == 0) return {};
    Row row = std::move(rows[static_cast<size_t>(position)]);
    rows.erase(rows.begin() + position);
    rows.insert(rows.begin() + to, std::move(row));
    renumber(project, std::move(rows), std::nullopt);
    return saved(project, to);
}

bool has_text(const EbookProject& project, int position) {
    if (!project.table_of_contents.is_array() || position < 0 ||
        position >= static_cast<int>(project.table_of_contents.size()))
        return false;
    const auto number = chapter_number_of(project.table_of_contents[static_cast<size_t>(position)]);
    return number && project_sections::has_text(project.chapters_content, QString::number(*number));
}

}  // namespace project_contents
