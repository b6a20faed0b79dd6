#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/json_io.h"

// Shared by the chat client's transport and its wire form; not for other callers.

// The first n code points of a UTF-8 text, with a note when it was cut (error bodies go into the
// log and into boxes: an HTML error page must not flood them).
QString bounded_text(std::string_view bytes, qsizetype max_code_points);

// Whether a reply's message or a stream's delta carries reasoning text of its own
// (`reasoning_content`, `reasoning`): never text of the reply.
bool carries_reasoning(const Json& message);
