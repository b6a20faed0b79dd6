#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>

#include "modules/generation/book_language.h"
#include "platform/chat_client.h"
#include "platform/json_io.h"
#include "platform/model_list.h"

class Settings;

// The one gateway to the chat-completion service. Used on the GUI thread and on the worker: each
// operation takes one snapshot of {client, model, max_tokens, temperature} at its start, so a
// re-initialisation never disturbs a request in flight.
class AIEngine {
  public:
    explicit AIEngine(Settings& settings);

    bool initialize();
    bool reinitialize();

    std::optional<QString> generate_completion(const QString& prompt, int max_tokens = 2000,
                                               double temperature = 0.7);

    // The same call, for callers that must tell a complete reply from one cut at the token limit
    // or a failure, and that may stop it: the reply's text (nullopt on failure or when the reply
    // had none), its finish_reason, and the failure's text. Logs exactly as generate_completion.
    struct Completion {
        std::optional<QString> text;
        QString finish_reason;
        QString error;
        // Set when only the user can mend the failure (the service lacks the model, or the whole
        // budget went to hidden reasoning): what to show in place of a generic failure.
        QString notice;
        // Why the request failed, for the line under a failure text (service_notice::
        // failure_cause); empty when it did not fail or was stopped.
        QString cause;
    };
    Completion complete(const QString& prompt, int max_tokens, double temperature,
                        const CancelToken& cancel = {});

    // The four generation operations. `cancel` (optional) stops the request of this call alone: it
    // then fails like any other request, with the operation's empty result. `seen` (optional)
    // learns what the request met: a missing model, an empty account, a rate limit, and the
    // notice to show when only the user can mend the failure. A reply whose whole budget went to
    // hidden reasoning is a failure of every operation (logged with the notice as its error).
    // `language` (Indonesian when not given) is the book's: the prompts ask for the text in it and
    // the replies are read as its prompts ask them to be written.

    // Titles and niche analysis.
    QStringList generate_titles(const QString& idea, int num_titles = 5,
                                const CancelToken& cancel = {}, RequestSignals* seen = nullptr,
                                const BookLanguage& language = {});
    // Niche info: {"niche", "sub_niches", "target_audience", "seo_keywords"}.
    Json analyze_niche(const QString& title, const CancelToken& cancel = {},
                       RequestSignals* seen = nullptr, const BookLanguage& language = {});

    // Chapter entries: [{"chapter_number": int, "chapter_title": text}, ...]; only "niche" and
    // "target_audience" of niche_info are read.
    Json generate_table_of_contents(const QString& title, const Json& niche_info,
                                    int num_chapters = 10, const CancelToken& cancel = {},
                                    RequestSignals* seen = nullptr,
                                    const BookLanguage& language = {});
    // `seen` also tells a caller running several chapters at once of a rate limit or an empty
    // account while the request is still under way.
    std::optional<QString> generate_chapter_content(
        const Json& chapter_info, const QString& writing_style = QStringLiteral("professional"),
        bool add_tables = false, bool add_quotes = false, const CancelToken& cancel = {},
        RequestSignals* seen = nullptr, const BookLanguage& language = {});
    // The same chapter request, telling a whole reply from one cut at the token limit.
    struct ChapterReply {
        std::optional<QString> text;
        QString finish_reason;
        // The request failed after part of a streamed reply had come: `text` is that part.
        bool broke_off = false;
        // A continuation came back that adds nothing: `text` is the text so far, still cut.
        bool added_nothing = false;
        bool cut() const {
            return broke_off || added_nothing || finish_reason == QLatin1String("length");
        }
    };
    // `book_context` (chapter_context::block), when given, goes into the prompt before its last
    // line; empty, the prompt is the chapter prompt alone.
    ChapterReply write_chapter(const Json& chapter_info, const QString& writing_style,
                               bool add_tables, bool add_quotes, const CancelToken& cancel = {},
                               RequestSignals* seen = nullptr, const QString& book_context = {},
                               const BookLanguage& language = {});
    // Goes on with a chapter whose text stopped short: one request with the chapter's own prompt
    // (with the options it was written with), the end of the text so far exactly as stored as the
    // model's own words (at most chapter_continuation::kLongestTail characters), and the
    // instruction to go on from that exact point. The reply's text is the whole chapter: the text
    // so far, every word of it, with the continuation joined at its end; nullopt when the request
    // failed or gave no text (the chapter then stays as it was). A continuation that adds nothing
    // gives the text so far with `added_nothing` set.
    ChapterReply continue_chapter(const Json& chapter_info, const QString& writing_style,
                                  const QString& text_so_far, bool add_tables = false,
                                  bool add_quotes = false, const CancelToken& cancel = {},
                                  RequestSignals* seen = nullptr, const QString& book_context = {},
                                  const BookLanguage& language = {});

    // The clock the engine's requests wait by between retries, and step 4 by for rate limits:
    // the real pace unless a test sets a faster one (before the requests it should govern; the
    // client is made anew with it).
    std::shared_ptr<const WaitClock> clock() const;
    void set_clock(std::shared_ptr<const WaitClock> clock);

    // Stops every request in flight and every later one (closing the window).
    void abort_requests();
    // Whether abort_requests() was called: a long run of requests stops at once instead of going
    // on with requests that can only fail.
    bool abort_requested() const;
    // The configured service's model list, asked with its key; ended by `cancel` or by
    // abort_requests() like any request.
    model_list::Result list_models(const CancelToken& cancel = {}) const;

    // Current values, for display and tests (nullopt until the first successful initialize).
    std::optional<QString> model() const;
    std::optional<int> max_tokens() const;
    std::optional<double> temperature() const;
    bool has_client() const;

    struct Snapshot {
        std::shared_ptr<const ChatClient> client;
        std::optional<QString> model;
        std::optional<int> max_tokens;
        std::optional<double> temperature;
        // Added to every request's budget for a model that spends hidden reasoning tokens.
        int reasoning_allowance = 0;
        // Chapter and completion replies are asked for as a stream (`stream_replies`).
        bool stream = false;
    };
    Snapshot snapshot() const;

  private:
    Settings& settings_;
    mutable std::mutex mutex_;
    Snapshot state_;
    std::shared_ptr<std::atomic<bool>> abort_flag_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<const WaitClock> clock_ = std::make_shared<const WaitClock>();
};
