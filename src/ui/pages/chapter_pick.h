#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

class EbookProject;

// The chapter an action of the preview works on, read by the common start of the chapter actions.
struct ChapterPick {
    std::shared_ptr<EbookProject> project;
    qint64 number = 0;
    QString title;
    QString text;
};

// What the chapter actions and the Tools menu need of the preview: the chosen chapter, and a new
// text of it stored and shown.
class ChapterSource {
  public:
    enum class PickCheck { LabelOnly, Entry, EntryAndText };
    // The common start of the chapter actions: a project, a chosen label, its number (throws when
    // the label holds none), and as asked the chapter's entry (no entry: stop without a word) and
    // text.
    virtual std::optional<ChapterPick> _pick_chapter(const QString& no_chapter_text,
                                                     PickCheck check) = 0;
    // Stores a new text of the chapter in the project it was read from, rewrites the working file
    // and shows the text when the preview still shows that chapter. False, with *error, when the
    // working file of a project that has one could not be written: the text lives in memory.
    // `cut` sets the chapter's cut mark with the text; nullopt keeps the mark as it is.
    virtual bool _store_chapter_text(const ChapterPick& pick, const QString& text, QString* error,
                                     std::optional<bool> cut = std::nullopt) = 0;

  protected:
    ~ChapterSource() = default;
};
