// The engine's four generation operations against the fake service: the exact request each sends,
// what it makes of the reply, and the one log line of each failure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <functional>

#include "config/settings.h"
#include "modules/generation/ai_engine.h"
#include "modules/generation/ai_parsers.h"
#include "platform/logging.h"
#include "support/engine_fixture.h"
#include "support/fake_service.h"
#include "support/memory_credential_store.h"
#include "support/temp_workdir.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

std::string s(const QString& q) { return q.toStdString(); }
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

using LogCapture = LogFileCapture<std::string>;

// The request as received, in an order-insensitive form: the wire order of members is the
// client's business, their values are ours.
nlohmann::json request_body(const std::string& model, const QString& system, const QString& prompt,
                            int max_tokens, double temperature) {
    // nlohmann reads a brace list made only of pairs that start with a string as an object, and
    // other lists as an array. messages therefore becomes an array of two objects, system first
    // and user second, and that order does count in the comparison.
    return nlohmann::json{{"model", model},
                          {"messages",
                           {{{"role", "system"}, {"content", s(system)}},
                            {{"role", "user"}, {"content", s(prompt)}}}},
                          {"max_tokens", max_tokens},
                          {"temperature", temperature}};
}

class GenerationTest : public EngineTest {
  protected:
    void SetUp() override {
        // Budget and temperature differ from the fixed numbers of the other operations (500 and
        // 0.8 for titles, 800 and 0.3 for the niche, 1000 and 0.6 for the contents), so each
        // request shows where its values came from.
        start(Json{{"model", "gpt-uji"}, {"max_tokens_per_chapter", 3000}, {"temperature", 0.55}});
    }

    // at() throws for a request that was never sent, and parse() for a body that is not JSON;
    // either fails the test instead of comparing nonsense.
    nlohmann::json body(size_t i) const {
        return nlohmann::json::parse(fake.requests().at(i).body);
    }
};

TEST_F(GenerationTest, TitlesRequestAndReply) {
    // Blank lines and lines starting with # are dropped, the indented one too. Six titles remain
    // and the first four are returned, with their numbering and quotes left in place.
    fake.reply_text(
        q("## Judul Pilihan\r\n\r\n1. Kopi {idea} Sukses ☕\r\n\"Bisnis 日本\"\r\n"
          "  # bukan judul\r\nC\r\nD\r\nE\r\nF\r\n"));
    // The idea itself contains a placeholder name. It must reach the prompt as typed, which shows
    // that inserted values are not searched for placeholders again.
    const QStringList titles = engine->generate_titles(q("Bisnis kopi {num_titles} ☕"), 4);

    EXPECT_EQ(titles, (QStringList{q("1. Kopi {idea} Sukses ☕"), q("\"Bisnis 日本\""), "C", "D"}));
    ASSERT_EQ(fake.request_count(), 1u);
    // The raw string starts and ends with a line feed, and so must the prompt.
    EXPECT_EQ(body(0),
              request_body("gpt-uji",
                           q("You are a professional ebook title creator and copywriter."), q(R"(
Generate 4 judul ebook yang menarik dan SEO-friendly berdasarkan ide berikut:

IDE: Bisnis kopi {num_titles} ☕

INSTRUKSI:
1. Judul harus spesifik dan menarik perhatian
2. Gunakan power words yang engaging
3. Targetkan pain point atau benefit jelas
4. Panjang ideal: 5-10 kata
5. Hindari judul yang terlalu generic

Format output: List judul saja, tanpa numbering.
)"),
                           500, 0.8));
    EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(GenerationTest, NicheRequestLogLinesAndRecord) {
    // The tab, the apostrophe, the double quotes and the backslash are there for the log line
    // below, where each is written in its own way.
    fake.reply_text(
        q("\n  NICHE UTAMA: Personal Finance\n\nSUB-NICHE:\n- Budgeting\n- Investing\n- Debt\n\n"
          "TARGET AUDIENCE: Young workers.\tThey're saving \"smart\".\n\n"
          "SEO KEYWORDS: budget, saving, C:\\tmp, uang 💰\n\n"));
    // The quotes in the title go into the prompt unescaped, inside the quotes the template already
    // has.
    const Json record = engine->analyze_niche(q("Uang \"Pintar\" {title} 💰"));

    EXPECT_EQ(record, Json::parse(R"({"niche": "Personal Finance",
        "sub_niches": ["Budgeting", "Investing", "Debt"],
        "target_audience": "Young workers.\tThey're saving \"smart\".",
        "seo_keywords": ["budget", "saving", "C:\\tmp", "uang 💰"]})"));
    ASSERT_EQ(fake.request_count(), 1u);
    EXPECT_EQ(body(0),
              request_body("gpt-uji",
                           q("You are an expert market research analyst and SEO specialist. "
                             "Always respond in the exact format requested."),
                           q(R"(
Analisis niche dan target market untuk ebook dengan judul: "Uang "Pintar" {title} 💰"

Berikan analisis dalam format EXACT berikut (PENTING: ikuti format ini persis):

NICHE UTAMA: [tuliskan 1-2 kata niche utama, contoh: Digital Marketing, Health & Fitness, Personal Finance]

SUB-NICHE:
- [sub-niche 1]
- [sub-niche 2]
- [sub-niche 3]

TARGET AUDIENCE: [deskripsi detail 2-3 kalimat tentang siapa target pembaca ideal]

SEO KEYWORDS: keyword1, keyword2, keyword3, keyword4, keyword5

INSTRUKSI:
- NICHE UTAMA harus spesifik dan jelas
- SUB-NICHE harus 3 item dengan prefix "- "
- TARGET AUDIENCE minimal 2 kalimat lengkap
- SEO KEYWORDS tepat 5 keywords dipisah koma
)"),
                           800, 0.3));
    // The first line holds the reply trimmed at both ends. The second writes the record in the
    // style of a Python dict: strings in single quotes, the tab as \t, the apostrophe escaped, the
    // backslash doubled, and double quotes and the emoji unchanged.
    EXPECT_THAT(
        log.lines,
        ElementsAre(
            "INFO - Raw niche analysis response:\nNICHE UTAMA: Personal Finance\n\nSUB-NICHE:\n"
            "- Budgeting\n- Investing\n- Debt\n\nTARGET AUDIENCE: Young workers.\tThey're saving "
            "\"smart\".\n\nSEO KEYWORDS: budget, saving, C:\\tmp, uang 💰",
            "INFO - Parsed niche info: {'niche': 'Personal Finance', 'sub_niches': "
            "['Budgeting', 'Investing', 'Debt'], 'target_audience': 'Young workers.\\tThey\\'re "
            "saving \"smart\".', 'seo_keywords': ['budget', 'saving', 'C:\\\\tmp', 'uang 💰']}"));
}

TEST_F(GenerationTest, TableOfContentsRequestAndReply) {
    // Only lines of the form "Bab", number, colon count, and case matters: the introduction and
    // "BAB 2" are skipped. "07" becomes 7, the space before the colon is allowed, and the title
    // keeps its own later colon.
    fake.reply_text(
        q("Berikut daftar isinya:\r\nBab 1: Dasar {niche}\r\nBAB 2: Lewat\r\nBab 07 : Akhir: "
          "Sekali 🎯\r\n"));
    Json info = Json::object();
    info["niche"] = "Kesehatan";
    // Must not show up in the prompt: only the niche and the target audience are used there.
    info["sub_niches"] = Json::array({"tidak dibaca"});
    info["target_audience"] = "Ibu muda.\nAyah sibuk.";
    // Twelve chapters are requested and two usable lines come back; the result is neither padded
    // nor renumbered.
    const Json toc =
        engine->generate_table_of_contents(q("Hidup {target_audience} Sehat"), info, 12);

    EXPECT_EQ(toc, Json::parse(R"([{"chapter_number": 1, "chapter_title": "Dasar {niche}"},
                                  {"chapter_number": 7, "chapter_title": "Akhir: Sekali 🎯"}])"));
    ASSERT_EQ(fake.request_count(), 1u);
    EXPECT_EQ(body(0),
              request_body("gpt-uji", q("You are an expert ebook content strategist."), q(R"(
Generate daftar isi (table of contents) untuk ebook berikut:

JUDUL: Hidup {target_audience} Sehat
NICHE: Kesehatan
TARGET AUDIENCE: Ibu muda.
Ayah sibuk.

INSTRUKSI:
1. Buat 12 judul bab yang logical dan progressive
2. Gunakan struktur yang mengalir dari basic ke advanced
3. Setiap judul bab harus clear dan descriptive
4. Hindari judul yang terlalu generic

Format output:
Bab 1: [Judul Bab 1]
Bab 2: [Judul Bab 2]
...
)"),
                           1000, 0.6));
    EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(GenerationTest, ChapterRequestUsesTheEngineBudgetAndReturnsTheTextAsIs) {
    // Unlike the parsed replies, chapter text is returned untouched, with its blank lines and
    // trailing spaces.
    const QString text = q("\n\n## Bab 3 🚀\n\nIsi bab dengan spasi di akhir.  \n\n");
    fake.reply_text(text);
    const Json entry =
        Json::parse(R"({"chapter_number": 3, "chapter_title": "Strategi: {writing_style}"})");
    // The two flags add the table line and the quotation line at the end of the instructions.
    EXPECT_EQ(engine->generate_chapter_content(entry, q("santai"), true, true), text);
    ASSERT_EQ(fake.request_count(), 1u);
    EXPECT_EQ(
        body(0),
        request_body("gpt-uji", q("You are a professional ebook writer with santai writing style."),
                     q(R"(
Tulis konten lengkap untuk bab berikut:

BAB 3: Strategi: {writing_style}

GAYA PENULISAN: santai

INSTRUKSI:
1. Tulis konten yang comprehensive dan valuable
2. Gunakan struktur: intro, body (3-5 sub-poin), conclusion
3. Berikan contoh praktis dan actionable
4. Panjang: 3000 tokens (sekitar 1500-2000 kata)
5. Gunakan paragraf yang tidak terlalu panjang
6. Formatting yang clean dan readable
- Tambahkan tabel atau data jika relevan
- Tambahkan kutipan inspiratif jika sesuai

Tulis konten sekarang:
)"),
                     3000, 0.55));

    // Defaults: professional style, no extra lines. An empty text stays empty, no text is null.
    fake.reply_text(QString());
    // Replies are used in the order queued: the empty text answers the first call below, the
    // missing text the second.
    fake.reply_null_content();
    EXPECT_EQ(engine->generate_chapter_content(entry), QString());
    EXPECT_EQ(engine->generate_chapter_content(entry), std::nullopt);
    const std::string prompt = body(1)["messages"][1]["content"];
    EXPECT_NE(prompt.find("GAYA PENULISAN: professional\n"), std::string::npos);
    // With both flags off, "readable" is followed by exactly one blank line, so the optional lines
    // leave no gap behind.
    EXPECT_NE(prompt.find("readable\n\nTulis konten sekarang:\n"), std::string::npos);
    EXPECT_EQ(body(1)["messages"][0]["content"],
              "You are a professional ebook writer with professional writing style.");
    EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(GenerationTest, ChapterBudgetChangesOnlyWithReinitialize) {
    const Json entry = Json::parse(R"({"chapter_number": 1, "chapter_title": "A"})");
    settings->set(QStringLiteral("max_tokens_per_chapter"), 1234);
    settings->set(QStringLiteral("temperature"), 0.9);
    // The settings have changed but the engine has not been told, so this request still goes out
    // with 3000 and 0.55. Its result is of no interest here.
    engine->generate_chapter_content(entry);
    ASSERT_TRUE(engine->reinitialize());
    engine->generate_chapter_content(entry);

    ASSERT_EQ(fake.request_count(), 2u);
    EXPECT_EQ(body(0)["max_tokens"], 3000);
    EXPECT_EQ(body(0)["temperature"], 0.55);
    EXPECT_EQ(body(1)["max_tokens"], 1234);
    EXPECT_EQ(body(1)["temperature"], 0.9);
    const std::string prompt = body(1)["messages"][1]["content"];
    // The budget also appears in the prompt's wording; the word range beside it is fixed text and
    // does not follow it.
    EXPECT_NE(prompt.find("4. Panjang: 1234 tokens (sekitar 1500-2000 kata)\n"), std::string::npos);
}

// Each operation with its log prefix and a check that its result is the empty one.
struct Operation {
    // What the log line holds between "ERROR - " and the next colon.
    const char* prefix;
    // Runs the operation once and tells whether it returned what a failure returns.
    std::function<bool(AIEngine&)> gives_empty_result;
};

std::vector<Operation> operations() {
    // Captured by copy, because the lambdas are called after this function has returned.
    const QString title = q("Yoga 🧘");
    return {
        {"Error generating titles",
         [](AIEngine& e) { return e.generate_titles(q("ide")).isEmpty(); }},
        {"Error analyzing niche",
         [title](AIEngine& e) {
             // The niche operation has no empty value: a failure gives a record made from the
             // title.
             return e.analyze_niche(title) == ai_parsers::niche_error_record(title);
         }},
        {"Error generating TOC",
         [title](AIEngine& e) {
             return e.generate_table_of_contents(title, Json::object()) == Json::array();
         }},
        {"Error generating chapter content",
         [](AIEngine& e) {
             // True only for nullopt; an empty chapter text would not pass as a failure.
             return !e.generate_chapter_content(
                 Json{{"chapter_number", 1}, {"chapter_title", "A"}});
         }},
    };
}

TEST_F(GenerationTest, FailuresLogOneErrorLineAndGiveTheEmptyResult) {
    // Each failure is run with each operation on one engine, sixteen calls in all, so an earlier
    // failure must not spoil a later call either.
    const struct {
        const char* name;
        std::function<void(FakeService&)> script;
        const char* error_part;  // expected somewhere in the error text
    } failures[] = {
        {"wrong key", [](FakeService& f) { f.reply_invalid_api_key(); }, "Incorrect API key"},
        {"bad request",
         [](FakeService& f) {
             f.reply_error(400, "max_tokens is too large", "invalid_request_error", "bad");
         },
         "max_tokens is too large"},
        {"html page with 200",
         [](FakeService& f) {
             // Status 200 alone is not success: a body that is no completion has to fail as well.
             f.push(
                 FakeService::Answer::with(200, "<html><body>Gateway</body></html>", "text/html"));
         },
         ""},
        {"garbage json",
         [](FakeService& f) { f.push(FakeService::Answer::with(200, R"({"choices": "nope"})")); },
         ""},
    };
    for (const auto& op : operations()) {
        for (const auto& failure : failures) {
            SCOPED_TRACE(std::string(op.prefix) + " / " + failure.name);
            log.lines.clear();
            failure.script(fake);
            EXPECT_TRUE(op.gives_empty_result(*engine));
            // Stops the test unless there is exactly one line, since lines[0] is read next.
            ASSERT_THAT(log.lines, SizeIs(1));
            EXPECT_THAT(log.lines[0], StartsWith(std::string("ERROR - ") + op.prefix + ": "));
            // An empty error_part is found in any string, so for the last two failures only the
            // prefix above is checked.
            EXPECT_NE(log.lines[0].find(failure.error_part), std::string::npos) << log.lines[0];
        }
    }
}

TEST_F(GenerationTest, ReplyWithoutTextIsAFailureExceptForChapters) {
    for (const auto& op : operations()) {
        SCOPED_TRACE(op.prefix);
        log.lines.clear();
        fake.reply_null_content();
        EXPECT_TRUE(op.gives_empty_result(*engine));
        // The chapter operation passes missing text on as nullopt without a log line; the other
        // three report it as an error.
        if (std::string(op.prefix) == "Error generating chapter content") {
            EXPECT_THAT(log.lines, IsEmpty());
        } else {
            ASSERT_THAT(log.lines, SizeIs(1));
            EXPECT_THAT(log.lines[0], StartsWith(std::string("ERROR - ") + op.prefix + ": "));
        }
    }
}

TEST_F(GenerationTest, EmptyRepliesAreNotFailures) {
    // Answers each of the three requests below without queueing replies. A text of blanks only is
    // still a text, unlike the null content above.
    fake.set_default_text(q("  \r\n "));
    EXPECT_TRUE(engine->generate_titles(q("ide")).isEmpty());
    EXPECT_EQ(engine->generate_table_of_contents(q("T"), Json::object()), Json::array());
    const Json record = engine->analyze_niche(q("Ab cd"));
    // With no section in the reply, each field gets its fallback value, and the audience text
    // names the title.
    EXPECT_EQ(record, Json::parse(R"({"niche": "General",
        "sub_niches": ["General Topic", "Beginner Friendly", "Practical Guide"],
        "target_audience": "General audience interested in Ab cd",
        "seo_keywords": ["ebook", "guide", "tutorial"]})"));
    // Both are INFO lines. Trimming leaves nothing of the reply, so the first one ends right after
    // its line feed.
    EXPECT_THAT(log.lines,
                ElementsAre("INFO - Raw niche analysis response:\n",
                            StartsWith("INFO - Parsed niche info: {'niche': 'General', ")));
}

TEST(GenerationWithoutClient, EveryOperationFailsOnceWithoutSending) {
    TempWorkdir dir;
    FakeService fake;
    MemoryCredentialStore creds;  // no key: the engine never gets a client
    Settings settings(creds);
    // A service elsewhere: one on this machine would need no key.
    settings.set(QStringLiteral("api_base_url"), "https://api.example.com/v1");
    // The constructor does not fail without a key; it leaves an engine whose operations each
    // report the missing client.
    AIEngine engine(settings);
    ASSERT_FALSE(engine.has_client());
    LogCapture log;
    for (const auto& op : operations()) {
        SCOPED_TRACE(op.prefix);
        // Cleared for each operation, so the check below counts one line per call, not one for the
        // whole run.
        log.lines.clear();
        EXPECT_TRUE(op.gives_empty_result(engine));
        ASSERT_THAT(log.lines, SizeIs(1));
        EXPECT_THAT(log.lines[0], StartsWith(std::string("ERROR - ") + op.prefix + ": "));
        EXPECT_NE(log.lines[0].find("no OpenAI client"), std::string::npos);
    }
    EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(GenerationTest, MegabyteNicheReplyWithCrLfLineEnds) {
    // Each piece is 19 UTF-16 units long, the emoji counting as two, so the loop ends after 52,632
    // pieces with 1,000,008 units.
    QString audience;
    while (audience.size() < 1'000'000) audience += q("Pembaca sibuk 😴.\r\n");
    // Drops the last CR and LF, because the parsed audience ends without the line end that
    // precedes the next section.
    audience.chop(2);
    fake.reply_text(
        q("NICHE UTAMA: Kesehatan 🌿\r\nSUB-NICHE:\r\n- Tidur\r\n\r\nTARGET AUDIENCE: ") + audience +
        q("\r\n\r\nSEO KEYWORDS: sehat, tidur\r\n"));
    const Json record = engine->analyze_niche(q("Tidur"));

    EXPECT_EQ(record["niche"], "Kesehatan 🌿");
    EXPECT_EQ(record["sub_niches"], Json::array({"Tidur"}));
    // The line ends inside the section stay CR LF; they are not turned into plain line feeds.
    EXPECT_EQ(record["target_audience"], s(audience));
    EXPECT_EQ(record["seo_keywords"], Json::array({"sehat", "tidur"}));
    ASSERT_THAT(log.lines, SizeIs(2));
    // The log writes each CR and LF as the escapes \r\n, so the long audience stays on one line of
    // the log. Checking only the start avoids a second megabyte of expected text.
    EXPECT_THAT(log.lines[1], StartsWith("INFO - Parsed niche info: {'niche': 'Kesehatan 🌿', "
                                         "'sub_niches': ['Tidur'], 'target_audience': 'Pembaca "
                                         "sibuk 😴.\\r\\nPembaca sibuk 😴.\\r\\n"));
}

}  // namespace
