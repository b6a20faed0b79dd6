/*
 * Fills palette colours into a style sheet in one left-to-right pass: text is copied to a new
 * string, and an @ followed by a name from the table is replaced by that name's hex value.
 */
#include "ui/colours.h"

#include <array>
#include <utility>

namespace colours {

namespace {

// A name that begins with another must stand before it: with green first, @green_dark would come
// out as #27ae60_dark.
const std::array<std::pair<const char*, const char*>, 17> kPalette = {{
    {"ink", ink},
    {"green_dark", green_dark},
    {"green", green},
    {"blue_dark", blue_dark},
    {"blue", blue},
    {"orange_dark", orange_dark},
    {"orange", orange},
    {"purple_dark", purple_dark},
    {"purple", purple},
    {"red_dark", red_dark},
    {"red", red},
    {"amber", amber},
    {"grey", grey},
    {"silver", silver},
    {"cloud", cloud},
    {"handle", handle},
    {"paper", paper},
}};

}  // namespace

QString themed(QStringView sheet) {
    QString out;
    out.reserve(sheet.size());
    qsizetype i = 0;
    while (i < sheet.size()) {
        const QChar c = sheet.at(i);
        if (c == QLatin1Char('@')) {
            // Longest name first ("green_dark" before "green"): the table lists them that way.
            bool matched = false;
            for (const auto& [name, value] : kPalette) {
                const QLatin1StringView token(name);
                // After an @ at the very end the rest is empty, so no name matches.
                if (sheet.sliced(i + 1).startsWith(token)) {
                    out += QLatin1StringView(value);
                    i += 1 + token.size();
                    matched = true;
                    break;
                }
            }
            if (matched) continue;
        }
        // An @ that starts no known name is kept as written.
        out += c;
        ++i;
    }
    return out;
}

}  // namespace colours
