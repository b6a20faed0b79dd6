#pragma once

#include <QString>

class EbookProject;
class Settings;

// The language a book is written in: which prompts its requests carry and how the model's replies
// to them are read. Indonesian, the default, asks exactly as the program always has; English has
// prompts of its own (prompts_en); any other language gets the Indonesian prompts with one line
// that asks for the answer in it.
class BookLanguage {
  public:
    BookLanguage() = default;  // Indonesian
    // A BCP 47 tag ("en", "pt-BR"); only its language subtag decides the prompts.
    explicit BookLanguage(const QString& tag);

    const QString& tag() const { return tag_; }
    bool is_indonesian() const { return primary_ == QLatin1String("id"); }
    bool is_english() const { return primary_ == QLatin1String("en"); }

    // The language as the instruction names it: "Japanese (日本語)", "Portuguese (pt-BR)".
    QString name() const;
    // The one line asking for the answer in this language; empty for Indonesian and English, whose
    // prompts ask in their own words. With `keep_labels`, the labels of the answer's format stay
    // as the prompt writes them, so the reply can still be read.
    QString instruction(bool keep_labels = false) const;
    // `tmpl` with the instruction as a paragraph of its own before its last paragraph (before the
    // cue the model answers after); `tmpl` itself when there is no instruction. Applied to the
    // template before it is filled, so no inserted value can move it.
    QString with_instruction(const QString& tmpl, bool keep_labels = false) const;

  private:
    QString tag_ = QStringLiteral("id");
    QString primary_ = QStringLiteral("id");
};

// The language `project` is written in: its metadata's "language" when that is a language tag,
// otherwise the setting book_language.
BookLanguage project_language(const EbookProject& project, const Settings& settings);
