// The chat reply reader: the body of a successful answer, as a broken peer or proxy may send it.
// Holds: the reader either gives a reply or throws ChatError with a short message, never anything
// else; the text it gives is whole UTF-16 (unpaired surrogates already replaced); sent back in the
// service's own shape, that text reads back unchanged.

#include "fuzz_support.h"
#include "platform/chat_client.h"
#include "platform/json_io.h"

namespace {

std::string reply_body(const QString& content) {
    Json message = Json::object();
    message["role"] = "assistant";
    message["content"] = json_io::sstr(content);
    Json choice = Json::object();
    choice["index"] = 0;
    choice["message"] = std::move(message);
    choice["finish_reason"] = "stop";
    Json body = Json::object();
    body["object"] = "chat.completion";
    body["choices"] = Json::array({std::move(choice)});
    return body.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::optional<ChatReply> reply;
    try {
        reply = parse_chat_reply(body);
    } catch (const ChatError& e) {
        const QString message = e.text();
        FUZZ_CHECK(!message.isEmpty(), "an empty error message");
        // A snippet of the body at most: an HTML page must not flood the log.
        FUZZ_CHECK(message.size() < 4000, "an error message of " + std::to_string(message.size()));
        return 0;
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, std::string("threw something other than ChatError: ") + e.what());
    }
    if (!reply->content) return 0;
    FUZZ_CHECK(QStringView(*reply->content).isValidUtf16(),
               "the reply text holds a lone surrogate");
    const ChatReply again = parse_chat_reply(reply_body(*reply->content));
    FUZZ_CHECK(again.content == reply->content, "the reply text does not pass through whole");
    return 0;
}
