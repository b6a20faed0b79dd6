#pragma once

#include <QString>
#include <string>
#include <string_view>

// Shared by the chat client's transport and its wire form; not for other callers.

// The first n code points of a UTF-8 text, with a note when it was cut (error bodies go into the
// log and into boxes: an HTML error page must not flood them).
QString bounded_text(std::string_view bytes, qsizetype max_code_points);
