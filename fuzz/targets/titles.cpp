// The title parser. The first byte picks the count asked for (-2 to 13), the rest is the reply.
// Holds: never more titles than asked; each is one trimmed, non-empty line of the reply that is
// not a "#" heading; the prompt carries the idea unchanged whatever braces it holds.

#include "fuzz_support.h"
#include "modules/generation/ai_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int asked = int(data[0] % 16) - 2;
    const QString reply = fuzz::text(data + 1, size - 1);
    const QStringList titles = ai_parsers::parse_titles(reply, asked);
    FUZZ_CHECK(titles.size() <= std::max(asked, 0), "more titles than asked");
    for (const QString& title : titles) {
        FUZZ_CHECK(!title.isEmpty(), "an empty title");
        FUZZ_CHECK(title == title.trimmed(), "an untrimmed title");
        FUZZ_CHECK(!title.contains(QLatin1Char('\n')), "a title of several lines");
        FUZZ_CHECK(!title.startsWith(QLatin1Char('#')), "a heading taken as a title");
        FUZZ_CHECK(reply.contains(title), "a title that is not in the reply");
    }
    FUZZ_CHECK(ai_parsers::titles_prompt(reply, asked).contains(reply), "the idea was changed");
    return 0;
}
