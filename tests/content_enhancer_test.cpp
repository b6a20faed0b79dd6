// The content enhancer against the fake service: the exact prompt, token limit and temperature of
// each enrichment and of the polish, what comes back, and what the caller learns of a failure.
#include "modules/content_tools/content_enhancer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "config/settings.h"
#include "modules/generation/ai_engine.h"
#include "support/engine_fixture.h"
#include "support/memory_credential_store.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Literals here hold ☕, 日本 and U+3000, so they are read explicitly as UTF-8. The same text later
// leaves through toStdString, also UTF-8, which lets whole prompts be compared byte for byte.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// The instructions that follow "KONTEN ASLI:\n{content}\n\n" in each enrichment prompt.
struct Template {
    const char* type;
    // Ends with its own line break. enrichment_prompt then adds "\nJUDUL BAB: ", and the two
    // breaks together make the blank line before the title.
    const char* opening;       // the lines before "JUDUL BAB:"
    const char* instructions;  // from "INSTRUKSI:" to the end
};

// The "expand" entry must stay first: the test of unknown types takes the fallback prompt from
// index 0. The texts are written out here rather than taken from the enhancer, so one changed
// character in a sent prompt makes a test fail.
const Template kTemplates[] = {
    {"expand",
     "Expand konten berikut menjadi lebih detail dan mendalam.\n"
     "Tambahkan penjelasan lebih lengkap, elaborasi poin-poin penting, dan perkaya dengan "
     "informasi "
     "relevan.\n",
     "INSTRUKSI:\n"
     "1. Perluas setiap paragraf dengan detail lebih banyak\n"
     "2. Tambahkan sub-poin untuk setiap konsep utama\n"
     "3. Berikan penjelasan yang lebih mendalam\n"
     "4. Maintain struktur dan flow yang ada\n"
     "5. Jangan ubah tone of voice\n"
     "6. Target: 50% lebih panjang dari asli\n"
     "\n"
     "HASIL EXPANDED:\n"},
    {"examples", "Tambahkan 3-5 contoh praktis dan real-world examples ke dalam konten berikut.\n",
     "INSTRUKSI:\n"
     "1. Identifikasi konsep-konsep utama yang perlu contoh\n"
     "2. Berikan contoh konkret dan praktis\n"
     "3. Gunakan format: \"Contoh: [deskripsi contoh]\"\n"
     "4. Buat contoh yang relatable dan mudah dipahami\n"
     "5. Integrate examples secara natural ke dalam teks\n"
     "6. Maintain flow konten asli\n"
     "\n"
     "HASIL DENGAN EXAMPLES:\n"},
    {"data",
     "Tambahkan data, statistik, dan fakta relevan ke dalam konten berikut untuk memperkuat "
     "argumen.\n",
     "INSTRUKSI:\n"
     "1. Identifikasi klaim yang perlu didukung data\n"
     "2. Tambahkan statistik yang masuk akal (gunakan \"research shows\", \"studies indicate\", "
     "dll)\n"
     "3. Format data dengan jelas (persentase, angka, etc)\n"
     "4. Tambahkan source hints seperti \"menurut studi\", \"data menunjukkan\"\n"
     "5. Jangan buat data yang terlalu spesifik (untuk menghindari false claims)\n"
     "6. Maintain credibility\n"
     "\n"
     "HASIL DENGAN DATA:\n"},
    {"storytelling",
     "Tambahkan elemen storytelling dan narrative ke dalam konten berikut untuk membuatnya lebih "
     "engaging.\n",
     "INSTRUKSI:\n"
     "1. Mulai dengan hook atau mini-story\n"
     "2. Tambahkan analogi dan metaphors\n"
     "3. Gunakan \"story transition\" seperti \"Bayangkan...\", \"Misalnya...\"\n"
     "4. Buat scenario atau case study mini\n"
     "5. Tambahkan emotional connection\n"
     "6. Maintain informational value\n"
     "\n"
     "HASIL DENGAN STORYTELLING:\n"},
    {"all",
     "Enhance konten berikut dengan SEMUA improvement: expand, examples, data, dan storytelling.\n",
     "INSTRUKSI:\n"
     "1. EXPAND: Perluas dengan detail lebih banyak\n"
     "2. EXAMPLES: Tambahkan 2-3 contoh praktis\n"
     "3. DATA: Sisipkan statistik dan fakta pendukung\n"
     "4. STORYTELLING: Gunakan narrative dan analogi\n"
     "5. Buat konten 2x lebih engaging dan valuable\n"
     "6. Maintain struktur dan profesionalitas\n"
     "\n"
     "HASIL ENHANCED (ALL):\n"},
};

// Joins the pieces by plain concatenation and looks for no placeholder, so braces in the title or
// content reach the expected text untouched.
QString enrichment_prompt(const Template& t, const QString& title, const QString& content) {
    return q("\n") + q(t.opening) + q("\nJUDUL BAB: ") + title + q("\n\nKONTEN ASLI:\n") + content +
           q("\n\n") + q(t.instructions);
}

// Kept out of kTemplates because polishing is a method of its own, quick_improve, and not a type
// name that enhance_content takes. The loop over the templates would otherwise send it as one.
const QString kImprovePromptTail =
    q("INSTRUKSI:\n"
      "1. Fix typos dan grammar errors\n"
      "2. Improve sentence structure\n"
      "3. Simplify complex sentences\n"
      "4. Remove redundancy\n"
      "5. Improve flow dan transition\n"
      "6. JANGAN ubah makna atau hapus informasi\n"
      "7. JANGAN tambah konten baru\n"
      "8. Fokus pada clarity dan readability\n"
      "\n"
      "HASIL IMPROVED:\n");

// The tests script a reply on fake, call an enhancer built on engine, then read the request back
// from fake and the messages from log. The model name given to start() is the one expected()
// writes, so the two must change together.
class EnhancerTest : public EngineTest {
  protected:
    void SetUp() override { start(Json{{"model", "gpt-uji"}}); }

    // The index counts from the last clear_requests(), which is why loops that clear first can
    // read their own request at 0.
    nlohmann::json body(size_t i) const {
        return nlohmann::json::parse(fake.requests().at(i).body);
    }
    // Builds the whole request body. The comparison is between JSON values: member order does not
    // matter, but an extra member, a second message or a limit sent as text makes them unequal.
    static nlohmann::json expected(const QString& prompt, int max_tokens, double temperature) {
        // The extra brace level under "messages" makes an array holding one object; with one level
        // less it would be a bare object.
        return nlohmann::json{{"model", "gpt-uji"},
                              {"messages", {{{"role", "user"}, {"content", prompt.toStdString()}}}},
                              {"max_tokens", max_tokens},
                              {"temperature", temperature}};
    }

    // Gives a new enhancer for each call, so nothing is carried over from one call to the next
    // except what the shared engine holds. It dereferences engine, so it belongs in test bodies,
    // after SetUp has run.
    ContentEnhancer enhancer() { return ContentEnhancer(*engine); }
};

TEST_F(EnhancerTest, EachTypeSendsItsTemplateFilledInOnePass) {
    // Braces in the title and the text are not filled again; the text goes whole, white space and
    // all.
    const QString title = q("Kopi {content} ☕");
    // Title and text each carry the other's placeholder. Filling {title} first and {content}
    // second would paste the text into the title, and the opposite order would paste the title
    // into the text, so either two-step filling gives a wrong prompt.
    const QString content = q("  Baris {title} pertama\n\nBaris kedua 日本 \n");
    for (const Template& t : kTemplates) {
        SCOPED_TRACE(t.type);
        // Requests and log lines pile up over the loop. Without emptying both, body(0) and the
        // exact log list would still show the first type's call.
        fake.clear_requests();
        log.lines.clear();
        // The heading in this reply is the one that ends the "all" prompt, so an enhancer that
        // strips its own heading from a reply would fail on that type.
        fake.reply_text(q("\n\nHASIL ENHANCED (ALL):\nTeks baru  \n"));
        EnhanceOutcome outcome;
        const QString result = enhancer().enhance_content(content, title, q(t.type), &outcome);
        // The reply exactly as received: blank lines and a repeated heading stay.
        EXPECT_EQ(result, q("\n\nHASIL ENHANCED (ALL):\nTeks baru  \n"));
        EXPECT_TRUE(outcome.usable);
        EXPECT_EQ(outcome.finish_reason, q("stop"));
        ASSERT_EQ(fake.request_count(), 1u);
        EXPECT_EQ(body(0), expected(enrichment_prompt(t, title, content), 4000, 0.7));
        EXPECT_THAT(log.lines,
                    ElementsAre("INFO - Enhancing content with type: " + std::string(t.type),
                                "INFO - Content enhancement completed"));
    }
}

TEST_F(EnhancerTest, AnyOtherTypeGetsTheExpandPromptAndIsLoggedAsPassed) {
    for (const char* type : {"summary", "", "EXPAND"}) {
        SCOPED_TRACE(type);
        fake.clear_requests();
        log.lines.clear();
        // No reply is scripted and the result is ignored: the request and the first log line are
        // what this test is about.
        enhancer().enhance_content(q("isi"), q("Judul"), q(type));
        EXPECT_EQ(body(0),
                  expected(enrichment_prompt(kTemplates[0], q("Judul"), q("isi")), 4000, 0.7));
        // The log names the type the caller gave, so after a fallback it says "summary" and not
        // "expand".
        EXPECT_EQ(log.lines.front(), "INFO - Enhancing content with type: " + std::string(type));
    }
}

TEST_F(EnhancerTest, PolishSendsItsPromptQuietly) {
    fake.reply_text(q("Teks rapi"));
    EnhanceOutcome outcome;
    EXPECT_EQ(enhancer().quick_improve(q("teks {title}"), q("Bab {content}"), &outcome),
              q("Teks rapi"));
    EXPECT_TRUE(outcome.usable);
    // The polish differs from the enrichments in its heading, "KONTEN:" instead of "KONTEN ASLI:",
    // and in its numbers: 3000 tokens at 0.3 against 4000 at 0.7. The crossed placeholders again
    // catch filling in two steps.
    EXPECT_EQ(body(0), expected(q("\nImprove konten berikut untuk readability dan grammar yang "
                                  "lebih baik.\n\nJUDUL BAB: Bab {content}\n\nKONTEN:\nteks "
                                  "{title}\n\n") +
                                    kImprovePromptTail,
                                3000, 0.3));
    // enhance_content logs a start and a completion line; quick_improve must log neither.
    EXPECT_THAT(log.lines, IsEmpty());
}

// What comes back when no usable text does: the text passed in (the documented result), and an
// outcome that says why, so the window stores nothing.
TEST_F(EnhancerTest, FailuresGiveTheTextBackAndSayWhy) {
    struct Case {
        const char* name;
        // Run before each call and not once per case, because a scripted reply answers one request
        // and every case makes two.
        std::function<void(FakeService&)> script;
        bool usable;
        const char* returned;  // nullptr: the text passed in
        const char* error_part;
    };
    const Case cases[] = {
        {"null content", [](FakeService& f) { f.reply_null_content(); }, false, nullptr,
         "tidak mengembalikan teks"},
        {"empty text", [](FakeService& f) { f.reply_text(QString()); }, false, nullptr,
         "tidak mengembalikan teks"},
        {"white space only", [](FakeService& f) { f.reply_text(q(" \n\t\u3000")); }, false,
         " \n\t\u3000", "spasi"},
        {"401", [](FakeService& f) { f.reply_invalid_api_key(); }, false, nullptr,
         "Incorrect API key provided"},
        {"dropped connection", [](FakeService& f) { f.set_dropping(true); }, false, nullptr,
         "Connection error"},
        {"cut at the token limit", [](FakeService& f) { f.reply_cut_off(q("Setengah teks")); },
         true, "Setengah teks", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString original = q("Teks asli bab {title}");
        // Both entry points must treat a bad reply alike: false runs enhance_content, true runs
        // quick_improve. The flag is added to the failure messages to tell which of them broke.
        for (bool improve : {false, true}) {
            c.script(fake);
            EnhanceOutcome outcome;
            const QString result =
                improve ? enhancer().quick_improve(original, q("Judul"), &outcome)
                        : enhancer().enhance_content(original, q("Judul"), q("data"), &outcome);
            EXPECT_EQ(result, c.returned ? q(c.returned) : original) << improve;
            EXPECT_EQ(outcome.usable, c.usable) << improve;
            EXPECT_TRUE(outcome.error.contains(q(c.error_part))) << outcome.error.toStdString();
            // Dropping is a switch and not a queued reply, so it is turned off after each call;
            // left on, it would break the connection of the next case too.
            fake.set_dropping(false);
            // The QByteArray makes this a comparison of contents; two plain char pointers would be
            // compared by address. A reply cut at the limit counts as usable, so "length" is how
            // the caller learns that it is incomplete.
            if (QByteArray(c.name) == "cut at the token limit") {
                EXPECT_EQ(outcome.finish_reason, q("length"));
            }
        }
    }
}

TEST_F(EnhancerTest, WithoutAClientNothingIsSentAndTheTextComesBack) {
    MemoryCredentialStore no_key;
    Settings settings(no_key);
    // A service elsewhere: one on this machine would need no key.
    settings.set(QStringLiteral("api_base_url"), "https://api.example.com/v1");
    AIEngine bare(settings);
    // Cleared once the second engine is built, so the list checked below holds the messages of the
    // call alone.
    log.lines.clear();
    ContentEnhancer lone(bare);
    EnhanceOutcome outcome;
    EXPECT_EQ(lone.enhance_content(q("isi"), q("Judul"), q("all"), &outcome), q("isi"));
    EXPECT_FALSE(outcome.usable);
    EXPECT_EQ(outcome.error, q("OpenAI client belum diinisialisasi"));
    // The completion line is written even when the call failed, so it marks the end of the work
    // and not its success. The error stands between the two lines.
    EXPECT_THAT(log.lines, ElementsAre("INFO - Enhancing content with type: all",
                                       "ERROR - OpenAI client belum diinisialisasi",
                                       "INFO - Content enhancement completed"));
    EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(EnhancerTest, ACancelledCallStopsItsRequestAndTheNextOneRunsNormally) {
    FakeService::Answer slow = FakeService::Answer::with(200, FakeService::completion_body(q("x")));
    // Far longer than the 200 ms after which the other thread sets the flag, so the call is still
    // waiting for its answer when it is cancelled.
    slow.delay_ms = 5000;
    fake.push(slow);
    const CancelToken cancel = make_cancel_token();
    // enhance_content blocks this thread, so the flag has to be set from another. The lambda holds
    // its own copy of the token, which shares the flag with the one passed to the call.
    std::thread stopper([cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel->store(true);
    });
    EnhanceOutcome outcome;
    // EXPECT and not ASSERT: a failed ASSERT would leave the test before join(), and destroying a
    // std::thread that is still joinable ends the whole program.
    EXPECT_EQ(enhancer().enhance_content(q("isi"), q("J"), q("all"), &outcome, cancel), q("isi"));
    stopper.join();
    EXPECT_FALSE(outcome.usable);
    EXPECT_EQ(outcome.error, q("Request was aborted."));
    // Stopping one call leaves the engine usable.
    fake.reply_text(q("baru"));
    // Getting "baru" also shows that the cancelled answer, "x", was not left over for the next
    // request.
    EXPECT_EQ(enhancer().enhance_content(q("isi"), q("J"), q("all")), q("baru"));
}

}  // namespace
