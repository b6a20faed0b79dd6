#pragma once

#include <QString>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "platform/json_io.h"

// How a chat request to one (service address, model) is written. The default is the classic
// form every caller builds; a field changes only when the service itself refused that form (an
// HTTP 400 naming the parameter) or reported hidden reasoning tokens, never because of a model's
// name.
struct RequestShape {
    // The budget goes out as max_completion_tokens instead of max_tokens.
    bool max_completion_tokens = false;
    // No temperature is sent: the model takes only its own default.
    bool omit_temperature = false;
    // The model spends hidden reasoning tokens inside the budget: the caller's reasoning
    // allowance is added to it.
    bool reasoning = false;
    // The service refused "stream": true for this model; requests go out whole.
    bool refuses_stream = false;
    // The service refused only "stream_options" (a member it does not know): streamed requests
    // go out without it.
    bool omit_stream_options = false;

    // Whether the caller's reasoning allowance goes on top of the request's own budget: for a
    // model that reported reasoning tokens or takes max_completion_tokens (which counts them).
    bool adds_reasoning_allowance() const { return reasoning || max_completion_tokens; }
    bool is_default() const {
        return !max_completion_tokens && !omit_temperature && !reasoning && !refuses_stream &&
               !omit_stream_options;
    }
    bool operator==(const RequestShape&) const = default;
};

// The shapes learned so far, by service address and model. Thread-safe: every client of the
// process shares one book, so what one request learned holds for the next at once. A book with a
// saver hands its whole content to it after each change (to keep it across starts).
class RequestShapeBook {
  public:
    using Saver = std::function<void(const Json& content)>;

    RequestShapeBook() = default;
    RequestShapeBook(const RequestShapeBook&) = delete;
    RequestShapeBook& operator=(const RequestShapeBook&) = delete;

    // The shape to send; the default when nothing was learned.
    RequestShape shape(const QString& base_url, const QString& model) const;
    // Applies `change` to the shape known (under the book's lock, so two requests learning at once
    // lose nothing); a change goes to the saver. The address is taken without its final slashes.
    void learn(const QString& base_url, const QString& model,
               const std::function<void(RequestShape&)>& change);

    // {"<address>": {"<model>": {...}}}, holding only what differs from the default; an empty
    // object when nothing was learned.
    Json to_json() const;
    // Replaces the content with what `content` holds; entries of the wrong form (a hand-edited
    // file) are left out. Does not call the saver.
    void load(const Json& content);
    void set_saver(Saver saver);

  private:
    using Key = std::pair<QString, QString>;
    static QString address_key(const QString& base_url);
    Json content_locked() const;  // with mutex_ held

    mutable std::mutex mutex_;
    std::map<Key, RequestShape> shapes_;
    // Held while the content is taken and handed to the saver, so saves arrive in change order.
    std::mutex save_mutex_;
    Saver saver_;
};
