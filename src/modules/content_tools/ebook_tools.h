#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "modules/generation/book_language.h"
#include "platform/chat_client.h"
#include "platform/json_io.h"

class AIEngine;
class EbookProject;

// What became of one tool call, for a caller that must tell a usable reply from a failure or a
// reply cut at the token limit. The operations' return values stay as they are (the reply as it
// came, or null); this only judges them.
struct ToolOutcome {
    // Text came back that is more than white space.
    bool usable = false;
    // The reply's finish_reason; "length" means it was cut at the token limit.
    QString finish_reason;
    // Why nothing usable came back: the engine's error text, or a note that the reply was empty.
    QString error;
    // Set when only the user can mend the failure (the model is missing, the budget went to
    // hidden reasoning): the engine's notice, to show beside the tool's own failure text.
    QString notice;
    // Why the request failed, in the window's words (AIEngine::Completion::cause).
    QString cause;

    bool cut_off() const { return usable && finish_reason == QLatin1String("length"); }
};

// Chapter number -> summary, in table-of-contents order. A number met twice keeps its first place
// and takes the later summary.
class SummaryMap {
  public:
    using Entry = std::pair<qint64, QString>;

    void put(qint64 number, const QString& summary);
    const std::vector<Entry>& entries() const { return entries_; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

  private:
    std::vector<Entry> entries_;
};

// A run of generate_all_summaries for a caller that shows progress and may end it early. The
// inputs may stay empty; the counts are filled in by the run.
struct SummariesRun {
    // Before the first chapter and after each one: (chapters done, chapters with text).
    std::function<void(int done, int total)> progress;
    // When set, the run ends once the chapter in hand is done; the summaries made are kept.
    CancelToken stop;
    // Stops the request in flight and the run with it (closing the window).
    CancelToken cancel;

    int total = 0;         // chapters with text
    int done = 0;          // chapters whose call has returned
    int cut_off = 0;       // summaries in the map that were cut at the token limit
    bool stopped = false;  // ended before the last chapter with text
    // A failure only the user can mend ended the run: every further chapter would fail alike.
    QString notice;
    // Why the latest failed request failed, in the window's words (ToolOutcome::cause).
    QString cause;
};

// Summaries, translation, marketing copy, introduction and conclusion: one prompt per call, sent
// as the only user message. Holds no state, never throws to its caller and changes no project;
// storing a result is the caller's business. Each call may be given a cancel token of its own.
class EbookTools {
  public:
    explicit EbookTools(AIEngine& engine) : engine_(engine) {}

    // Each returns the reply's text as it came (not trimmed), or null when the call failed.
    // `language` is the book's (Indonesian when not given): the prompt asks for the text in it
    // (a translation asks for its target language, in the words of the book's prompts).
    std::optional<QString> generate_chapter_summary(const QString& chapter_content,
                                                    const QString& chapter_title,
                                                    ToolOutcome* outcome = nullptr,
                                                    const CancelToken& cancel = {},
                                                    const BookLanguage& language = {});
    // One summary per chapter with text, one call after another; failed chapters are left out.
    SummaryMap generate_all_summaries(const EbookProject& project, SummariesRun* run = nullptr,
                                      const BookLanguage& language = {});
    std::optional<QString> generate_marketing_copy(const EbookProject& project,
                                                   ToolOutcome* outcome = nullptr,
                                                   const CancelToken& cancel = {},
                                                   const BookLanguage& language = {});
    std::optional<QString> translate_chapter(
        const QString& content, const QString& chapter_title,
        const QString& target_language = QStringLiteral("English"), ToolOutcome* outcome = nullptr,
        const CancelToken& cancel = {}, const BookLanguage& language = {});
    std::optional<QString> generate_introduction(const EbookProject& project,
                                                 ToolOutcome* outcome = nullptr,
                                                 const CancelToken& cancel = {},
                                                 const BookLanguage& language = {});
    std::optional<QString> generate_conclusion(const EbookProject& project,
                                               ToolOutcome* outcome = nullptr,
                                               const CancelToken& cancel = {},
                                               const BookLanguage& language = {});

    // The prompts exactly as sent (filled in one pass: braces inside values stay as they are).
    static QString summary_prompt(const QString& title, const QString& content,
                                  const BookLanguage& language = {});
    static QString marketing_prompt(const EbookProject& project, const BookLanguage& language = {});
    static QString translation_prompt(const QString& title, const QString& content,
                                      const QString& target_language,
                                      const BookLanguage& language = {});
    static QString introduction_prompt(const EbookProject& project,
                                       const BookLanguage& language = {});
    static QString conclusion_prompt(const EbookProject& project,
                                     const BookLanguage& language = {});

    // "- {chapter_title}" for the first five chapter entries, joined by line feeds.
    static QString toc_preview(const Json& table_of_contents);
    // The name the translation prompt gives a language: the Indonesian name of the seven known
    // ones (matched exactly), any other text as it is.
    static QString language_name(const QString& target_language);

  private:
    AIEngine& engine_;
};
