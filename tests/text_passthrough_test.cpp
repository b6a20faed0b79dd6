// Text from files and replies passes through whole: U+FEFF at the start of a text, characters that
// look like white space but are not, unpaired surrogates; and the reply patterns take white space
// exactly as trimming does.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "modules/book_output/book_markdown.h"
#include "modules/generation/ai_parsers.h"
#include "platform/json_io.h"
#include "support/engine_fixture.h"

namespace {

// Not QString::fromUcs4, which drops U+FEFF as a byte-order mark.
QString cp(char32_t c) { return QStringView(QChar::fromUcs4(c)).toString(); }

// Characters that one conversion or another has been known to drop, trim or mangle.
const char32_t kAwkward[] = {
    0xFEFF,   // zero-width no-break space, also the byte-order mark
    0x180E,   // Mongolian vowel separator: white space once, a format character now
    0x200B,   // zero-width space: not white space
    0x00A0,   // no-break space: white space
    0x0085,   // next line: white space
    0x2028,   // line separator
    0x3000,   // ideographic space
    0xFFFD,   // the replacement character itself
    0x1F4DA,  // 📚, beyond the 16-bit range
};

TEST(TextPassThrough, JsonTextAndQtStringsConvertWithoutLoss) {
    for (const char32_t c : kAwkward) {
        SCOPED_TRACE(QString::number(uint(c), 16).toStdString());
        const QString text = cp(c) + QStringLiteral("teks") + cp(c);
        EXPECT_EQ(json_io::qstr(json_io::sstr(text)), text);
        for (const auto form : {json_io::Form::WorkingFile, json_io::Form::Settings}) {
            const auto back =
                json_io::parse(json_io::dump(Json(json_io::sstr(text)), form), nullptr);
            ASSERT_TRUE(back);
            EXPECT_EQ(json_io::qstr(back->get<std::string>()), text);
        }
    }
    // Text from outside: invalid UTF-8 becomes U+FFFD; a lone surrogate in a Qt string goes out
    // as U+FFFD, not as a question mark.
    const QString fffd = cp(0xFFFD);
    EXPECT_EQ(json_io::qstr("a\xff"
                            "b"),
              QStringLiteral("a") + fffd + QStringLiteral("b"));
    EXPECT_EQ(json_io::sstr(QString(QChar(0xD800)) + QStringLiteral("x")), "\xEF\xBF\xBDx");
    EXPECT_EQ(json_io::sstr(QStringLiteral("x") + QChar(0xDC00)), "x\xEF\xBF\xBD");
}

// A chapter's Markdown: text fragments and character references keep U+FEFF too.
TEST(TextPassThrough, MarkdownKeepsFeffInTextAndReferences) {
    const QString feff = cp(0xFEFF);
    const auto blocks = book_markdown::parse(QStringLiteral("a\n\n") + feff +
                                             QStringLiteral("b &#xFEFF;c &#65279;d"));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(
        book_markdown::plain_text(blocks[1].inlines),
        feff + QStringLiteral("b ") + feff + QStringLiteral("c ") + feff + QStringLiteral("d"));
}

TEST(TextPassThrough, ReplyPatternsTakeWhiteSpaceAsTrimmingDoes) {
    const QRegularExpression space(
        QStringLiteral("^") + ai_parsers::unicode_space_class() + QStringLiteral("$"),
        QRegularExpression::UseUnicodePropertiesOption);
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        ASSERT_EQ(space.match(cp(c)).hasMatch(), QChar::isSpace(c)) << std::hex << uint(c);
    }

    struct Case {
        QString reply;
        QString niche;
        QStringList keywords;
    };
    const QString mvs = cp(0x180E);
    const QString nbsp = cp(0xA0);
    const std::vector<Case> cases = {
        // U+180E is text: it stays in the capture instead of being skipped as white space.
        {QStringLiteral("NICHE UTAMA:") + mvs + QStringLiteral("Travel\nSEO KEYWORDS:") + mvs +
             QStringLiteral("a, b"),
         mvs + QStringLiteral("Travel"),
         {mvs + QStringLiteral("a"), QStringLiteral("b")}},
        // A no-break space is white space for both.
        {QStringLiteral("NICHE UTAMA:") + nbsp + QStringLiteral("Travel") + nbsp +
             QStringLiteral("\nSEO KEYWORDS: x") + nbsp,
         QStringLiteral("Travel"),
         {QStringLiteral("x")}},
        // A leading U+FEFF is kept, where the label finds it.
        {QStringLiteral("NICHE UTAMA: ") + cp(0xFEFF) + QStringLiteral("Health\nSEO KEYWORDS: ") +
             cp(0xFEFF) + QStringLiteral("k"),
         cp(0xFEFF) + QStringLiteral("Health"),
         {cp(0xFEFF) + QStringLiteral("k")}},
    };
    for (const Case& c : cases) {
        const Json record = ai_parsers::parse_niche(c.reply, QStringLiteral("Judul"));
        EXPECT_EQ(json_io::qstr(record["niche"].get<std::string>()), c.niche);
        QStringList keywords;
        for (const Json& k : record["seo_keywords"])
            keywords << json_io::qstr(k.get<std::string>());
        EXPECT_EQ(keywords, c.keywords);
    }
    // Keywords made from a Greek title (lower-cased a code point at a time for the final sigma).
    const Json greek =
        ai_parsers::parse_niche(QStringLiteral("x"), cp(0xFEFF) + QStringLiteral("ΣΟΦΟΣ"));
    EXPECT_EQ(greek["seo_keywords"],
              Json::array({json_io::sstr(cp(0xFEFF) + QStringLiteral("σοφος"))}));
    // A bullet followed by U+180E: the sub-niche keeps it.
    const Json record = ai_parsers::parse_niche(QStringLiteral("-") + mvs + QStringLiteral("Ide"),
                                                QStringLiteral("Judul"));
    EXPECT_EQ(record["sub_niches"], Json::array({json_io::sstr(mvs + QStringLiteral("Ide"))}));
}

class TextThroughThePipeline : public EngineTest {
  protected:
    void SetUp() override { start(Json::object(), true); }
};

// U+FEFF at the start of a title, a niche, a chapter title and a chapter text survives every step:
// the reply, the working file, the next prompt and the book text.
TEST_F(TextThroughThePipeline, LeadingFeffSurvivesEveryStep) {
    const QString feff = cp(0xFEFF);
    generator->create_new_project(QStringLiteral("Ide"));
    fake.reply_text(QStringLiteral("NICHE UTAMA: ") + feff + QStringLiteral("Health\n- a\n"));
    fake.reply_text(QStringLiteral("Bab 1: ") + feff + QStringLiteral("Mulai"));
    fake.reply_text(feff + QStringLiteral("# Teks bab"));
    generator->step2_set_title_and_analyze(feff + QStringLiteral("Judul"));
    generator->step3_generate_toc(1);
    EXPECT_TRUE(generator->step4_generate_content());

    const auto requests = fake.step_requests();
    ASSERT_EQ(requests.size(), 3u);
    const auto prompt = [&](size_t i) {
        return json_io::qstr(requests[i].json["messages"].back()["content"].get<std::string>());
    };
    EXPECT_TRUE(prompt(0).contains(QStringLiteral("judul: \"") + feff + QStringLiteral("Judul\"")));
    EXPECT_TRUE(prompt(1).contains(QStringLiteral("JUDUL: ") + feff + QStringLiteral("Judul\n")));
    EXPECT_TRUE(prompt(1).contains(QStringLiteral("NICHE: ") + feff + QStringLiteral("Health\n")));
    EXPECT_TRUE(prompt(2).contains(QStringLiteral("BAB 1: ") + feff + QStringLiteral("Mulai\n")));

    const QByteArray file = read_all(*generator->current_project->project_path + "/project.json");
    EXPECT_TRUE(file.contains("\"1\": \"\xEF\xBB\xBF# Teks bab\"")) << file.toStdString();
    EXPECT_TRUE(file.contains("\"chapter_title\": \"\xEF\xBB\xBFMulai\""));
    const QString book = generator->get_all_chapters_text();
    EXPECT_TRUE(book.startsWith(feff + QStringLiteral("Judul\n======\n")));
    EXPECT_TRUE(book.contains(QStringLiteral("BAB 1: ") + feff + QStringLiteral("Mulai\n")));
    EXPECT_TRUE(book.contains(QStringLiteral("\n\n") + feff + QStringLiteral("# Teks bab\n")));
}

}  // namespace
