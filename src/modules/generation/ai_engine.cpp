/*
 * Keeps a chat client together with the settings it was built from, and sends single-message
 * completion requests through it. Initialisation reads the settings and swaps in a complete new
 * state under a mutex; each request copies that state first and then works without the lock.
 * Failures come back as fields of the result, with the text left null. The abort flag is shared by
 * every client built here, and a changed clock takes effect by building the client again.
 */
#include "modules/generation/ai_engine.h"

#include <limits>

#include "config/settings.h"
#include "modules/generation/book_usage.h"
#include "platform/logging.h"
#include "platform/service_notice.h"

// The result is ignored, so an engine can exist without a client. Requests then fail with an error
// text until a later initialize succeeds.
AIEngine::AIEngine(Settings& settings) : settings_(settings) { initialize(); }

bool AIEngine::initialize() {
    const QString key = settings_.api_key();
    if (key.isEmpty() && settings_.api_key_required()) {
        logging::warning(QStringLiteral("OpenAI API key belum diatur"));
        // Both failure paths return before state_ is assigned, so a failed re-initialisation
        // leaves the previous client and its values in use.
        return false;
    }
    try {
        ChatClientOptions options;
        options.base_url = settings_.api_base_url();
        // The same flag goes to each new client, so an abort also reaches requests still running
        // on an older one.
        options.abort_flag = abort_flag_;
        // clock() takes mutex_ itself, so it must be called before the lock below; std::mutex
        // cannot be locked twice by one thread.
        options.clock = clock();
        options.shapes = settings_.request_shapes();
        auto client = std::make_shared<const ChatClient>(key, std::move(options));
        // The settings file may be edited by hand: a value of the wrong type reads as the default.
        const QString model = settings_.value(setting::model);
        const int max_tokens = settings_.value(setting::max_tokens_per_chapter);
        const double temperature = settings_.value(setting::temperature);
        const int allowance = settings_.reasoning_allowance();
        const bool stream = settings_.value(setting::stream_replies);
        {
            // Held only for the assignment. Client, model and limits change together, so a
            // snapshot never pairs a new model with an old client.
            std::lock_guard lock(mutex_);
            // A request in flight keeps its own shared copy of the old client.
            state_ = Snapshot{std::move(client), model, max_tokens, temperature, allowance, stream};
        }
        logging::info(QStringLiteral("AI Engine initialized with model: ") + model);
        return true;
    } catch (const std::exception& e) {
        logging::error(QStringLiteral("Error initializing AI Engine: ") +
                       QString::fromUtf8(e.what()));
        return false;
    }
}

bool AIEngine::reinitialize() { return initialize(); }

std::optional<QString> AIEngine::generate_completion(const QString& prompt, int max_tokens,
                                                     double temperature) {
    return complete(prompt, max_tokens, temperature).text;
}

AIEngine::Completion AIEngine::complete(const QString& prompt, int max_tokens, double temperature,
                                        const CancelToken& cancel) {
    Completion result;
    const Snapshot state = snapshot();
    if (!state.client) {
        result.error = QStringLiteral("OpenAI client belum diinisialisasi");
        logging::error(result.error);
        return result;
    }
    ChatRequest request;
    // Set before the try block because the handler for ChatError needs the model's name for its
    // messages.
    request.model = state.model.value_or(QString::fromLatin1(setting::model.fallback));
    try {
        request.messages.push_back({QStringLiteral("user"), prompt});
        request.max_tokens = max_tokens;
        request.temperature = temperature;
        request.reasoning_allowance = state.reasoning_allowance;
        request.stream = state.stream;
        ChatReply reply = state.client->complete(request, cancel);
        // Recorded before the reply is judged, so a request that spent its whole budget on
        // reasoning is recorded too.
        book_usage::record(request, reply);
        // Such a reply counts as a failure. The notice also serves as error and cause, and text
        // stays null.
        if (service_notice::spent_on_reasoning(reply)) {
            // Nothing to show and nothing to store: say where the budget went.
            result.notice = service_notice::reasoning_spent(reply);
            result.error = result.notice;
            result.cause = result.notice;
            result.finish_reason = std::move(reply.finish_reason);
            logging::error(QStringLiteral("Error generate completion: ") + result.error);
            return result;
        }
        // A reply cut at the token limit is still a success here; callers detect it by
        // finish_reason.
        result.text = std::move(reply.content);
        result.finish_reason = std::move(reply.finish_reason);
    } catch (const ChatError& e) {
        result.error = e.text();
        result.cause = service_notice::failure_cause(e, request.model);
        // Among the request errors caught here only a missing model sets a notice. A run over many
        // chapters ends on a notice, while other errors let it go on to the next chapter.
        if (e.model_not_found()) result.notice = service_notice::model_missing(request.model);
        logging::error(QStringLiteral("Error generate completion: ") + result.error);
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
        result.cause = service_notice::failure_cause(result.error);
        logging::error(QStringLiteral("Error generate completion: ") + result.error);
    }
    return result;
}

std::shared_ptr<const WaitClock> AIEngine::clock() const {
    std::lock_guard lock(mutex_);
    return clock_;
}

void AIEngine::set_clock(std::shared_ptr<const WaitClock> clock) {
    {
        std::lock_guard lock(mutex_);
        // A null clock brings back the default one, so clock_ is never null.
        clock_ = clock ? std::move(clock) : std::make_shared<const WaitClock>();
    }
    // Outside the locked block because has_client and initialize lock the mutex again. Without a
    // client nothing needs rebuilding; the next initialize picks up the new clock.
    if (has_client()) initialize();
}

void AIEngine::abort_requests() { abort_flag_->store(true); }

bool AIEngine::abort_requested() const { return abort_flag_->load(); }

// Reads address and key straight from the settings instead of the snapshot, so it works before any
// client exists and sees changed settings without a re-initialisation.
model_list::Result AIEngine::list_models(const CancelToken& cancel) const {
    model_list::Options options;
    options.abort_flag = abort_flag_;
    return model_list::fetch(settings_.api_base_url(), settings_.api_key(), cancel, options);
}

// Each of these getters takes its own snapshot. Values that must belong together should come from
// one snapshot() call, since a re-initialisation can fall between two getters.
std::optional<QString> AIEngine::model() const { return snapshot().model; }

std::optional<int> AIEngine::max_tokens() const { return snapshot().max_tokens; }

std::optional<double> AIEngine::temperature() const { return snapshot().temperature; }

bool AIEngine::has_client() const { return snapshot().client != nullptr; }

// Returns a copy, whose shared pointer keeps the client alive for the caller even after state_ has
// been replaced.
AIEngine::Snapshot AIEngine::snapshot() const {
    std::lock_guard lock(mutex_);
    return state_;
}
