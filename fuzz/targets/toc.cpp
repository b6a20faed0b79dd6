// The table-of-contents parser.
// Holds: at most one entry per line of the reply, each a record of a chapter number that fits 64
// bits and a trimmed one-line title, in reply order; the label the window shows for an entry reads
// back to the same number; the entries feed the chapter prompt and the book text's header.

#include "fuzz_support.h"
#include "modules/generation/ai_parsers.h"
#include "platform/text_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString reply = fuzz::text(data, size);
    const Json entries = ai_parsers::parse_table_of_contents(reply);
    FUZZ_CHECK(entries.is_array(), "not a list");
    FUZZ_CHECK(entries.size() <= size_t(reply.count(QLatin1Char('\n')) + 1),
               "more entries than lines");
    for (const Json& entry : entries) {
        FUZZ_CHECK(entry.is_object() && entry.size() == 2, "not a chapter entry");
        const Json& number = entry["chapter_number"];
        FUZZ_CHECK(number.is_number_integer(), "the number is not an integer");
        FUZZ_CHECK(!number.is_number_unsigned() ||
                       number.get<quint64>() <= quint64(std::numeric_limits<qint64>::max()),
                   "the number does not fit 64 bits");
        const qint64 n = number.get<qint64>();
        FUZZ_CHECK(entry["chapter_title"].is_string(), "the title is not a text");
        const QString title = json_io::qstr(entry["chapter_title"].get_ref<const std::string&>());
        FUZZ_CHECK(title == title.trimmed() && !title.contains(QLatin1Char('\n')),
                   "an untrimmed or multi-line title");
        FUZZ_CHECK(text::chapter_number_from_label(text::chapter_label(n, title)) == n,
                   "the label does not read back to the number");
        const QString prompt = ai_parsers::chapter_prompt(
            QString::number(n), title, QStringLiteral("professional"), 2000, true, true);
        FUZZ_CHECK(prompt.contains(QStringLiteral("BAB ") + QString::number(n) +
                                   QStringLiteral(": ") + title),
                   "chapter prompt");
    }
    return 0;
}
