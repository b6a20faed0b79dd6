#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/chat_client.h"

// What an answer asks of the chat client beside its text: how long to wait before the next try,
// which request member it refused, and whether a reply that came whole is a failure all the
// same. Shared by the client's transport; not for other callers.

// The wait the service asks for, the first form present: retry-after-ms, Retry-After in seconds
// or as an HTTP date, the x-ratelimit-reset-requests and -tokens durations ("6m0s", "7.66s",
// "76ms"), then the reset an error body names (OpenRouter). Header names lower-cased.
std::optional<double> asked_wait_seconds(const std::map<std::string, std::string>& headers,
                                         const ChatError::Detail& detail);

// Whether the refusal names `param`: a 400 naming it as not supported (or this value of it), or a
// 422 (or a 400 without param) naming it as a member the service does not take.
bool refuses(const ChatError& e, const char* param);

// A reply that came whole but says the service did not write it: the content filter refused (its
// text is no chapter, not even a cut one), or the server ended it with an error (the text so far
// is kept on `seen` as a cut reply, as for a broken stream). Throws ChatError for those.
void check_finish(const ChatReply& reply, RequestSignals* seen);
