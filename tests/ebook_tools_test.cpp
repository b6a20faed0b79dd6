// The ebook tools against the fake service: the exact request of each tool (prompt bytes, token
// limit, temperature), the language names, the table-of-contents preview, the summary map and
// what the caller learns of a failed, empty or cut-off reply.
#include "modules/content_tools/ebook_tools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "modules/generation/ebook_generator.h"
#include "support/engine_fixture.h"

// googletest finds this by argument-dependent lookup in QString's own namespace, the global one,
// so it must stay outside the unnamed namespace. It makes failed comparisons show the text itself.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Entries = std::vector<SummaryMap::Entry>;

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Starts with the blank line that separates it from the chapter text, so summary_prompt adds no
// break after the content.
const char* const kSummaryTail =
    "\n\nBuatkan ringkasan dalam format berikut:\n"
    "\n"
    "**KEY TAKEAWAYS:**\n"
    "(3-5 poin penting yang dipelajari)\n"
    "\n"
    "**QUICK RECAP:**\n"
    "(Ringkasan 2-3 kalimat tentang isi bab)\n"
    "\n"
    "**ACTION POINTS:**\n"
    "(2-3 action items yang bisa diterapkan pembaca)\n"
    "\n"
    "Format output dalam plain text yang rapi.\n";

QString summary_prompt(const QString& title, const QString& content) {
    return q("\nGenerate ringkasan komprehensif untuk bab berikut:\n\nJUDUL BAB: ") + title +
           q("\n\nKONTEN:\n") + content + q(kSummaryTail);
}

// The head is passed ready-made, with its labels, because the tests vary it: filled-in metadata in
// one, missing metadata with "Untitled" in another.
QString marketing_prompt(const char* head, const char* preview) {
    return q("\nGenerate marketing materials untuk ebook berikut:\n\n") + q(head) +
           q("\n\nDAFTAR ISI (preview):\n") + q(preview) +
           q("\n\n"
             "Buatkan materials berikut:\n"
             "\n"
             "=== PRODUCT DESCRIPTION (250 words) ===\n"
             "[Deskripsi lengkap untuk landing page/Amazon]\n"
             "\n"
             "=== TAGLINE (1 sentence) ===\n"
             "[Tagline yang catchy dan memorable]\n"
             "\n"
             "=== BULLET POINTS (5 points) ===\n"
             "[5 benefit points untuk sales page]\n"
             "\n"
             "=== EMAIL SUBJECT LINES (3 options) ===\n"
             "[3 pilihan subject line untuk email marketing]\n"
             "\n"
             "=== SOCIAL MEDIA POST ===\n"
             "[Post untuk Facebook/Instagram/LinkedIn - max 150 words]\n"
             "\n"
             "=== TWITTER/X POST ===\n"
             "[Tweet-length post - max 280 characters]\n"
             "\n"
             "Format dengan jelas setiap section.\n");
}

// The language appears twice in different forms: language_name in the opening sentence, as in
// "Inggris", and upper in the closing line, as in "ENGLISH". They are separate parameters because
// neither can be derived from the other.
QString translation_prompt(const char* language_name, const QString& title, const QString& content,
                           const char* upper) {
    return q("\nTranslate konten bab berikut ke bahasa ") + q(language_name) +
           q(".\n"
             "\n"
             "IMPORTANT INSTRUCTIONS:\n"
             "1. Maintain formatting (paragraphs, line breaks)\n"
             "2. Keep professional tone\n"
             "3. Adapt idioms and expressions appropriately\n"
             "4. Preserve technical terms where appropriate\n"
             "5. Natural translation, not word-by-word\n"
             "\n"
             "CHAPTER TITLE: ") +
           title + q("\n\nCONTENT TO TRANSLATE:\n") + content + q("\n\nTRANSLATED VERSION IN ") +
           q(upper) + q(":\n");
}

// Takes its head with English labels, "TITLE:" where the marketing prompt has "JUDUL:", so one
// head cannot serve both prompts.
QString introduction_prompt(const char* head, const char* preview) {
    return q("\nWrite an engaging INTRODUCTION/FOREWORD for an ebook with the following "
             "details:\n\n") +
           q(head) + q("\n\nCHAPTER PREVIEW:\n") + q(preview) +
           q("\n\n"
             "Write a compelling introduction (400-600 words) that:\n"
             "1. Hooks the reader with a relatable opening\n"
             "2. Explains WHO this book is for\n"
             "3. Explains WHAT they will learn\n"
             "4. Explains WHY this matters\n"
             "5. Sets expectations for the journey ahead\n"
             "6. Ends with encouragement to start reading\n"
             "\n"
             "Tone: Warm, engaging, and motivational.\n");
}

// The title is the sole value in this prompt; niche, audience and table of contents play no part
// in it.
QString conclusion_prompt(const char* title) {
    return q("\nWrite a powerful CONCLUSION for the ebook titled: \"") + q(title) +
           q("\"\n"
             "\n"
             "Write a compelling conclusion (300-500 words) that:\n"
             "1. Recaps the journey (without listing every chapter)\n"
             "2. Reinforces key transformations/learnings\n"
             "3. Celebrates reader's commitment to learning\n"
             "4. Provides next steps or call-to-action\n"
             "5. Ends with inspiring final thought\n"
             "\n"
             "Tone: Motivational, conclusive, and forward-looking.\n");
}

// Tests queue replies on fake, run a tool over engine and compare the request that arrived.
// Expected prompts come from the free functions above, which share their names with static members
// of EbookTools; inside the tests the qualified name is the code under test and the bare one the
// expectation.
class EbookToolsTest : public EngineTest {
  protected:
    void SetUp() override { start(Json{{"model", "gpt-uji"}}); }

    // Counts from the last clear_requests(), in the order the requests arrived, so body(2) is the
    // third chapter asked for and not chapter 2.
    Json body(size_t i) const { return Json::parse(fake.requests().at(i).body); }
    // Covers the complete body, so an added member or a second message fails the comparison as
    // surely as a wrong prompt does.
    static Json expected(const QString& prompt, int max_tokens, double temperature) {
        return Json{{"model", "gpt-uji"},
                    {"messages", {{{"role", "user"}, {"content", prompt.toStdString()}}}},
                    {"max_tokens", max_tokens},
                    {"temperature", temperature}};
    }
    // A project with the given metadata, table of contents and chapter texts.
    static EbookProject project(const Json& metadata, const Json& toc,
                                const Json& chapters = Json::object()) {
        EbookProject p;
        p.metadata = metadata;
        p.table_of_contents = toc;
        // Chapter texts are keyed by the chapter number as a string, "1" for chapter 1, while the
        // table of contents holds the number as an integer. A lookup has to convert between the
        // two.
        p.chapters_content = chapters;
        return p;
    }
    // Numbers run from 1, with titles to match: toc(2) gives chapters 1 and 2, "Judul 1" and
    // "Judul 2".
    static Json toc(int count) {
        Json entries = Json::array();
        for (int i = 1; i <= count; ++i) {
            entries.push_back(
                Json{{"chapter_number", i}, {"chapter_title", "Judul " + std::to_string(i)}});
        }
        return entries;
    }

    EbookTools tools() { return EbookTools(*engine); }
};

// Each tool sends its own prompt, filled in one pass (braces in the values stay as they are), with
// its token limit and temperature, and gives the reply back exactly as it came.
TEST_F(EbookToolsTest, EachToolSendsItsPromptAndReturnsTheReplyAsItCame) {
    const Json meta{
        {"title", "Kebun {niche}"}, {"niche", "Berkebun"}, {"target_audience", "Pemula {title}"}};
    // Eight chapters, more than the preview takes, so that the cut after the fifth is tested as
    // well.
    const EbookProject p = project(meta, toc(8));
    const QString title = q("Tanah {content} 🌱");
    const QString content = q("  Isi {title} bab\n\nbaris dua 日本 \n");
    const char* const head =
        "JUDUL: Kebun {niche}\nNICHE: Berkebun\nTARGET AUDIENCE: Pemula {title}";
    const char* const preview =
        "- Judul 1\n- Judul 2\n- Judul 3\n- Judul 4\n- Judul 5";  // five of eight
    struct Case {
        const char* name;
        // Wraps each tool behind one signature so the loop can treat them alike. The lambdas
        // capture p, title and content by reference, which works because these outlive the table.
        std::function<std::optional<QString>(EbookTools&)> call;
        QString prompt;
        int max_tokens;
        double temperature;
    };
    // The translation row names no target language and expects "Inggris" and "ENGLISH", which
    // fixes English as the default.
    const Case cases[] = {
        {"summary", [&](EbookTools& t) { return t.generate_chapter_summary(content, title); },
         summary_prompt(title, content), 800, 0.5},
        {"marketing", [&](EbookTools& t) { return t.generate_marketing_copy(p); },
         marketing_prompt(head, preview), 2000, 0.7},
        {"translation", [&](EbookTools& t) { return t.translate_chapter(content, title); },
         translation_prompt("Inggris", title, content, "ENGLISH"), 3500, 0.3},
        {"introduction", [&](EbookTools& t) { return t.generate_introduction(p); },
         introduction_prompt("TITLE: Kebun {niche}\nNICHE: Berkebun\nTARGET AUDIENCE: Pemula "
                             "{title}",
                             preview),
         1500, 0.7},
        {"conclusion", [&](EbookTools& t) { return t.generate_conclusion(p); },
         conclusion_prompt("Kebun {niche}"), 1200, 0.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.clear_requests();
        // Line breaks and spaces at both ends and a placeholder in the middle: trimming the reply,
        // or filling it like a prompt, would change it.
        fake.reply_text(q("\n  Hasil {title} apa adanya  \n"));
        EbookTools t = tools();
        // The tools return an optional. One without a value never equals a text, so this also
        // checks that there was a result.
        EXPECT_EQ(c.call(t), q("\n  Hasil {title} apa adanya  \n"));
        ASSERT_EQ(fake.request_count(), 1u);
        EXPECT_EQ(body(0), expected(c.prompt, c.max_tokens, c.temperature));
    }
    // The log is not cleared in the loop, so this covers the five calls together. Single tools log
    // nothing; the run over all chapters does.
    EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(EbookToolsTest, TranslationNamesTheLanguageAndUpperCasesItByUnicode) {
    struct Case {
        const char* target;
        const char* in_prompt;
        const char* upper;
    };
    const Case cases[] = {
        {"English", "Inggris", "ENGLISH"},    {"Spanish", "Spanyol", "SPANISH"},
        {"French", "Perancis", "FRENCH"},     {"German", "Jerman", "GERMAN"},
        {"Japanese", "Jepang", "JAPANESE"},   {"Chinese", "Mandarin", "CHINESE"},
        {"Arabic", "Arab", "ARABIC"},         {"Korean", "Korean", "KOREAN"},
        {"japanese", "japanese", "JAPANESE"},  // matched exactly: lower case is another name
        {"Straße", "Straße", "STRASSE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        fake.clear_requests();
        tools().translate_chapter(q("isi"), q("Bab"), q(c.target));
        // Compares the prompt alone, since the language changes nothing else; the limit and
        // temperature are checked in the test of each tool.
        EXPECT_EQ(body(0)["messages"][0]["content"],
                  translation_prompt(c.in_prompt, q("Bab"), q("isi"), c.upper).toStdString());
    }
}

// Absent metadata: "Untitled" only in the marketing prompt, empty elsewhere; an empty title stays
// empty. An entry without a title previews as "- ".
TEST_F(EbookToolsTest, MissingMetadataAndTitles) {
    const Json two = Json::parse(R"([{"chapter_number": 1, "chapter_title": "Awal"},
                                     {"chapter_number": 2}])");
    const EbookProject bare = project(Json::object(), two);
    // The prompt builders are static and take just the project, so these checks need no reply and
    // send no request.
    EXPECT_EQ(EbookTools::marketing_prompt(bare),
              marketing_prompt("JUDUL: Untitled\nNICHE: \nTARGET AUDIENCE: ", "- Awal\n- "));
    EXPECT_EQ(EbookTools::introduction_prompt(bare),
              introduction_prompt("TITLE: \nNICHE: \nTARGET AUDIENCE: ", "- Awal\n- "));
    EXPECT_EQ(EbookTools::conclusion_prompt(bare), conclusion_prompt(""));
    const EbookProject empty_title = project(Json{{"title", ""}}, Json::array());
    EXPECT_TRUE(EbookTools::marketing_prompt(empty_title)
                    .contains(q("JUDUL: \nNICHE: \nTARGET AUDIENCE: \n\nDAFTAR ISI (preview):\n\n"
                                "\nBuatkan")));

    // Lines are joined, not terminated: there is no line break after the last title.
    EXPECT_EQ(EbookTools::toc_preview(toc(2)), q("- Judul 1\n- Judul 2"));
    // Qt treats a null and an empty QString as equal, so this and the next check accept either. A
    // table that is an object instead of an array counts as having no entries.
    EXPECT_EQ(EbookTools::toc_preview(Json::array()), QString());
    EXPECT_EQ(EbookTools::toc_preview(Json::object()), QString());
}

// Chapters 1 to 4: 2 has no text, 3's summary fails. Then the map holds 1 and 4 in table order,
// and only the chapters with text were logged and asked for.
TEST_F(EbookToolsTest, AllSummariesWalkTheTableAndLeaveFailuresOut) {
    const EbookProject p =
        project(Json::object(), Json::parse(R"([{"chapter_number": 4, "chapter_title": "Empat"},
            {"chapter_number": 1, "chapter_title": "Satu"},
            {"chapter_number": 2, "chapter_title": "Dua"},
            {"chapter_number": 3, "chapter_title": "Tiga"}])"),
                Json{{"1", "Teks satu."}, {"3", "Teks tiga."}, {"4", "Teks empat."}});
    // Replies are used up in the order of the requests, and these follow the table: the first goes
    // to chapter 4, the second to 1, and the null one to 3.
    fake.reply_text(q("Ringkasan empat"));
    fake.reply_text(q("Ringkasan satu"));
    fake.reply_null_content();
    SummariesRun run;
    std::vector<std::pair<int, int>> steps;
    // Called once before the first chapter and once after each. The total is 3, not 4, because
    // chapter 2 has no text, and the failed chapter still counts as a step, so the last call is
    // (3, 3).
    run.progress = [&](int done, int total) { steps.emplace_back(done, total); };
    const SummaryMap map = tools().generate_all_summaries(p, &run);
    // The order is that of the table, 4 before 1; sorting the map by number would fail here.
    EXPECT_EQ(map.entries(), (Entries{{4, q("Ringkasan empat")}, {1, q("Ringkasan satu")}}));
    ASSERT_EQ(fake.request_count(), 3u);
    EXPECT_EQ(body(2), expected(summary_prompt(q("Tiga"), q("Teks tiga.")), 800, 0.5));
    EXPECT_THAT(log.lines, ElementsAre("INFO - Generating summary for chapter 4",
                                       "INFO - Generating summary for chapter 1",
                                       "INFO - Generating summary for chapter 3"));
    EXPECT_THAT(steps,
                ElementsAre(std::pair{0, 3}, std::pair{1, 3}, std::pair{2, 3}, std::pair{3, 3}));
    // A chapter that failed does not count as a stop. This flag is for runs ended through the stop
    // token.
    EXPECT_FALSE(run.stopped);
}

// Hand-edited tables: an entry without a usable number is skipped, one without a title is
// summarised with an empty title, white space counts as text, a repeated number keeps its first
// place and takes the later summary.
TEST_F(EbookToolsTest, AllSummariesOfAHandEditedTable) {
    // Traced: 3 is asked for, "5" is skipped because its number is a string although a text exists
    // for it, the entries without a number or of another type are skipped, 7 is asked for, then 3
    // again. Chapter 2 has no text, so it makes no request.
    const EbookProject p = project(Json::object(), Json::parse(R"([
            {"chapter_number": 3, "chapter_title": "Tiga"},
            {"chapter_number": "5", "chapter_title": "Teks"},
            {"chapter_title": "Tanpa nomor"},
            {"chapter_number": 2.0},
            "bukan entri",
            {"chapter_number": 7},
            {"chapter_number": 3, "chapter_title": "Tiga lagi"}])"),
                                   Json{{"3", "Teks tiga."}, {"5", "Lima."}, {"7", "   "}});
    fake.reply_text(q("Pertama"));
    fake.reply_text(q("Tujuh"));
    // Answers the second entry numbered 3. It replaces "Pertama" but stays in front of 7, where
    // the number first appeared.
    fake.reply_text(q("Kedua"));
    // Called without a SummariesRun: progress, stopping and the counts are optional.
    const SummaryMap map = tools().generate_all_summaries(p);
    EXPECT_EQ(map.entries(), (Entries{{3, q("Kedua")}, {7, q("Tujuh")}}));
    ASSERT_EQ(fake.request_count(), 3u);
    // The second request is chapter 7. Its three spaces are sent as they are, under a title that
    // is empty because the entry has none.
    EXPECT_EQ(body(1)["messages"][0]["content"], summary_prompt(QString(), q("   ")).toStdString());

    // No text anywhere: no call, an empty map.
    fake.clear_requests();
    EXPECT_TRUE(
        tools().generate_all_summaries(project(Json::object(), toc(3), Json{{"1", ""}})).empty());
    EXPECT_EQ(fake.request_count(), 0u);
}

// The stop flag ends the run after the chapter in hand; what was made stays.
TEST_F(EbookToolsTest, AStoppedRunKeepsTheSummariesMade) {
    const EbookProject p =
        project(Json::object(), toc(3), Json{{"1", "a"}, {"2", "b"}, {"3", "c"}});
    // Answers any number of requests, so a second chapter would succeed if it were asked for. The
    // single request counted below is therefore due to the stop.
    fake.set_default_text(q("Ringkasan"));
    SummariesRun run;
    // The token has to exist before the run starts, since the progress callback below writes
    // through it.
    run.stop = make_cancel_token();
    // The opening call, with done at 0, leaves the flag alone; setting it at 1 falls between the
    // first and the second chapter. The callback works on run itself, the object passed to the
    // call.
    run.progress = [&](int done, int) {
        if (done == 1) run.stop->store(true);
    };
    const SummaryMap map = tools().generate_all_summaries(p, &run);
    EXPECT_EQ(map.entries(), (Entries{{1, q("Ringkasan")}}));
    EXPECT_EQ(fake.request_count(), 1u);
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.done, 1);
    // The total still counts the chapters that were planned, so done against total shows how far
    // the stopped run got.
    EXPECT_EQ(run.total, 3);
}

// The documented results stay (the reply as it came, or null); the outcome says whether it is
// usable text and whether it was cut at the token limit.
TEST_F(EbookToolsTest, OutcomesTellFailuresAndCutOffRepliesApart) {
    struct Case {
        const char* name;
        std::function<void(FakeService&)> script;
        // Two different results: std::nullopt when no text came back at all, and an optional
        // holding an empty string when the service sent an empty one. Neither is usable, but
        // callers can tell them apart.
        std::optional<QString> returned;
        bool usable;
        bool cut_off;
        const char* error_part;
    };
    const Case cases[] = {
        {"text", [](FakeService& f) { f.reply_text(q("Ringkas")); }, q("Ringkas"), true, false, ""},
        {"null content", [](FakeService& f) { f.reply_null_content(); }, std::nullopt, false, false,
         "tidak mengembalikan teks"},
        {"empty", [](FakeService& f) { f.reply_text(QString()); }, QString(), false, false,
         "tidak mengembalikan teks"},
        {"white space", [](FakeService& f) { f.reply_text(q(" \n\t\u3000")); }, q(" \n\t\u3000"),
         false, false, "spasi"},
        {"401", [](FakeService& f) { f.reply_invalid_api_key(); }, std::nullopt, false, false,
         "Incorrect API key provided"},
        {"cut off", [](FakeService& f) { f.reply_cut_off(q("Setengah")); }, q("Setengah"), true,
         true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.script(fake);
        // New for each case, so an error or a finish reason from the previous reply cannot leak
        // into the next check.
        ToolOutcome outcome;
        EXPECT_EQ(tools().translate_chapter(q("isi"), q("Bab"), q("German"), &outcome), c.returned);
        EXPECT_EQ(outcome.usable, c.usable);
        // Independent of usable: the "cut off" case is true for both, so its text can be kept
        // while the caller is warned that it is incomplete.
        EXPECT_EQ(outcome.cut_off(), c.cut_off);
        EXPECT_TRUE(outcome.error.contains(q(c.error_part))) << outcome.error.toStdString();
    }
    // The summary map counts the summaries that came back cut.
    fake.reply_cut_off(q("Potong"));
    fake.reply_text(q("Utuh"));
    SummariesRun run;
    const auto map = tools().generate_all_summaries(
        project(Json::object(), toc(2), Json{{"1", "a"}, {"2", "b"}}), &run);
    // The cut summary is stored like the complete one. The run reports how many were cut, here one
    // of two, and not which.
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(run.cut_off, 1);
}

}  // namespace
