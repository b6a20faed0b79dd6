#pragma once

#include <QString>

#include "modules/generation/book_language.h"
#include "platform/chat_client.h"

class AIEngine;

// What became of one enrichment or polish, for callers that must not store a failure as a new
// chapter text. The return values of the operations stay as they always were (the reply, or the
// text passed in); this says whether that reply is one worth storing.
struct EnhanceOutcome {
    // Text came back that is more than white space.
    bool usable = false;
    // The reply's finish_reason; "length" means it was cut at the token limit.
    QString finish_reason;
    // Why nothing usable came back: the engine's error text, or a note that the reply was empty.
    QString error;
    // Why the request failed, in the window's words (AIEngine::Completion::cause); empty when the
    // error is already a notice of what the user must change.
    QString cause;
};

// Enrichment (expand, examples, data, storytelling, all) and polishing of one chapter's text
// through one completion each. Holds no state; never throws; never changes a project.
class ContentEnhancer {
  public:
    explicit ContentEnhancer(AIEngine& engine) : engine_(engine) {}

    // The enriched text, or `original_content` when no text came back. Any type that is not one
    // of the five keys gets the "expand" prompt. `language` is the book's (Indonesian when not
    // given): the prompt asks for the text in it.
    QString enhance_content(const QString& original_content, const QString& chapter_title,
                            const QString& enhancement_type = QStringLiteral("expand"),
                            EnhanceOutcome* outcome = nullptr, const CancelToken& cancel = {},
                            const BookLanguage& language = {});
    // The polished text, or `content` when no text came back.
    QString quick_improve(const QString& content, const QString& chapter_title,
                          EnhanceOutcome* outcome = nullptr, const CancelToken& cancel = {},
                          const BookLanguage& language = {});

    // The prompts exactly as sent (one pass: braces inside the title or text stay as they are).
    static QString enhancement_prompt(const QString& enhancement_type, const QString& title,
                                      const QString& content, const BookLanguage& language = {});
    static QString improve_prompt(const QString& title, const QString& content,
                                  const BookLanguage& language = {});

  private:
    AIEngine& engine_;
};
