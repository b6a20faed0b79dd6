// The niche parser. Input: the title, a record separator (0x1e), the reply.
// Holds: the record has the four fields in order and of their types; at most three sub-niches;
// the niche, sub-niches and keywords trimmed; the niche and each keyword one line, no keyword
// empty; the audience never empty; the record survives the working file's JSON form and the log's.

#include "fuzz_support.h"
#include "modules/generation/ai_parsers.h"

namespace {

void check_text(const Json& value, const char* what) {
    FUZZ_CHECK(value.is_string(), std::string(what) + " is not a text");
    const QString text = json_io::qstr(value.get_ref<const std::string&>());
    FUZZ_CHECK(text == text.trimmed(), std::string(what) + " is not trimmed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList parts = fuzz::fields(data, size);
    const QString title = parts.size() > 1 ? parts.first() : QStringLiteral("Judul");
    const QString reply = parts.size() > 1 ? parts.mid(1).join(QChar(0x1e)) : parts.first();
    const Json record = ai_parsers::parse_niche(reply, title);

    FUZZ_CHECK(record.is_object() && record.size() == 4, "not a record of four fields");
    auto it = record.begin();
    for (const char* key : {"niche", "sub_niches", "target_audience", "seo_keywords"}) {
        FUZZ_CHECK(it.key() == key, std::string("field order: ") + it.key());
        ++it;
    }
    check_text(record["niche"], "niche");
    FUZZ_CHECK(
        !json_io::qstr(record["niche"].get_ref<const std::string&>()).contains(QLatin1Char('\n')),
        "a niche of several lines");
    // Not necessarily trimmed: the fallback audience ends with the title as it was given.
    FUZZ_CHECK(record["target_audience"].is_string() &&
                   !record["target_audience"].get_ref<const std::string&>().empty(),
               "no audience");
    const Json& subs = record["sub_niches"];
    FUZZ_CHECK(subs.is_array() && !subs.empty() && subs.size() <= 3, "sub-niche count");
    for (const Json& sub : subs) check_text(sub, "sub-niche");
    const Json& keywords = record["seo_keywords"];
    FUZZ_CHECK(keywords.is_array() && !keywords.empty(), "no keywords");
    for (const Json& keyword : keywords) {
        check_text(keyword, "keyword");
        const QString k = json_io::qstr(keyword.get_ref<const std::string&>());
        FUZZ_CHECK(!k.isEmpty() && !k.contains(QLatin1Char('\n')),
                   "an empty or multi-line keyword");
    }

    const std::optional<Json> back =
        json_io::parse(json_io::dump(record, json_io::Form::WorkingFile), nullptr);
    FUZZ_CHECK(back && *back == record, "the record does not survive the working file");
    FUZZ_CHECK(!ai_parsers::repr(record).isEmpty(), "no log form");
    FUZZ_CHECK(ai_parsers::niche_prompt(title).contains(title), "the title was changed");
    return 0;
}
