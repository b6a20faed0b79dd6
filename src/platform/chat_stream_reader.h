#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/chat_client.h"
#include "platform/reasoning_text.h"

// How a streamed reply ended.
enum class ChatStreamStatus {
    Complete,      // "data: [DONE]" came, or the body ended after a finish_reason
    Incomplete,    // the body ended without either: the text so far is a cut reply
    PlainReply,    // the service answered with one JSON reply instead; read as a non-streamed one
    NotAStream,    // neither an event stream nor a chat reply: an HTML page, garbage
    ServiceError,  // the service sent an error object instead of (or in the middle of) the reply
    TooLarge,      // the body passed the size cap; reading stopped there
};

struct ChatStreamResult {
    ChatStreamStatus status = ChatStreamStatus::Incomplete;
    // What arrived, whatever the status: the text, finish_reason and usage, as the non-streamed
    // reply of the same completion gives them. No text at all (not even an empty one) is nullopt.
    ChatReply reply;
    // What went wrong, for NotAStream, ServiceError and TooLarge; empty otherwise.
    QString error;
    // ServiceError: the error's own JSON, for its members (code, message) and the wait it asks.
    std::string error_body;
    // Events that carried no readable chunk (invalid JSON, a chunk of the wrong shape): skipped,
    // the stream goes on.
    int skipped_events = 0;

    bool complete() const {
        return status == ChatStreamStatus::Complete || status == ChatStreamStatus::PlainReply;
    }
};

// Reads the body of a streamed chat completion (server-sent events of chat.completion.chunk
// objects) as it arrives, in pieces split at any byte. Each piece of text is handed to the sink as
// soon as its event is whole; finish() gives the reply. Per piece it does a line scan and, per
// event, one small JSON parse: cheap next to the network. Not thread-safe: one transfer feeds it.
//
// The model's reasoning never reaches the sink: reasoning deltas are skipped and think blocks are
// filtered out of the text as it arrives (reasoning_text::StreamFilter); the reply's content is
// the text without them.
class ChatStreamReader {
  public:
    using TextSink = std::function<void(const QString& piece)>;
    // As large as a non-streamed reply may be.
    static constexpr size_t kDefaultMaxBytes = 64u * 1024u * 1024u;

    // What the sink handed on so far was reasoning after all (a </think> without its opening
    // tag); and the stream entering or leaving the model's reasoning.
    struct Events {
        std::function<void()> withdrawn;
        std::function<void(bool thinking)> thinking;
    };

    explicit ChatStreamReader(TextSink on_text = {}, size_t max_bytes = kDefaultMaxBytes,
                              Events events = {});

    // The next bytes of the body. False once the reader takes no more ("[DONE]", an error event,
    // the size cap, a body that is not a stream): the caller may end the transfer.
    bool feed(std::string_view bytes);
    // The body has ended, whole or not: reads what is still pending (a last line without its line
    // break counts) and gives the result. Later calls give the same result.
    ChatStreamResult finish();

    // The text received so far, as the service sent it (reasoning included).
    const QString& text() const { return content_; }

  private:
    enum class Mode { Sniffing, Events, Json, Garbage };

    void take(std::string_view bytes);
    void sniff(bool at_end);
    void read_lines(std::string_view bytes);
    void read_line(std::string_view line);
    void dispatch();
    void read_event(std::string_view data);
    void read_chunk(const Json& chunk);
    void append_text(const std::string& piece);
    void hand_on(const reasoning_text::StreamFilter::Out& out);
    void set_thinking(bool thinking);
    void fail_with_service_error(std::string_view data);
    void finish_plain_reply();

    TextSink sink_;
    size_t max_bytes_;
    size_t taken_ = 0;
    Mode mode_ = Mode::Sniffing;
    // Sniffing: the bytes so far; Json: the whole body; Garbage: its first bytes, for the error.
    std::string head_;
    size_t sniff_line_from_ = 0;  // Sniffing: the blank start already scanned
    size_t sniff_json_from_ = 0;
    std::string line_;      // a line still waiting for its line break
    bool skip_lf_ = false;  // the last line ended in CR: a LF right after it belongs to it
    std::string data_;      // the event's data lines, each followed by LF
    std::string event_type_;
    bool stopped_ = false;  // [DONE], an error event or the cap: the rest is not read
    bool done_ = false;
    bool finished_ = false;
    bool has_content_ = false;
    QString content_;
    ChatStreamResult result_;
    Events events_;
    reasoning_text::StreamFilter filter_;
    bool thinking_ = false;
};
