#pragma once

#include <QString>
#include <optional>

#include "platform/json_io.h"

// One book in the making and its working file project.json.
class EbookProject {
  public:
    explicit EbookProject(std::optional<QString> project_path = std::nullopt);

    std::optional<QString> project_path;
    Json metadata = Json::object();
    Json table_of_contents = Json::array();
    Json chapters_content = Json::object();
    Json generation_status = Json::object();
    // Our notes on single chapters, by chapter key (as in chapters_content): {"3": {"cut": true,
    // "summary": text, "summary_of": the fingerprint of the chapter text it summarises}}.
    // Written to the files only when it holds something, so a book without notes is written as
    // before, and a file without the member reads as "no notes".
    Json chapter_notes = Json::object();
    // The front and back matter the user put into the book (texts of Markdown), top-level members
    // written only when set. A file without them, or with another type there, reads as "none";
    // a value of another type is kept as it is until the user sets a text.
    Json introduction;
    Json conclusion;
    // The library file this book was loaded from or last saved to by name, if any. Kept in memory
    // only: neither the working file nor the library file records it.
    std::optional<QString> library_file;

    QString project_name() const;
    // Rewrites the working file; on failure false, and *error (when given) says why.
    bool save_project(QString* error = nullptr);
    bool load_project();

    // The four sections in order, as written to the working file.
    Json to_document() const;
    // Replaces each section with the document's member, or an empty value where it is absent.
    // Taken by value: a book's texts are moved in, not copied.
    void set_from_document(Json document);

    // A chapter whose reply stopped at the token limit is kept but marked as cut. Only a JSON
    // true counts: a hand-edited value of any other kind reads as "not cut".
    bool is_chapter_cut(const QString& key) const;
    void set_chapter_cut(const QString& key, bool cut);
    // How many of the table's chapters hold text marked as cut.
    int cut_chapter_count() const;

    // A chapter's summary kept for the requests of the chapter after it, when it was made from
    // exactly `text`: a summary of an older text reads as none.
    std::optional<QString> chapter_summary(const QString& key, const QString& text) const;
    void set_chapter_summary(const QString& key, const QString& text, const QString& summary);

    // The book's own data in `metadata`, members of ours written only when set: `author`,
    // `subtitle` and `language`. A member absent or of another type reads as empty (a hand-edited
    // value is kept until the user sets one); setting an empty text removes the member.
    QString author() const;
    void set_author(const QString& author);
    QString subtitle() const;
    void set_subtitle(const QString& subtitle);
    // The language the book declares, when it names a valid one (a BCP 47 tag); empty: the
    // setting's.
    QString language() const;
    void set_language(const QString& tag);

    // The introduction and the conclusion put into the book; empty: none. Setting an empty (or
    // blank) text removes the member.
    QString introduction_text() const;
    void set_introduction(const QString& text);
    QString conclusion_text() const;
    void set_conclusion(const QString& text);
};

// The one chapter-number rule: a table-of-contents entry's `chapter_number` is a JSON integer that
// fits 64 bits. Anything else (text, a fraction, a larger number, nothing) is no chapter number, so
// the entry can be neither looked up nor written; nothing wraps into another chapter's number.
std::optional<qint64> chapter_number_of(const Json& entry);
