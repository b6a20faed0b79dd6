#pragma once

#include <QString>
#include <optional>
#include <vector>

class EbookProject;

// The texts a chapter had before a change replaced them, kept with the project in its
// `chapter_versions` member: {"3": [{"saved_at", "cause", "text", "cut"?}, ...]}, oldest first, at
// most kMostVersions per chapter. A hand-edited value that reads badly counts as no version and is
// left as it is.
namespace chapter_versions {

inline constexpr int kMostVersions = 10;

// What replaced the text a version holds.
namespace cause {
inline constexpr const char* edit = "edit";
inline constexpr const char* enhance = "enhance";
inline constexpr const char* improve = "improve";
inline constexpr const char* regenerate = "regenerate";
inline constexpr const char* continuation = "continue";
inline constexpr const char* summary = "summary";  // a summary appended to the chapter
inline constexpr const char* restore = "restore";  // an older version put back
}  // namespace cause

// The words the window shows for a cause.
QString cause_label(const QString& cause);

struct Version {
    QString saved_at;  // when it was replaced, in the ISO form of the time stamps
    QString cause;
    QString text;
    bool cut = false;  // the text was marked as cut
};

// Newest first.
std::vector<Version> versions(const EbookProject& project, const QString& key);

// Keeps the chapter's current text as a version, unless it has none or it equals `new_text`.
void keep(EbookProject& project, const QString& key, const QString& new_text, const char* cause);

// The one way a change replaces a chapter's text: the text it replaces is kept as a version, the
// new one stored, and the cut mark set when `cut` is given. Does not save.
void replace_text(EbookProject& project, qint64 number, const QString& text, const char* cause,
                  std::optional<bool> cut = std::nullopt);

// Puts back the version at `index` (as versions() lists them) byte for byte with its cut mark,
// keeping the current text as a version in turn; false when there is no such version. Does not
// save.
bool restore(EbookProject& project, qint64 number, int index);

}  // namespace chapter_versions
