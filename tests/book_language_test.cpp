// Books in another language than Indonesian: what each request asks for and how the replies are
// read. (Indonesian requests stay byte for byte as the other tests show.)
#include "modules/generation/book_language.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/settings.h"
#include "modules/content_tools/content_enhancer.h"
#include "modules/content_tools/ebook_tools.h"
#include "modules/generation/ai_engine.h"
#include "modules/generation/ai_parsers.h"
#include "modules/generation/chapter_context.h"
#include "modules/generation/chapter_continuation.h"
#include "modules/generation/ebook_generator.h"
#include "support/engine_fixture.h"
#include "support/fake_service.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The string matchers and the raw string literals work on UTF-8 std::string, so prompts are
// converted before they are compared.
std::string s(const QString& q) { return q.toStdString(); }
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

const BookLanguage kEnglish(QStringLiteral("en"));
const BookLanguage kJapanese(QStringLiteral("ja"));

// The shape in which the contents list is stored: the number is an integer, so "chapter 03" has to
// be read as 3 to equal entry(3, ...).
Json entry(int number, const char* title) {
    return Json{{"chapter_number", number}, {"chapter_title", title}};
}

// Tests queue replies on the fake service, call the engine, then read what was sent through body()
// and prompt(). Both count requests from 0 in the order the test sent them, so an extra request
// moves the index of those after it.
class BookLanguageTest : public EngineTest {
  protected:
    // The 2500 set here comes back in the chapter test twice, as the length named in the prompt
    // and as the request's max_tokens.
    void SetUp() override { start(Json{{"model", "model-uji"}, {"max_tokens_per_chapter", 2500}}); }

    nlohmann::json body(size_t i) const { return fake.step_requests().at(i).json; }
    // The last user message of request i.
    std::string prompt(size_t i) const {
        return body(i)["messages"].back()["content"].get<std::string>();
    }
};

// The prompts are compared whole, so the newline at the start and the one at the end of each raw
// string count as well. Any change of wording in the English templates has to be made here too.
TEST_F(BookLanguageTest, EnglishTitlesAndChapterRequestsAreTheEnglishPrompts) {
    // Of the three lines the heading is dropped and two remain as titles. "1. Coffee Shop Wins"
    // keeps its number, and two titles where five were asked for are accepted as they are. The
    // braces in the idea must reach the prompt unchanged, as the expected IDE line in English,
    // "IDEA: a coffee {idea} shop", shows.
    fake.reply_text(q("## Picks\n1. Coffee Shop Wins\nBrew Profits\n"));
    EXPECT_EQ(engine->generate_titles(q("a coffee {idea} shop"), 5, {}, nullptr, kEnglish),
              (QStringList{q("1. Coffee Shop Wins"), q("Brew Profits")}));
    EXPECT_EQ(body(0)["messages"][0]["content"],
              "You are a professional ebook title creator and copywriter.");
    EXPECT_EQ(prompt(0), R"(
Generate 5 engaging, SEO-friendly ebook titles based on the following idea:

IDEA: a coffee {idea} shop

INSTRUCTIONS:
1. Titles must be specific and grab attention
2. Use engaging power words
3. Target a clear pain point or benefit
4. Ideal length: 5-10 words
5. Avoid titles that are too generic

Output format: the list of titles only, without numbering.
)");
    // Titles have a limit of their own: the 2500 from SetUp does not apply to them.
    EXPECT_EQ(body(0)["max_tokens"], 500);

    fake.reply_text(q("Chapter text"));
    // The two true arguments bring in the two "- Add" lines of the expected prompt. The context
    // text goes between those lines and the closing request, with a blank line on either side.
    const auto reply = engine->write_chapter(entry(3, "Roasting"), q("casual"), true, true, {},
                                             nullptr, q("BOOK CONTEXT:\n...\n"), kEnglish);
    EXPECT_EQ(reply.text, q("Chapter text"));
    // This is the second request of the same test, so its index is 1.
    EXPECT_EQ(prompt(1), R"(
Write the complete content for the following chapter:

CHAPTER 3: Roasting

WRITING STYLE: casual

INSTRUCTIONS:
1. Write comprehensive and valuable content
2. Use the structure: intro, body (3-5 sub-points), conclusion
3. Give practical and actionable examples
4. Length: 2500 tokens (about 1500-2000 words)
5. Use paragraphs that are not too long
6. Clean and readable formatting
- Add tables or data where relevant
- Add inspiring quotes where fitting

BOOK CONTEXT:
...

Write the content now:
)");
    EXPECT_EQ(body(1)["max_tokens"], 2500);
}

TEST_F(BookLanguageTest, EnglishContentsListIsRead) {
    // Nine lines give five entries. The word matches in any letter case, after leading spaces and
    // with a space before the colon. The title starts after the first colon, so "Strategy: First
    // Steps" stays whole, and the spaces and carriage return behind it go. A line without digits
    // after the word is skipped, as is one that begins with asterisks. "Chapter 6:" is kept with
    // an empty title.
    fake.reply_text(
        q("Here is the plan:\n"
          "Chapter 1: Basics\n"
          "  CHAPTER 2: Strategy: First Steps  \r\n"
          "chapter 03 : Growth\n"
          "Bab 4: Still read\n"
          "Chapters overview: none\n"
          "Chapter Two: skipped\n"
          "**Chapter 5: emphasis is not a chapter line**\n"
          "Chapter 6:\n"));
    // Six chapters are asked for and five come back without an error. The numbers stay as the
    // model wrote them: 6 follows 4 and nothing is renumbered.
    const Json toc = engine->generate_table_of_contents(q("Coffee"), Json{{"niche", "Food"}}, 6, {},
                                                        nullptr, kEnglish);
    EXPECT_EQ(toc, Json::array({entry(1, "Basics"), entry(2, "Strategy: First Steps"),
                                entry(3, "Growth"), entry(4, "Still read"), entry(6, "")}));
    // The niche object holds no target audience, so that line of the prompt ends in a space after
    // its colon. An editor that strips trailing spaces would break this comparison.
    EXPECT_EQ(prompt(0), R"(
Generate a table of contents for the following ebook:

TITLE: Coffee
NICHE: Food
TARGET AUDIENCE: 

INSTRUCTIONS:
1. Create 6 chapter titles that are logical and progressive
2. Use a structure that flows from basic to advanced
3. Every chapter title must be clear and descriptive
4. Avoid titles that are too generic

Output format:
Chapter 1: [Chapter 1 Title]
Chapter 2: [Chapter 2 Title]
...
)");
    // An Indonesian book reads only its own word.
    EXPECT_EQ(ai_parsers::parse_table_of_contents(q("Chapter 1: Basics\nBab 4: Kept\n")),
              Json::array({entry(4, "Kept")}));
}

// The reply is taken apart by its labels, so the labels the prompt asks for and those the parser
// knows must change together. A text without a label the parser knows becomes the niche itself,
// less its colon, which explains the "MAIN NICHE Health" expected at the end.
TEST_F(BookLanguageTest, EnglishNicheLabelsAreRead) {
    fake.reply_text(
        q("MAIN NICHE: Personal Finance\n\nSUB-NICHES:\n- Budgeting\n- Investing\n- Debt\n\n"
          "TARGET AUDIENCE: Young workers. They save.\n\nSEO KEYWORDS: budget, saving, money\n"));
    const Json niche = engine->analyze_niche(q("Money Made Simple"), {}, nullptr, kEnglish);
    // Each label has its own form of value: the sub-niches lose their dashes, the keywords are
    // split at the commas and trimmed, and the audience keeps both of its sentences in one string.
    EXPECT_EQ(niche, (Json{{"niche", "Personal Finance"},
                           {"sub_niches", {"Budgeting", "Investing", "Debt"}},
                           {"target_audience", "Young workers. They save."},
                           {"seo_keywords", {"budget", "saving", "money"}}}));
    EXPECT_THAT(prompt(0), StartsWith("\nAnalyze the niche and target market for an ebook titled: "
                                      "\"Money Made Simple\"\n"));
    EXPECT_THAT(prompt(0), HasSubstr("\nMAIN NICHE: [write the main niche in 1-2 words"));

    // A reply whose first line is only the label: the label is no niche.
    const Json bare = ai_parsers::parse_niche(q("MAIN NICHE:"), q("T"), kEnglish);
    EXPECT_EQ(bare["niche"], "");
    // An Indonesian book does not know the English label.
    EXPECT_EQ(ai_parsers::parse_niche(q("MAIN NICHE: Health"), q("T"))["niche"],
              "MAIN NICHE Health");
}

// A third language: the Indonesian prompts with one line naming it, before the last paragraph.
TEST_F(BookLanguageTest, OtherLanguagesGetTheIndonesianPromptsWithOneLine) {
    // A list of titles has no labels to protect, so the short form of the language line is enough
    // here. It stands before the last paragraph, with a blank line on each side.
    EXPECT_EQ(s(ai_parsers::titles_prompt(q("Kopi"), 3, kJapanese)), R"(
Generate 3 judul ebook yang menarik dan SEO-friendly berdasarkan ide berikut:

IDE: Kopi

INSTRUKSI:
1. Judul harus spesifik dan menarik perhatian
2. Gunakan power words yang engaging
3. Targetkan pain point atau benefit jelas
4. Panjang ideal: 5-10 kata
5. Hindari judul yang terlalu generic

LANGUAGE: Write your whole answer in Japanese (日本語).

Format output: List judul saja, tanpa numbering.
)");
    // The longer form is for replies that are read by their labels, the contents list and the
    // niche. A model that translated "Bab 1:" along with the rest would leave the parser nothing
    // to find. The blank line at the end belongs to the string, so the matches below also check
    // what directly follows it.
    const std::string keep_labels =
        "LANGUAGE: Write your whole answer in Japanese (日本語), but keep the labels of the output "
        "format exactly as this prompt writes them.\n\n";
    EXPECT_THAT(s(ai_parsers::toc_prompt(q("T"), Json::object(), 5, kJapanese)),
                HasSubstr("4. Hindari judul yang terlalu generic\n\n" + keep_labels +
                          "Format output:\nBab 1: [Judul Bab 1]\n"));
    // The niche prompt has its instructions after the output format, so here the line lands before
    // "INSTRUKSI:".
    EXPECT_THAT(s(ai_parsers::niche_prompt(q("T"), kJapanese)),
                HasSubstr(keep_labels + "INSTRUKSI:"));
    // Both flags are false, so no "- " lines follow "readable" and the language line comes
    // straight after it.
    EXPECT_THAT(s(ai_parsers::chapter_prompt(q("2"), q("T"), q("professional"), 2000, false, false,
                                             kJapanese)),
                HasSubstr("readable\n\nLANGUAGE: Write your whole answer in Japanese (日本語).\n\n"
                          "Tulis konten sekarang:\n"));
    // The continuation instruction gets the line at its very end, after a single newline, and not
    // before a last paragraph.
    EXPECT_EQ(s(ai_parsers::continuation_instruction(q("Teks bab."), kJapanese)),
              s(ai_parsers::continuation_instruction(q("Teks bab."))) +
                  "\nLANGUAGE: Write your whole answer in Japanese (日本語).");

    // Its replies keep the Indonesian labels; a model that writes the English ones is read too.
    EXPECT_EQ(ai_parsers::parse_table_of_contents(q("Bab 1: 始め\nChapter 2: 次\n"), kJapanese),
              Json::array({entry(1, "始め"), entry(2, "次")}));
    EXPECT_EQ(ai_parsers::parse_niche(q("NICHE UTAMA: 健康"), q("T"), kJapanese)["niche"], "健康");
    EXPECT_EQ(ai_parsers::parse_niche(q("MAIN NICHE: 健康"), q("T"), kJapanese)["niche"], "健康");
}

TEST(BookLanguageNames, NamesAndInstructions) {
    // A known tag gives the English name with the language's own name in brackets, or the English
    // name alone, as for Tagalog. With a region the brackets hold the tag instead, as in
    // "Portuguese (pt-BR)". Letter case does not matter, so "ZH" is Chinese, and an unknown tag
    // such as "qqq" is returned as its own name.
    const std::vector<std::pair<const char*, const char*>> names = {
        {"ja", "Japanese (日本語)"},
        {"ms", "Malay (Bahasa Melayu)"},
        {"de", "German (Deutsch)"},
        {"tl", "Tagalog"},
        {"pt-BR", "Portuguese (pt-BR)"},
        {"ZH", "Chinese (中文)"},
        {"qqq", "qqq"},
    };
    for (const auto& [tag, name] : names) EXPECT_EQ(s(BookLanguage(q(tag)).name()), name) << tag;
    // Indonesian and English have complete prompts of their own and need no language line. A
    // region or capital letters must not turn either into a third language.
    for (const char* tag : {"id", "en", "en-GB", "ID"}) {
        EXPECT_EQ(BookLanguage(q(tag)).instruction(true), QString()) << tag;
        // Two paragraphs give an inserted line a place to go, between A and B, so getting the
        // template back unchanged shows that nothing was inserted.
        const QString tmpl = q("\nA\n\nB\n");
        EXPECT_EQ(BookLanguage(q(tag)).with_instruction(tmpl), tmpl) << tag;
    }
    // Calls that leave out the language argument get the Indonesian prompts, as the comparisons in
    // the other tests rely on.
    EXPECT_TRUE(BookLanguage().is_indonesian());
    EXPECT_TRUE(BookLanguage(q("en-US")).is_english());
}

TEST_F(BookLanguageTest, EnglishEnrichPolishAndToolsAskInEnglish) {
    // The enhancer sends through the fixture's engine, so its requests can be read with prompt()
    // and body() too.
    ContentEnhancer enhancer(*engine);
    fake.reply_text(q("Better."));
    // "{title}" in the content has to survive. Filling placeholders a second time over text
    // already inserted could replace it with the chapter title, "Start".
    EXPECT_EQ(enhancer.quick_improve(q("Text {title}"), q("Start"), nullptr, {}, kEnglish),
              q("Better."));
    EXPECT_EQ(prompt(0), R"(
Improve the following content for better readability and grammar.

CHAPTER TITLE: Start

CONTENT:
Text {title}

INSTRUCTIONS:
1. Fix typos and grammar errors
2. Improve sentence structure
3. Simplify complex sentences
4. Remove redundancy
5. Improve flow and transitions
6. DO NOT change the meaning or remove information
7. DO NOT add new content
8. Focus on clarity and readability

IMPROVED RESULT:
)");
    // Polishing does not simply take the chapter limit, which SetUp sets to 2500.
    EXPECT_EQ(body(0)["max_tokens"], 3000);

    // Every enrichment type, each opening and ending in English.
    const std::vector<std::tuple<const char*, const char*, const char*>> types = {
        {"expand", "Expand the following content", "EXPANDED RESULT:\n"},
        {"examples", "Add 3-5 practical, real-world examples", "RESULT WITH EXAMPLES:\n"},
        {"data", "Add relevant data, statistics and facts", "RESULT WITH DATA:\n"},
        {"storytelling", "Add storytelling and narrative", "RESULT WITH STORYTELLING:\n"},
        {"all", "Enhance the following content with ALL", "ENHANCED RESULT (ALL):\n"},
        {"summary", "Expand the following content", "EXPANDED RESULT:\n"},
    };
    // The last row pins the fallback: "summary" gets the same opening and ending as "expand".
    for (const auto& [type, opening, ending] : types) {
        const std::string p =
            s(ContentEnhancer::enhancement_prompt(q(type), q("T"), q("C"), kEnglish));
        EXPECT_THAT(p, StartsWith(std::string("\n") + opening)) << type;
        EXPECT_THAT(p, HasSubstr("\nCHAPTER TITLE: T\n\nORIGINAL CONTENT:\nC\n")) << type;
        // The ending includes its newline, so nothing may follow the result label, after which the
        // model is to write.
        EXPECT_TRUE(QString::fromStdString(p).endsWith(q(ending))) << type;
    }

    // The metadata has no target audience, so the marketing prompt below shows that label with an
    // empty value. The single chapter appears there as "- Beans", without its number.
    EbookProject project;
    project.metadata = Json{{"title", "Coffee"}, {"niche", "Food"}};
    project.table_of_contents = Json::array({entry(1, "Beans")});
    EXPECT_THAT(s(EbookTools::summary_prompt(q("T"), q("C"), kEnglish)),
                StartsWith("\nGenerate a comprehensive summary of the following chapter:\n"));
    EXPECT_THAT(s(EbookTools::marketing_prompt(project, kEnglish)),
                StartsWith("\nGenerate marketing materials for the following ebook:\n\nTITLE: "
                           "Coffee\nNICHE: Food\nTARGET AUDIENCE: \n\nTABLE OF CONTENTS "
                           "(preview):\n- Beans\n"));
    // The target is named in English, not by its Indonesian name.
    EXPECT_THAT(s(EbookTools::translation_prompt(q("T"), q("C"), q("Japanese"), kEnglish)),
                StartsWith("\nTranslate the following chapter content into Japanese.\n"));
    EXPECT_THAT(s(EbookTools::translation_prompt(q("T"), q("C"), q("Japanese"), kEnglish)),
                HasSubstr("\nTRANSLATED VERSION IN JAPANESE:\n"));
    // The introduction and conclusion ask in English already; a third language adds its line.
    EXPECT_EQ(EbookTools::introduction_prompt(project, kEnglish),
              EbookTools::introduction_prompt(project));
    EXPECT_EQ(EbookTools::conclusion_prompt(project, kEnglish),
              EbookTools::conclusion_prompt(project));
    // "Tone:" opens the last paragraph of this prompt, so the language line goes before it.
    EXPECT_THAT(s(EbookTools::conclusion_prompt(project, kJapanese)),
                HasSubstr("final thought\n\nLANGUAGE: Write your whole answer in Japanese "
                          "(日本語).\n\nTone: Motivational"));
    // A third language's translation asks for its target only.
    EXPECT_EQ(EbookTools::translation_prompt(q("T"), q("C"), q("German"), kJapanese),
              EbookTools::translation_prompt(q("T"), q("C"), q("German")));
}

// The block is built from the contents list alone plus the previous chapter's summary. With two
// entries and chapter 2 being written, the arrow marks the second line and the text says "chapter
// 2 of 2".
TEST(BookLanguageContext, EnglishBookContext) {
    const Json toc = Json::array({entry(1, "Beans"), entry(2, "Roasting")});
    EXPECT_EQ(s(chapter_context::block(q("Coffee"), toc, 2,
                                       chapter_context::PreviousChapter{1, q("Beans"), q("Sum.")},
                                       kEnglish)),
              "BOOK CONTEXT:\nBook title: Coffee\nTable of contents:\n1. Beans\n"
              "2. Roasting  ← the chapter being written\n"
              "This chapter is chapter 2 of 2. Focus on this chapter's content only: do not "
              "repeat material that other chapters in the table of contents cover, just refer to "
              "that chapter where needed.\n"
              "\nSummary of the previous chapter (Chapter 1: Beans):\nSum.\n"
              "Connect the flow to the previous chapter without repeating its content.\n");
    // A third language's chapter prompt asks for it; the context stays Indonesian.
    EXPECT_EQ(chapter_context::block(q("Kopi"), toc, 1, std::nullopt, kJapanese),
              chapter_context::block(q("Kopi"), toc, 1, std::nullopt));
}

// The pipeline takes the language from the project, else from the setting.
class LanguagePipelineTest : public BookLanguageTest {
  protected:
    // This replaces the base class's setup and does not call it, so start() runs once. The two
    // options account for the additional requests in the next test: chapter_context for the
    // summary of chapter 1, auto_continue_cut_chapters for the continuation of a cut reply.
    void SetUp() override {
        start(Json{{"model", "model-uji"},
                   {"chapter_context", true},
                   {"auto_continue_cut_chapters", true}},
              true);
    }
};

// Seven requests are sent, in this order: titles (0), niche (1), contents list (2), chapter 1 (3),
// its continuation (4), its summary (5) and chapter 2 (6). The indexes used below follow this
// order.
TEST_F(LanguagePipelineTest, EveryStepOfAnEnglishProjectAsksInEnglish) {
    auto p = generator->create_new_project(q("coffee"));
    // The language has to be in the metadata before the first step, because a step looks it up
    // when it runs.
    p->metadata["language"] = "en";
    fake.reply_text(q("Title A\nTitle B"));
    generator->step1_generate_titles(2);
    fake.reply_text(
        q("MAIN NICHE: Food\nSUB-NICHES:\n- Beans\nTARGET AUDIENCE: Baristas.\n"
          "SEO KEYWORDS: coffee"));
    EXPECT_EQ(generator->step2_set_title_and_analyze(q("Title A"))["niche"], "Food");
    fake.reply_text(q("Chapter 1: Beans\nChapter 2: Roasting\n"));
    EXPECT_EQ(generator->step3_generate_toc(2).size(), 2u);
    // Step 4 uses four replies in one call, so they are queued beforehand in the order in which it
    // sends its requests. Swapping two of them would, for instance, put the summary into the
    // chapter's text.
    fake.reply_cut_off(q("Beans are seeds. They grow"));  // chapter 1, cut
    fake.reply_text(q("on trees."));                      // its continuation
    fake.reply_text(q("Summary of beans."));              // chapter 1's summary for chapter 2
    fake.reply_text(q("Roasting text."));                 // chapter 2
    EXPECT_TRUE(generator->step4_generate_content());

    // Three requests come from steps 1 to 3 and four from step 4. An ASSERT stops the test here on
    // a wrong count, since the checks below read requests up to index 6. The count also shows that
    // the last chapter is not summarized, as no chapter follows it.
    ASSERT_EQ(fake.step_request_count(), 7u);
    EXPECT_THAT(prompt(0), StartsWith("\nGenerate 2 engaging, SEO-friendly ebook titles"));
    EXPECT_THAT(prompt(1), StartsWith("\nAnalyze the niche"));
    EXPECT_THAT(prompt(2),
                StartsWith("\nGenerate a table of contents for the following ebook:\n"
                           "\nTITLE: Title A\nNICHE: Food\nTARGET AUDIENCE: Baristas.\n"));
    EXPECT_THAT(prompt(3), StartsWith("\nWrite the complete content for the following chapter:\n"
                                      "\nCHAPTER 1: Beans\n"));
    EXPECT_THAT(prompt(3), HasSubstr("\nBOOK CONTEXT:\nBook title: Title A\n"));
    EXPECT_THAT(prompt(3), HasSubstr("\nWrite the content now:\n"));
    // The cut text is sent back as message 2, and the instruction to go on is the last message,
    // which is the one prompt(4) reads.
    EXPECT_THAT(body(4)["messages"][2]["content"].get<std::string>(),
                StartsWith("Beans are seeds."));
    EXPECT_THAT(prompt(4),
                StartsWith("The chapter above stopped before it was finished. Continue exactly "
                           "from the point where the text stopped"));
    // Comparing with the builder's own result shows that the pipeline hands on both the cut text
    // and the language.
    EXPECT_EQ(prompt(4),
              s(ai_parsers::continuation_instruction(q("Beans are seeds. They grow"), kEnglish)));
    // The words at the seam stand on a line of their own after a colon, so the model sees where to
    // pick up the text.
    EXPECT_THAT(
        prompt(4),
        HasSubstr(":\n" + s(chapter_continuation::seam_words(q("Beans are seeds. They grow"))) +
                  "\n"));
    EXPECT_THAT(prompt(5), StartsWith("\nGenerate a comprehensive summary of the following chapter:"
                                      "\n\nCHAPTER TITLE: Beans\n"));
    // The summary received as reply 5 has to turn up in the prompt for chapter 2, together with
    // chapter 1's number and title.
    EXPECT_THAT(prompt(6), HasSubstr("\nSummary of the previous chapter (Chapter 1: Beans):\n"
                                     "Summary of beans.\n"));
    // The two parts are joined with one space, "They grow" and "on trees.". The content is stored
    // under the number as a string, "1", although the contents list holds it as an integer.
    EXPECT_EQ(p->chapters_content["1"], "Beans are seeds. They grow on trees.");
    // The checks above look mostly at how the prompts begin. This one finds Indonesian sections
    // further down, in the last message of each request.
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_THAT(prompt(i), Not(HasSubstr("INSTRUKSI"))) << i;
        EXPECT_THAT(prompt(i), Not(HasSubstr("KONTEKS BUKU"))) << i;
    }
}

TEST_F(LanguagePipelineTest, TheProjectsLanguageComesBeforeTheSetting) {
    // With the setting on English, a prompt in Indonesian can only come from the project's own
    // language, and an English one shows that the setting was used.
    settings->set(q("book_language"), "en");
    auto p = generator->create_new_project(q("kopi"));
    // "not a tag" counts as no language and falls back to the setting. "ja" expects the Indonesian
    // opening because a third language uses the Indonesian prompts.
    const std::vector<std::pair<Json, const char*>> cases = {
        {nullptr, "\nGenerate 1 engaging"},  // no member: the setting's
        {"id", "\nGenerate 1 judul ebook"},
        {"not a tag", "\nGenerate 1 engaging"},
        {"ja", "\nGenerate 1 judul ebook"},
    };
    // The index serves both as case number and as request number, so each pass has to send exactly
    // one request.
    for (size_t i = 0; i < cases.size(); ++i) {
        // A null case stands for a project without the member, so the member is erased. This also
        // removes whatever a new project may have been given.
        if (cases[i].first.is_null())
            p->metadata.erase("language");
        else
            p->metadata["language"] = cases[i].first;
        fake.reply_text(q("T"));
        generator->step1_generate_titles(1);
        EXPECT_THAT(prompt(i), StartsWith(cases[i].second)) << i;
    }
    // The "id" and "ja" cases expect the same opening, so only the language line in request 3
    // tells them apart.
    EXPECT_THAT(prompt(3), HasSubstr("LANGUAGE: Write your whole answer in Japanese"));
}

}  // namespace
