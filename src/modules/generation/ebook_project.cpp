/*
 * Keeps a book as JSON sections in memory and carries them to and from project.json in the
 * project's folder. Loading parses the file and then replaces the sections through
 * set_from_document; saving stamps the metadata, gathers the sections with to_document and
 * rewrites the file. The accessors work on the sections in memory, so a change reaches the file
 * only with the next save_project. They check a value's type before using it, because the file may
 * have been edited by hand. A chapter's cut mark, summary and options share one note under its
 * key.
 */
#include "modules/generation/ebook_project.h"

#include <QDir>
#include <QFileInfo>
#include <limits>
#include <set>
#include <stdexcept>

#include "config/settings.h"
#include "modules/generation/chapter_context.h"
#include "platform/logging.h"
#include "platform/text_utils.h"

namespace {

const char* const kWorkingFileName = "project.json";

// Adds the slash only when it is missing, so "/books/a" and "/books/a/" both give
// "/books/a/project.json".
QString join_path(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/'))) return folder + name;
    return folder + QLatin1Char('/') + name;
}

// Values for a new book only: set_from_document replaces metadata whole, so a loaded file without
// num_chapters does not get 10 from here.
Json default_metadata() {
    Json m = Json::object();
    m["title"] = "";
    m["idea"] = "";
    m["niche"] = "";
    m["sub_niches"] = Json::array();
    m["target_audience"] = "";
    m["seo_keywords"] = Json::array();
    m["writing_style"] = "professional";
    m["num_chapters"] = 10;
    m["created_at"] = json_io::sstr(text::iso_format(text::now()));
    m["updated_at"] = json_io::sstr(text::iso_format(text::now()));
    return m;
}

Json default_status() {
    Json s = Json::object();
    s["titles_generated"] = false;
    s["niche_analyzed"] = false;
    s["toc_generated"] = false;
    s["content_generated"] = false;
    s["current_chapter"] = 0;
    s["total_chapters"] = 0;
    return s;
}

// The chapter's note as a map to write into; a hand-edited chapter_notes or note that is no map is
// started again, and logged.
Json& note_to_write(Json& notes, const QString& key) {
    // Indexing an array or a text by key would throw, so any other type, null included, is
    // replaced before the lookup below.
    if (!notes.is_object()) {
        logging::warning(QStringLiteral("chapter_notes is not a JSON object; starting it empty"));
        notes = Json::object();
    }
    // An absent key is inserted here as null, which the next check turns into an empty map. The
    // reference points into notes: use it at once, before another key is added or erased.
    Json& note = notes[json_io::sstr(key)];
    if (!note.is_object()) note = Json::object();
    return note;
}

// Takes one member out of the chapter's note, and the note once it is empty. A hand-edited value
// that is no map holds nothing to take out.
void erase_note_member(Json& notes, const QString& key, const char* member) {
    if (!notes.is_object()) return;
    const auto note = notes.find(json_io::sstr(key));
    if (note == notes.end() || !note->is_object()) return;
    note->erase(member);
    // Dropping the empty note lets chapter_notes become empty again, and to_document then leaves
    // the whole member out of the file.
    if (note->empty()) notes.erase(note);
}

}  // namespace

// The JSON library counts unsigned values as integers too, so the upper bound is checked
// separately: 9223372036854775808 would turn negative in a qint64 and is refused instead. 3.0 is
// refused as well, being stored as a fraction.
std::optional<qint64> chapter_number_of(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto it = entry.find("chapter_number");
    if (it == entry.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned() &&
        it->get<quint64>() > quint64(std::numeric_limits<qint64>::max())) {
        return std::nullopt;
    }
    return it->get<qint64>();
}

EbookProject::EbookProject(std::optional<QString> path)
    : metadata(default_metadata()), generation_status(default_status()) {
    // An empty path counts as no path, so project_path is either unset or names something;
    // save_project and load_project rely on this when they test only whether it is set.
    if (path && !path->isEmpty()) project_path = *path;
}

QString EbookProject::project_name() const {
    if (project_path) {
        // QFileInfo::fileName() is empty for a path ending in a slash, so "/books/novel/" is cut
        // to "/books/novel" and gives "novel". The size check leaves a lone "/" as it is.
        QString p = *project_path;
        while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
        return QFileInfo(p).fileName();
    }
    if (metadata.is_object()) {
        auto it = metadata.find("title");
        if (it != metadata.end() && json_io::truthy(*it)) {
            // A hand-edited title of another type is used in its JSON form, so the number 1984
            // gives "1984". If nothing of the title survives safe_name the result is "untitled",
            // while a book with no title at all gets "untitled_project".
            QString title =
                it->is_string() ? json_io::qstr(it->get<std::string>()) : json_io::qstr(it->dump());
            QString safe = text::safe_name(title);
            return safe.isEmpty() ? QStringLiteral("untitled") : safe;
        }
    }
    return QStringLiteral("untitled_project");
}

// The first four members are written whatever they hold, even when empty or of a wrong type; the
// others are left out when they hold nothing. A new member has to be added here and in
// set_from_document, or it is lost on a save and load.
Json EbookProject::to_document() const {
    Json doc = Json::object();
    doc["metadata"] = metadata;
    doc["table_of_contents"] = table_of_contents;
    doc["chapters_content"] = chapters_content;
    doc["generation_status"] = generation_status;
    // Our own members appear only when they hold something (or a hand-edited value, kept as it is).
    const auto ours = [&](const char* key, const Json& member) {
        if (!member.is_object() || !member.empty()) doc[key] = member;
    };
    ours("chapter_notes", chapter_notes);
    ours("chapter_versions", chapter_versions);
    ours("usage", usage);
    if (!introduction.is_null()) doc["introduction"] = introduction;
    if (!conclusion.is_null()) doc["conclusion"] = conclusion;
    return doc;
}

// Each member is moved out of the document, so a key can be taken only once. Members not named
// here are not kept, and the next save drops them from the file. project_path and library_file are
// not touched.
void EbookProject::set_from_document(Json document) {
    auto take = [&](const char* key, Json empty) {
        auto it = document.find(key);
        return it == document.end() ? empty : std::move(*it);
    };
    metadata = take("metadata", Json::object());
    table_of_contents = take("table_of_contents", Json::array());
    chapters_content = take("chapters_content", Json::object());
    generation_status = take("generation_status", Json::object());
    chapter_notes = take("chapter_notes", Json::object());
    introduction = take("introduction", Json());
    conclusion = take("conclusion", Json());
    chapter_versions = take("chapter_versions", Json::object());
    usage = take("usage", Json::object());
}

// Every missing or mistyped level on the way down gives both options off. Only a JSON true turns
// one on: 1 or "true" reads as off.
EbookProject::ChapterOptions EbookProject::chapter_options(const QString& key) const {
    ChapterOptions options;
    if (!chapter_notes.is_object()) return options;
    const auto note = chapter_notes.find(json_io::sstr(key));
    if (note == chapter_notes.end() || !note->is_object()) return options;
    const auto kept = note->find("options");
    if (kept == note->end() || !kept->is_object()) return options;
    const auto flag = [&](const char* name) {
        const auto it = kept->find(name);
        return it != kept->end() && it->is_boolean() && it->get<bool>();
    };
    options.add_tables = flag("add_tables");
    options.add_quotes = flag("add_quotes");
    return options;
}

void EbookProject::set_chapter_options(const QString& key, const ChapterOptions& options) {
    // Both off is what a chapter without the member reads as: nothing to write.
    if (!options.add_tables && !options.add_quotes) {
        erase_note_member(chapter_notes, key, "options");
        return;
    }
    Json kept = Json::object();
    if (options.add_tables) kept["add_tables"] = true;
    if (options.add_quotes) kept["add_quotes"] = true;
    // Replaces the options member as a whole, so an option that was on before and is off now
    // disappears, while the cut mark and the summary in the same note stay.
    note_to_write(chapter_notes, key)["options"] = std::move(kept);
}

namespace {

// A text member, or empty when it is absent or holds another type.
QString text_of(const Json& object, const char* key) {
    if (!object.is_object()) return QString();
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return QString();
    return json_io::qstr(it->get_ref<const std::string&>());
}

// Sets or (for an empty text) removes a metadata member; a metadata that is no map is left alone
// rather than replaced, and logged.
void set_member(Json& metadata, const char* key, const QString& value) {
    // A null metadata can safely become a map since it holds nothing to lose; any other type might
    // be the user's data, hence the refusal below.
    if (metadata.is_null()) metadata = Json::object();
    if (!metadata.is_object()) {
        logging::warning(
            QStringLiteral("metadata is not a JSON object; %1 not set").arg(QLatin1String(key)));
        return;
    }
    if (value.isEmpty())
        metadata.erase(key);
    else
        metadata[key] = json_io::sstr(value);
}

QString matter_text(const Json& member) {
    if (!member.is_string()) return QString();
    return json_io::qstr(member.get_ref<const std::string&>());
}

// Blankness is judged on the trimmed text, but the text is stored untrimmed, so leading and
// trailing Markdown whitespace survives. A blank text becomes null, which to_document leaves out.
void set_matter(Json& member, const QString& text) {
    if (text.trimmed().isEmpty())
        member = Json();
    else
        member = json_io::sstr(text);
}

}  // namespace

// Trimmed on reading as well as on setting, because a hand-edited file may hold padding that the
// setter never saw.
QString EbookProject::author() const { return text_of(metadata, "author").trimmed(); }
void EbookProject::set_author(const QString& author) {
    set_member(metadata, "author", author.trimmed());
}
QString EbookProject::subtitle() const { return text_of(metadata, "subtitle").trimmed(); }
void EbookProject::set_subtitle(const QString& subtitle) {
    set_member(metadata, "subtitle", subtitle.trimmed());
}
QString EbookProject::language() const {
    const QString tag = text_of(metadata, "language");
    return Settings::is_language_tag(tag) ? tag : QString();
}
// A tag that is not valid is passed on as empty, so it removes the language already set instead of
// leaving it.
void EbookProject::set_language(const QString& tag) {
    set_member(metadata, "language", Settings::is_language_tag(tag) ? tag : QString());
}

QString EbookProject::introduction_text() const { return matter_text(introduction); }
void EbookProject::set_introduction(const QString& text) { set_matter(introduction, text); }
QString EbookProject::conclusion_text() const { return matter_text(conclusion); }
void EbookProject::set_conclusion(const QString& text) { set_matter(conclusion, text); }

bool EbookProject::is_chapter_cut(const QString& key) const {
    if (!chapter_notes.is_object()) return false;
    const auto note = chapter_notes.find(json_io::sstr(key));
    if (note == chapter_notes.end() || !note->is_object()) return false;
    const auto cut = note->find("cut");
    return cut != note->end() && cut->is_boolean() && cut->get<bool>();
}

// Clearing the mark removes the member rather than writing false; both read the same, and a note
// holding nothing else goes with it.
void EbookProject::set_chapter_cut(const QString& key, bool cut) {
    if (cut)
        note_to_write(chapter_notes, key)["cut"] = true;
    else
        erase_note_member(chapter_notes, key, "cut");
}

// Compares the stored fingerprint with that of the text passed in, so rewriting a chapter
// invalidates its summary without any call to clear it. The outdated summary stays in the note
// until set_chapter_summary overwrites it.
std::optional<QString> EbookProject::chapter_summary(const QString& key,
                                                     const QString& text) const {
    if (!chapter_notes.is_object()) return std::nullopt;
    const auto note = chapter_notes.find(json_io::sstr(key));
    if (note == chapter_notes.end() || !note->is_object()) return std::nullopt;
    const auto summary = note->find("summary");
    const auto made_of = note->find("summary_of");
    if (summary == note->end() || !summary->is_string() || made_of == note->end() ||
        !made_of->is_string() ||
        made_of->get_ref<const std::string&>() != chapter_context::fingerprint(text))
        return std::nullopt;
    return json_io::qstr(summary->get_ref<const std::string&>());
}

// Pass the text the summary was really made from: its fingerprint is what later decides whether
// the summary still holds.
void EbookProject::set_chapter_summary(const QString& key, const QString& text,
                                       const QString& summary) {
    Json& note = note_to_write(chapter_notes, key);
    note["summary"] = json_io::sstr(summary);
    note["summary_of"] = chapter_context::fingerprint(text);
}

// Starts from the table, so marks on chapters it no longer names are not counted, nor are marks on
// chapters without text. With entries 1, 2 and 2, and chapter 2 cut and holding text, the result
// is 1.
int EbookProject::cut_chapter_count() const {
    if (!table_of_contents.is_array() || !chapters_content.is_object()) return 0;
    int count = 0;
    std::set<qint64> counted;  // a number the table names twice is one chapter
    for (const Json& entry : table_of_contents) {
        const auto number = chapter_number_of(entry);
        if (!number || !counted.insert(*number).second) continue;
        const QString key = QString::number(*number);
        const auto text = chapters_content.find(json_io::sstr(key));
        if (text == chapters_content.end() || !text->is_string() ||
            text->get_ref<const std::string&>().empty())
            continue;
        if (is_chapter_cut(key)) ++count;
    }
    return count;
}

bool EbookProject::save_project(QString* error_out) {
    if (!project_path) {
        logging::error(QStringLiteral("Project path tidak ada"));
        if (error_out) *error_out = QStringLiteral("Project path tidak ada");
        return false;
    }
    // Failures below, thrown here or by the JSON code, end as false with a logged message, so
    // callers need to check the result and not catch. error_out is left untouched on success.
    try {
        const QString folder = *project_path;
        if (!QDir().mkpath(folder))
            throw std::runtime_error(
                QStringLiteral("Cannot create folder %1").arg(folder).toStdString());
        // A hand-edited metadata that is not a map is written back as it is, without a stamp.
        if (metadata.is_object() || metadata.is_null())
            metadata["updated_at"] = json_io::sstr(text::iso_format(text::now()));
        QString error;
        if (!json_io::write_file(join_path(folder, QString::fromLatin1(kWorkingFileName)),
                                 json_io::dump(to_document(), json_io::Form::WorkingFile), &error))
            throw std::runtime_error(error.toStdString());
        logging::info(QStringLiteral("Project saved: %1").arg(folder));
        return true;
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        logging::error(QStringLiteral("Error saving project: %1").arg(error));
        if (error_out) *error_out = error;
        return false;
    }
}

// The sections are replaced only after the file has been read, parsed and checked, so a failed
// load leaves the book in memory as it was.
bool EbookProject::load_project() {
    if (!project_path) return false;
    const QString file = join_path(*project_path, QString::fromLatin1(kWorkingFileName));
    if (!QFileInfo::exists(file)) {
        logging::error(QStringLiteral("Project file tidak ada: %1").arg(file));
        return false;
    }
    try {
        QString error;
        auto bytes = json_io::read_file(file, &error);
        if (!bytes) throw std::runtime_error(error.toStdString());
        auto doc = json_io::parse(*bytes, &error);
        if (!doc) throw std::runtime_error(error.toStdString());
        // In a top-level array no member would be found: the book would load as empty, and the
        // next save would write that over the file.
        if (!doc->is_object())
            throw std::runtime_error("the file's top-level value is not a JSON object");
        set_from_document(std::move(*doc));
        logging::info(QStringLiteral("Project loaded: %1").arg(*project_path));
        return true;
    } catch (const std::exception& e) {
        logging::error(
            QStringLiteral("Error loading project: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}
