/*
 * Pins down the exact text and records that the ai_parsers functions produce, from prompts sent to
 * a model to lists and records read out of its replies. Most tests are tables: each row pairs an
 * input with its whole expected result, and a loop feeds the rows to one function. The helpers in
 * the unnamed namespace build expected JSON in the shape the parsers return, so a comparison
 * covers field names, order of items and number values together. The tests share only constants
 * and can run in any order.
 */
#include "modules/generation/ai_parsers.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <limits>

using namespace ai_parsers;

namespace {

// Decodes a literal as UTF-8 up to its terminating zero, so an input with an embedded zero
// character can't be built through this helper.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Starts from an explicit array, so an empty list compares equal to [] and not to null.
Json texts(std::initializer_list<const char*> items) {
    Json list = Json::array();
    for (const char* item : items) list.push_back(item);
    return list;
}

// The fields are assigned in the order the Repr test expects to see printed: sub_niches and
// target_audience come before seo_keywords, which is not alphabetical. Changing the order of these
// assignments would break that test.
Json niche_record(const char* niche, Json subs, const char* audience, Json keywords) {
    Json record = Json::object();
    record["niche"] = niche;
    record["sub_niches"] = std::move(subs);
    record["target_audience"] = audience;
    record["seo_keywords"] = std::move(keywords);
    return record;
}

// Numbers are qint64 because the chapter parser is tested up to both ends of the 64-bit range.
// Entries stay in the order given and may repeat, and an empty list gives an empty array.
Json toc(std::initializer_list<std::pair<qint64, const char*>> entries) {
    Json list = Json::array();
    for (const auto& [number, title] : entries) {
        Json entry = Json::object();
        entry["chapter_number"] = number;
        entry["chapter_title"] = title;
        list.push_back(entry);
    }
    return list;
}

// The sub-niches parse_niche falls back to when a reply holds no bullet line. niche_error_record
// uses a different list.
const Json kDefaultSubs = texts({"General Topic", "Beginner Friendly", "Practical Guide"});

}  // namespace

// Replacement must be a single scan over the template. Here x becomes the text {y}, which stays as
// it is, while the template's own {y} becomes 2. A second pass, or one replace per key, could turn
// the result into "A 2 B 2 2".
TEST(FillPlaceholders, OnePassLeavesInsertedValuesAndUnknownBracesAlone) {
    EXPECT_EQ(fill_placeholders(q("A {x} B {y} {x}"), {{q("x"), q("{y}")}, {q("y"), q("2")}}),
              q("A {y} B 2 {y}"));
    // A name without a value and a brace that is never closed are both copied through unchanged.
    EXPECT_EQ(fill_placeholders(q("{unknown} {x"), {{q("x"), q("1")}}), q("{unknown} {x"));
    // Doubled braces are no escape: the inner {x} is replaced and the outer pair stays as plain
    // text.
    EXPECT_EQ(fill_placeholders(q("{{x}}"), {{q("x"), q("1")}}), q("{1}"));

    // A title that looks like a placeholder stays literal, and so does one holding a later one.
    const QString prompt = toc_prompt(q("Judul {niche} {num_chapters}"), Json{{"niche", "N"}}, 7);
    EXPECT_TRUE(prompt.contains(q("JUDUL: Judul {niche} {num_chapters}\nNICHE: N\n")));
    // The template's own chapter count is filled with 7 even though the title carries the same
    // placeholder name.
    EXPECT_TRUE(prompt.contains(q("1. Buat 7 judul bab")));
    EXPECT_TRUE(titles_prompt(q("ide {num_titles} 🚀"), 3).contains(q("IDE: ide {num_titles} 🚀\n")));
}

// Each flag adds one line directly after point 6, tables before quotes. With both off, no gap or
// stray dash may remain.
TEST(Prompts, ChapterExtrasFollowReadableInFlagOrder) {
    const struct {
        bool tables, quotes;
        const char* tail;
    } cases[] = {
        {false, false, "6. Formatting yang clean dan readable\n\nTulis konten sekarang:\n"},
        {true, false,
         "6. Formatting yang clean dan readable\n- Tambahkan tabel atau data jika relevan\n\n"
         "Tulis konten sekarang:\n"},
        {false, true,
         "6. Formatting yang clean dan readable\n- Tambahkan kutipan inspiratif jika sesuai\n\n"
         "Tulis konten sekarang:\n"},
        {true, true,
         "6. Formatting yang clean dan readable\n- Tambahkan tabel atau data jika relevan\n"
         "- Tambahkan kutipan inspiratif jika sesuai\n\nTulis konten sekarang:\n"},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message. Without it, a failed check inside the loop would not
        // tell which case broke.
        SCOPED_TRACE(c.tail);
        const QString prompt =
            chapter_prompt(q("2"), q("Judul"), q("casual"), 3000, c.tables, c.quotes);
        // Matching the end of the prompt, rather than searching within it, also proves that
        // nothing follows the final instruction and that no unrequested extra appears between the
        // lines.
        EXPECT_TRUE(prompt.endsWith(q(c.tail)));
        // For 3000 tokens the word range runs from a half to two thirds of that number.
        EXPECT_TRUE(prompt.contains(q("4. Panjang: 3000 tokens (sekitar 1500-2000 kata)\n")));
    }
    // The style text contains the placeholder's own name, and it must come out literally instead
    // of being expanded again.
    EXPECT_EQ(chapter_system_message(q("{writing_style} santai")),
              q("You are a professional ebook writer with {writing_style} santai writing style."));
}

// The record here has no niche, so its label is followed by nothing, while a line break inside the
// audience reaches the prompt unchanged.
TEST(Prompts, TocReadsOnlyNicheAndAudienceAndKeepsAudienceLineBreaks) {
    Json info = Json::object();
    info["target_audience"] = "Baris satu.\nBaris dua.";
    info["sub_niches"] = texts({"ignored"});
    const QString prompt = toc_prompt(q("T"), info, 10);
    EXPECT_TRUE(
        prompt.contains(q("NICHE: \nTARGET AUDIENCE: Baris satu.\nBaris dua.\n\nINSTRUKSI:")));
    EXPECT_FALSE(prompt.contains(q("ignored")));
    // A record that is not an object (hand-edited metadata) reads as empty fields.
    EXPECT_TRUE(toc_prompt(q("T"), Json("x"), 5).contains(q("NICHE: \nTARGET AUDIENCE: \n")));
}

// Lines are trimmed first, then blank lines and lines starting with # are dropped, even " #tag"
// with no space after the mark. Numbering, dashes, quotes, bold marks and duplicates stay. Dropped
// lines don't use up the count: with a heading, a blank line and seven titles, a count of 5 still
// gives T1 to T5. A count of 0 gives an empty list.
TEST(ParseTitles, KeepsModelTextDropsBlanksAndHeadings) {
    const struct {
        const char* reply;
        int count;
        QStringList expected;
    } cases[] = {
        {"1. Judul A\n2. Judul B", 5, {q("1. Judul A"), q("2. Judul B")}},
        {"## Judul-judul\n\nT1\nT2\nT3\nT4\nT5\nT6\nT7", 5, {"T1", "T2", "T3", "T4", "T5"}},
        {"A\r\nB\r\n", 5, {"A", "B"}},
        {"", 5, {}},
        {" \n\t\r\n \u00a0 ", 5, {}},
        {"Hanya satu baris tanpa line feed", 3, {q("Hanya satu baris tanpa line feed")}},
        {"- \"Sama\"\n- \"Sama\"\n**Tebal**\n #tag",
         5,
         {q("- \"Sama\""), q("- \"Sama\""), q("**Tebal**")}},
        {"  Café ☕ Résumé  \n日本語のタイトル", 5, {q("Café ☕ Résumé"), q("日本語のタイトル")}},
        {"A\nB", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(parse_titles(q(c.reply), c.count), c.expected);
    }
}

// Each field is found on its own and has its own fallback, so one missing label does not affect
// the others. Bullets are taken from the whole reply, not just below the SUB-NICHE label. They
// must start a line with - or •, while * and numbered lines don't count, and the first three win.
TEST(ParseNiche, RepliesGiveTheDefinedRecord) {
    // Six words, each of at least four letters, so the keyword fallback has one more candidate
    // than it may take.
    const char* const kTitle = "Cara Sukses Bisnis Online untuk Pemula";
    // The title's first five words in lower case; "pemula" is the sixth and is cut.
    const Json kTitleKeywords = texts({"cara", "sukses", "bisnis", "online", "untuk"});
    // Unlike the keywords, the audience fallback repeats the title in its original letter case.
    const char* const kFallbackAudience =
        "General audience interested in Cara Sukses Bisnis Online untuk Pemula";
    // Several rows fix results that look odd but are relied on. The closing asterisks of a bold
    // label become part of the niche. The niche runs to the end of its line, even across other
    // labels, while the audience stops at the keywords label unless that label is the first text
    // after its own. A lone label gives an empty niche, but an empty reply gives "General". Blank
    // keywords are skipped, and a reply's list is not cut at five: a to f are all kept.
    const struct {
        const char* name;
        const char* reply;
        Json expected;
    } cases[] = {
        {"exact format",
         "NICHE UTAMA:  Personal Finance \n\nSUB-NICHE:\n- Budgeting \n- Investing\n-  Debt\n\n"
         "TARGET AUDIENCE: Pekerja muda. Mereka ingin menabung.\n\n"
         "SEO KEYWORDS: budget, saving , invest,debt, money ",
         niche_record("Personal Finance", texts({"Budgeting", "Investing", "Debt"}),
                      "Pekerja muda. Mereka ingin menabung.",
                      texts({"budget", "saving", "invest", "debt", "money"}))},
        {"bold label", "**NICHE UTAMA:** Health\n- a\nTARGET AUDIENCE: x\nSEO KEYWORDS: k",
         niche_record("** Health", texts({"a"}), "x", texts({"k"}))},
        {"six bullets, first three count",
         "NICHE UTAMA: N\nSUB-NICHE:\n- s1\n- s2\n- s3\n- s4\n- s5\n- s6\nTARGET AUDIENCE: A\n"
         "SEO KEYWORDS: k",
         niche_record("N", texts({"s1", "s2", "s3"}), "A", texts({"k"}))},
        {"sub-niches from audience bullets",
         "NICHE UTAMA: N\nSUB-NICHE: none\nTARGET AUDIENCE:\n* bintang\n1. angka\n- Ibu rumah "
         "tangga\n"
         "• Mahasiswa\nSEO KEYWORDS: k",
         niche_record("N", texts({"Ibu rumah tangga", "Mahasiswa"}),
                      "* bintang\n1. angka\n- Ibu rumah tangga\n• Mahasiswa", texts({"k"}))},
        {"empty keyword item",
         "NICHE UTAMA: N\n- s\nTARGET AUDIENCE: A\nSEO KEYWORDS: a, b, , c, d, e, f",
         niche_record("N", texts({"s"}), "A", texts({"a", "b", "c", "d", "e", "f"}))},
        {"no keywords line: first five long words of the title",
         "NICHE UTAMA: N\n- s\nTARGET AUDIENCE: A",
         niche_record("N", texts({"s"}), "A", kTitleKeywords)},
        {"audience label alone, keywords line next",
         "NICHE UTAMA: N\n- s\nTARGET AUDIENCE:\nSEO KEYWORDS: x, y",
         niche_record("N", texts({"s"}), "SEO KEYWORDS: x, y", texts({"x", "y"}))},
        {"label alone on its line takes the next non-blank line",
         "NICHE UTAMA:\n\n   Kesehatan Mental  \n-\n\n  Tidur  \nTARGET AUDIENCE: A\nSEO KEYWORDS: "
         "k",
         niche_record("Kesehatan Mental", texts({"Tidur"}), "A", texts({"k"}))},
        {"labels in any letter case, CR LF line ends",
         "niche utama: Fitness\r\nSub-niche:\r\n- Lari\r\n- Yoga\r\nTarget Audience: Pemula.\r\n"
         "Kalimat dua.\r\nseo keywords: lari, yoga\r\n",
         niche_record("Fitness", texts({"Lari", "Yoga"}), "Pemula.\r\nKalimat dua.",
                      texts({"lari", "yoga"}))},
        {"no line feed at all",
         "NICHE UTAMA: Kesehatan - a TARGET AUDIENCE: Ibu SEO KEYWORDS: k1, k2",
         niche_record("Kesehatan - a TARGET AUDIENCE: Ibu SEO KEYWORDS: k1, k2", kDefaultSubs,
                      "Ibu", texts({"k1", "k2"}))},
        {"no labels: niche from the first line without colons",
         "\n  Digital Marketing: strategi: dasar \nlainnya",
         niche_record("Digital Marketing strategi dasar", kDefaultSubs, kFallbackAudience,
                      kTitleKeywords)},
        {"first line only the label stays empty",
         "NICHE UTAMA:", niche_record("", kDefaultSubs, kFallbackAudience, kTitleKeywords)},
        {"empty reply", "",
         niche_record("General", kDefaultSubs, kFallbackAudience, kTitleKeywords)},
        {"white space only", " \r\n\t\n \u3000 ",
         niche_record("General", kDefaultSubs, kFallbackAudience, kTitleKeywords)},
        {"unicode survives",
         "NICHE UTAMA: Kuliner 🍜 日本\n- Café & Pâtisserie\n• Ramen 🍥\nTARGET AUDIENCE: Pécheurs.\n"
         "SEO KEYWORDS: résumé, 寿司, 🍣",
         niche_record("Kuliner 🍜 日本", texts({"Café & Pâtisserie", "Ramen 🍥"}), "Pécheurs.",
                      texts({"résumé", "寿司", "🍣"}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same title goes into every row, so a fallback value in the result can be told apart
        // from text taken from the reply.
        EXPECT_EQ(parse_niche(q(c.reply), q(kTitle)), c.expected);
    }
}

// Words are split at white space, including tabs and no-break spaces, then lower-cased and kept if
// they have at least four code points, up to five words. The length is measured after
// lower-casing, otherwise "İyi" would be too short. Punctuation counts and stays, as in "uang,".
// If no word qualifies, three fixed keywords are used.
TEST(ParseNiche, KeywordFallbackCountsCodePointsAndLowerCasesUnicode) {
    const struct {
        const char* title;
        Json expected;
    } cases[] = {
        // "été" is 3 code points (5 bytes), two emoji are 2 code points (4 UTF-16 units).
        {"ÉTUDE été 🚀🚀 Ωμέγα\u00a0Größe\tUang, ab", texts({"étude", "ωμέγα", "größe", "uang,"})},
        // A capital sigma ends a word as the final sigma, also before in-word punctuation; the
        // dotted capital I lower-cases to two code points, so "İyi" counts four.
        {"ΟΔΟΣ ΜΥΘΟΣ. ΣΟΦΟΣ İyi ΑΣΤΡΟ ΟΔΟΣ",
         texts({"οδος", "μυθος.", "σοφος", "i\u0307yi", "αστρο"})},
        {"Satu Dua Tiga Empat Lima Enam Tujuh Delapan",
         texts({"satu", "tiga", "empat", "lima", "enam"})},
        {"Ab cd 🚀🚀🚀", texts({"ebook", "guide", "tutorial"})},
        {"", texts({"ebook", "guide", "tutorial"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The reply has no keywords label, which forces the title to be used.
        EXPECT_EQ(parse_niche(q("NICHE UTAMA: N"), q(c.title))["seo_keywords"], c.expected);
    }
}

// Guards against input size changing the outcome, for example by a search that gives up and lets a
// fallback take over.
TEST(ParseNiche, HugeRepliesKeepTheirResult) {
    // Many blank and space-only lines before the only bullet: every line start is a candidate.
    QString blanks = q("NICHE UTAMA: N\n");
    // Each round adds a line with one space and an empty line, three characters in all, so the
    // loop yields 750,000 characters.
    for (int i = 0; i < 250'000; ++i) blanks += q(" \n\n");
    blanks += q("  - terakhir\nSEO KEYWORDS: k");
    // Confirms that the input really is large, so the next check can't pass on a short string by
    // accident.
    EXPECT_GT(blanks.size(), 700'000);
    EXPECT_EQ(parse_niche(blanks, q("T"))["sub_niches"], texts({"terakhir"}));

    // One megabyte on a single line after each label.
    const QString filler(1'000'000, QLatin1Char('x'));
    const QString one_line = q("NICHE UTAMA: ") + filler + q("\nTARGET AUDIENCE: ") + filler;
    const Json record = parse_niche(one_line, q("T"));
    // The size is in bytes, which equals the character count here because the filler is ASCII. An
    // exact match shows that nothing was cut or added.
    EXPECT_EQ(record["niche"].get<std::string>().size(), 1'000'000u);
    EXPECT_EQ(record["target_audience"].get<std::string>().size(), 1'000'000u);

    // The other parsers over a megabyte: one line without a line feed, and many CR LF lines.
    EXPECT_EQ(parse_titles(filler, 5), QStringList{filler});
    QString chapters;
    while (chapters.size() < 1'000'000) chapters += q("Bab 2: Dua 🚀\r\nBAB 3: lewat\r\n");
    const Json entries = parse_table_of_contents(chapters);
    // Each round contains "Bab 2" once, so counting it gives the expected number of entries; the
    // upper-case BAB lines must add none.
    EXPECT_EQ(entries.size(), size_t(chapters.count(q("Bab 2"))));
    EXPECT_EQ(entries.back(), toc({{2, "Dua 🚀"}}).front());
}

// A surrogate without its partner makes the text invalid UTF-16, and a matcher that refuses such
// text would find no label after it. The result would then be the default sub-niches and, since
// the title "T" is too short, the three fixed keywords.
TEST(ParseNiche, LoneSurrogateDoesNotHideTheLabels) {
    const QString reply = q("NICHE UTAMA: A") + QChar(0xD800) + q("\n- s\nSEO KEYWORDS: k");
    const Json record = parse_niche(reply, q("T"));
    EXPECT_EQ(record["sub_niches"], texts({"s"}));
    EXPECT_EQ(record["seo_keywords"], texts({"k"}));
}

// The title goes into the audience sentence only. "Yoga" has four letters and would qualify as a
// keyword in parse_niche, yet the keywords here are a fixed list.
TEST(NicheErrorRecord, CarriesTheTitle) {
    EXPECT_EQ(niche_error_record(q("Yoga 🧘")),
              niche_record("General",
                           texts({"Beginner Friendly", "Practical Tips", "Step-by-Step Guide"}),
                           "General audience interested in learning about Yoga 🧘. Suitable for "
                           "beginners to intermediate readers seeking practical knowledge.",
                           texts({"guide", "tutorial", "tips", "beginner", "practical"})));
}

// Single quotes are the default. Double quotes are chosen when the text has an apostrophe but no
// double quote; with both present, single quotes return and the apostrophe is escaped.
// Backslashes, line breaks and tabs are escaped too, while accented letters, emoji and Japanese
// stay readable.
TEST(Repr, QuotesAndEscapesLikeTheLog) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"plain", "'plain'"},
        {"", "''"},
        {"it's", "\"it's\""},
        {"say \"hi\"", "'say \"hi\"'"},
        {"it's \"x\"", "'it\\'s \"x\"'"},
        {"a\\b", "'a\\\\b'"},
        {"l1\nl2\r\tend", "'l1\\nl2\\r\\tend'"},
        {"it's\\\n", "\"it's\\\\\\n\""},
        {"Café 🍜 日本", "'Café 🍜 日本'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(repr_text(q(c.text)), q(c.expected));
    }
    // Fields print in the order they were inserted, and nested lists use the same quoting as
    // single texts.
    EXPECT_EQ(repr(niche_record("Personal Finance", texts({"Budgeting", "Investing", "Debt"}),
                                "Young workers.", texts({"budget", "saving"}))),
              q("{'niche': 'Personal Finance', 'sub_niches': ['Budgeting', 'Investing', 'Debt'], "
                "'target_audience': 'Young workers.', 'seo_keywords': ['budget', 'saving']}"));
    EXPECT_EQ(repr(niche_record("", Json::array(), "", Json::array())),
              q("{'niche': '', 'sub_niches': [], 'target_audience': '', 'seo_keywords': []}"));
}

// A line counts if, after optional leading space, it has "Bab" in exactly this letter case, white
// space, a whole number with an optional sign directly before it, and a colon. The first colon
// ends the number and later ones belong to the title. Entries are neither sorted, renumbered nor
// merged, and digits of other scripts are read by value, so ٣ gives 3.
TEST(ParseTableOfContents, ReadsBabLinesAsWritten) {
    const struct {
        const char* name;
        const char* reply;
        Json expected;
    } cases[] = {
        {"ten chapters, titles trimmed",
         "Bab 1:  Satu \nBab 2: Dua\nBab 3: Tiga\nBab 4: Empat\nBab 5: Lima\nBab 6: Enam\n"
         "Bab 7: Tujuh\nBab 8: Delapan\nBab 9: Sembilan\nBab 10:\tSepuluh\t",
         toc({{1, "Satu"},
              {2, "Dua"},
              {3, "Tiga"},
              {4, "Empat"},
              {5, "Lima"},
              {6, "Enam"},
              {7, "Tujuh"},
              {8, "Delapan"},
              {9, "Sembilan"},
              {10, "Sepuluh"}})},
        {"further colons stay in the title", "Bab 3: Strategi: Langkah Awal",
         toc({{3, "Strategi: Langkah Awal"}})},
        {"empty title", "Bab 4:", toc({{4, ""}})},
        {"skipped lines",
         "Bab Satu: Pengantar\nBAB 5: Penutup\n**Bab 2: Tebal**\nBab 6 tanpa titik dua\n"
         "bab 7: kecil\n1. Bab 8: bernomor\nBabak 9: kata lain\nBab : tanpa nomor\nBab 1.5: "
         "pecahan\n"
         "Bab - 2: spasi setelah tanda",
         toc({})},
        {"zero-padded number before a spaced colon", "Bab 07 : Evaluasi", toc({{7, "Evaluasi"}})},
        {"introduction ignored, leading space trimmed",
         "Berikut daftar isi untuk ebook Anda:\n\n  Bab 1: Awal\nBab 2: Akhir\n\nSemoga membantu!",
         toc({{1, "Awal"}, {2, "Akhir"}})},
        {"order, repeats, gaps, zero and signs kept",
         "Bab 3: C\nBab 1: A\nBab 1: A lagi\nBab 0: Nol\nBab -2: Negatif\nBab +12: Plus",
         toc({{3, "C"}, {1, "A"}, {1, "A lagi"}, {0, "Nol"}, {-2, "Negatif"}, {12, "Plus"}})},
        {"CR LF and unicode", "Bab 1: Café ☕\r\nBab 2: 日本語\r\nBab ٣: Angka Arab\r\n",
         toc({{1, "Café ☕"}, {2, "日本語"}, {3, "Angka Arab"}})},
        {"no Bab line", "Daftar isi:\n1. Pengantar\n2. Penutup", toc({})},
        {"empty", "", toc({})},
        {"white space only", " \r\n\t\n \u3000 ", toc({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_table_of_contents(q(c.reply)), c.expected);
    }

    // Numbers by the one chapter-number rule: any integer that fits 64 bits, nothing past it.
    const char* const big =
        "Bab 2147483647: A\nBab 2147483648: B\nBab -2147483649: C\nBab 99999999999: D\n"
        "Bab 9223372036854775807: E\nBab -9223372036854775808: F\n"
        "Bab 9223372036854775808: skip\nBab -9223372036854775809: skip\n"
        "Bab 18446744073709551616: skip\nBab 99999999999999999999999: skip";
    // Lines outside the 64-bit range are skipped, not clamped or wrapped. 18446744073709551616 is
    // 2 to the power of 64, which would turn into chapter 0 if it wrapped.
    EXPECT_EQ(parse_table_of_contents(q(big)), toc({{2147483647, "A"},
                                                    {2147483648LL, "B"},
                                                    {-2147483649LL, "C"},
                                                    {99999999999LL, "D"},
                                                    {std::numeric_limits<qint64>::max(), "E"},
                                                    {std::numeric_limits<qint64>::min(), "F"}}));

    QString twelve;
    // Both %1 marks take the same number, giving lines such as "Bab 12: Judul 12".
    for (int i = 1; i <= 12; ++i) twelve += QStringLiteral("Bab %1: Judul %1\n").arg(i);
    // The parser is given no chapter count, so it returns every matching line, here more than ten.
    EXPECT_EQ(parse_table_of_contents(twelve).size(), 12u);
}
