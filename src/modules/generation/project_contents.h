#pragma once

#include <QString>
#include <optional>

class EbookProject;

// Shaping the table of contents by hand: rename, add, remove and move chapters. After each change
// the chapters are numbered 1…n in the table's order, and everything kept under a chapter's number
// (its text, notes with the cut mark, versions, usage) follows its entry; then the working file is
// written. Positions are 0-based places in the table.
namespace project_contents {

struct Result {
    // The table changed (false: no such chapter, an empty title, a move past either end).
    bool changed = false;
    // Where the chapter acted on stands afterwards (the new one, for add; the one that took the
    // removed one's place, or -1 for an empty table, for remove).
    int position = -1;
    // Why the working file could not be written; the change is in memory all the same. Empty
    // when it was written, and for a project without a working folder.
    QString save_error;
};

// The chapter's title, trimmed; an empty title changes nothing.
Result rename(EbookProject& project, int position, const QString& title);
// A new chapter without text after the one at `after` (at the end when none, or past the end).
Result add(EbookProject& project, std::optional<int> after, const QString& title);
// The chapter, with its text, notes and versions.
Result remove(EbookProject& project, int position);
// One place up (offset -1) or down (+1).
Result move(EbookProject& project, int position, int offset);

// Whether the chapter at `position` has text (removing it asks first).
bool has_text(const EbookProject& project, int position);

}  // namespace project_contents
