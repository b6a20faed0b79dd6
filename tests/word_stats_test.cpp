// Words per chapter and per book, counted one way for the preview, the short-chapter mark and the
// statistics, and the mark for a chapter far below what its token budget allows.
#include "modules/generation/word_stats.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "app/services.h"
#include "modules/generation/ebook_generator.h"
#include "support/preview_fixture.h"
#include "ui/main_window.h"

// Checks that one word count and one shortness rule give the same figures wherever they are shown.
// The first tests call word_stats directly with literal texts, budgets and a hand-built project.
// The fixture tests then drive the main window and compare whole label and dialog strings, so a
// change of wording, number format or counting rule fails them. Budgets come from the
// max_tokens_per_chapter setting, and scripted replies stand in for the generated chapters.
// PrintTo lets gtest show a QString as readable text in a failure; it sits outside the unnamed
// namespace so that argument-dependent lookup finds it.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using preview_fixture::q;
using Kind = UserDialogs::Kind;

// Words by Unicode's word boundaries: marks and emoji are no words, each kanji and kana is one.
TEST(WordStats, WordsFollowUnicodeWordBoundaries) {
    // An apostrophe, decimal point or digit comma between characters keeps a word whole, while a
    // hyphen splits it: don't, e, mail, 3.14 and 1,000 make 5. Hiragana and Chinese characters
    // count singly, but a run of katakana is one word, and Korean is counted by its spaced groups.
    // A change of script also ends a word, so "word日本" gives 1 + 2.
    const struct {
        const char* text;
        qsizetype words;
    } cases[] = {
        {"", 0},
        {" \n\t\u3000 ", 0},
        {"Halo dunia, apa kabar?", 4},
        {"don't e-mail 3.14 1,000", 5},
        {"## Judul **tebal** - item | a |\n---", 4},
        {"中文文本测试", 6},
        {"日本語の文章です。", 8},
        {"カタカナ", 1},
        {"한국어 문장 입니다", 3},
        {"mix 中文 word日本", 6},
        {"Halo 😀 dunia😀 👋🏽", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(word_stats::count_words(q(c.text)), c.words) << c.text;
}

// 2000 tokens allow about 1500 words; a third of that is 500.
TEST(WordStats, ShortMeansUnderAThirdOfWhatTheBudgetAllows) {
    // Three words for every four tokens: 2000 * 3 / 4 = 1500.
    EXPECT_EQ(word_stats::words_for_tokens(2000), 1500);
    EXPECT_EQ(word_stats::words_for_tokens(500), 375);
    EXPECT_EQ(word_stats::words_for_tokens(0), 0);

    const auto words = [](int n) {
        QStringList list;
        for (int i = 0; i < n; ++i) list << q("kata");
        return list.join(q(" "));
    };
    struct Case {
        const char* name;
        QString text;
        bool is_short;  // with 2000 tokens
    };
    // The limit itself is not short: 499 is under 1500 / 3, 500 is not. A text without a single
    // word is never marked, so an empty chapter is not reported as a short one.
    const Case cases[] = {
        {"empty: nothing written yet", QString(), false},
        {"no word at all", q("--- 😀 **"), false},
        {"499 words", words(499), true},
        {"500 words", words(500), false},
        {"Chinese, 600 characters", QString(600, QChar(0x6587)), false},
        {"Japanese, 300 characters", QString(300, QChar(0x3042)), true},
        {"Chinese with blanks", q("中文 文本 测试"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(word_stats::is_short(c.text, 2000), c.is_short);
    }
}

TEST(WordStats, TheBookCountsTheChaptersOfItsTable) {
    EbookProject project;
    // The fourth number is a string on purpose: the entry still counts as a chapter, but the text
    // stored under "4" is not taken as its content.
    project.table_of_contents =
        Json::array({Json{{"chapter_number", 1}, {"chapter_title", "A"}},
                     Json{{"chapter_number", 2}, {"chapter_title", "B"}},
                     Json{{"chapter_number", 3}, {"chapter_title", "C"}},
                     Json{{"chapter_number", "4"}, {"chapter_title", "D"}}});
    project.chapters_content = Json{{"1", "satu dua tiga"},
                                    {"2", ""},
                                    {"3", "日本語 の 文章 😀"},
                                    {"4", "tidak di daftar"},
                                    {"9", "bab yatim tidak dihitung"}};
    const word_stats::Book book = word_stats::count_book(project, 2000);
    // Four table entries, of which only 1 and 3 have counted text. Chapter 3 gives 3 + 1 + 2 = 6
    // words, its emoji none, and key 9 is left out because the table doesn't list it.
    EXPECT_EQ(book.chapters, 4);
    EXPECT_EQ(book.written, 2);
    EXPECT_EQ(book.total_words, 3 + 6);
    EXPECT_EQ(book.short_chapters, 2);
    // A third of 6 is 2, and neither 3 nor 6 words fall under that.
    EXPECT_EQ(word_stats::count_book(project, 8).short_chapters, 0);  // 8 tokens allow 6 words
}

// The line under the preview's text follows the shown chapter and the token budget.
class PreviewWordsTest : public preview_fixture::PreviewTest {};

TEST_F(PreviewWordsTest, TheLineUnderTheTextShowsTheChapterAndTheBook) {
    QStringList long_words;
    for (int i = 0; i < 600; ++i) long_words << q("kata");
    // Kept in a named string because the pointer from c_str() is valid only while this string
    // lives.
    const std::string long_text = long_words.join(q(" ")).toStdString();
    make_project({{1, "Panjang"}, {2, "Pendek"}, {3, "Kosong"}, {4, "Sinar"}},
                 {{"1", long_text.c_str()}, {"2", "Dua kata."}, {"4", "文章文章 と 😀👍"}});
    auto* line = app.find<QLabel>(q("preview_word_count"));
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->text().isEmpty());
    refill();
    // 600 + 2 + 0 + 5; the total stays the same whichever chapter is shown.
    const QString total = q(" | Total buku: 607 kata");
    EXPECT_EQ(line->text(), q("📝 Bab 1: 600 kata") + total);
    // Entries count from zero, so entry 1 is chapter 2.
    choose_entry(1);
    EXPECT_EQ(line->text(), q("📝 Bab 2: 2 kata ⚠ kurang dari sepertiga panjang yang dimungkinkan "
                              "2,000 token (±1,500 kata)") +
                                total);
    choose_entry(2);
    EXPECT_EQ(line->text(), q("📝 Bab 3: 0 kata") + total);
    choose_entry(3);
    EXPECT_EQ(line->text(), q("📝 Bab 4: 5 kata ⚠ kurang dari sepertiga panjang yang dimungkinkan "
                              "2,000 token (±1,500 kata)") +
                                total);

    // A smaller budget allows fewer words: 600 are no longer short, and neither are two with 8.
    app.services->app_settings.set(q("max_tokens_per_chapter"), 8);
    // Choosing the entry again rebuilds the line with the new budget: 8 tokens allow 6 words, and
    // 2 is not below a third of 6.
    choose_entry(1);
    EXPECT_EQ(line->text(), q("📝 Bab 2: 2 kata") + total);

    // Both answers are queued before the trigger, since the dialogs come up while the action runs.
    app.dialogs.expect(UserDialogs::Kind::Question, q("yes"));
    app.dialogs.expect(UserDialogs::Kind::Information);
    app.find<QAction>(q("action_new_project"))->trigger();
    EXPECT_TRUE(line->text().isEmpty());
}

// Latin, CJK and mixed chapters written by step 4: the step's summary, the last run's line and the
// preview's line give the same words, and mark the same chapters short.
TEST_F(PreviewWordsTest, ThePreviewTheMarkAndTheStatisticsAgree) {
    app.services->app_settings.set(q("max_tokens_per_chapter"), 40);  // 30 words; short below 10
    auto project = app.services->ebook_generator.create_new_project(q("Ide buku yang panjang"));
    for (int i = 1; i <= 3; ++i) {
        project->table_of_contents.push_back(
            Json{{"chapter_number", i}, {"chapter_title", json_io::sstr(q("Judul %1").arg(i))}});
    }
    project->save_project();
    const QString texts[] = {
        q("Menanam sayur di balkon itu mudah, murah, dan menyenangkan."),  // 9 words
        q("在阳台上种菜很容易。"),                                         // 9
        q("Pakai pot 30 cm untuk トマト dan 番茄 — hasilnya manis."),      // 11
    };
    // Replies are queued in chapter order, before the run that uses them up.
    for (const QString& text : texts) app.service.reply_text(text);
    // The project was made through the generator rather than the window, so the button is enabled
    // by hand; click() does nothing on a disabled button.
    button("btn_generate_chapters")->setEnabled(true);
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect(Kind::Information);
    button("btn_generate_chapters")->click();
    // Waits for the question and the closing message; stopping here on failure keeps back() below
    // from reading a missing record.
    ASSERT_TRUE(wait_for_records(2));

    EXPECT_EQ(word_stats::count_words(texts[0]), 9);
    EXPECT_EQ(word_stats::count_words(texts[1]), 9);
    EXPECT_EQ(word_stats::count_words(texts[2]), 11);
    EXPECT_TRUE(app.dialogs.records.back().text.contains(q("📊 Total: 3 bab\n📝 Total: 29 kata\n")))
        << app.dialogs.records.back().text.toStdString();
    // Chapters 1 and 2 have 9 words each, under the limit of 10; chapter 3 with 11 is not marked,
    // which makes 2 short ones out of 3.
    EXPECT_EQ(app.find<QLabel>(q("last_run_label"))->text(),
              q("📈 Run terakhir: 3 dari 3 bab ditulis, 29 kata ⚠ 2 bab kurang dari sepertiga "
                "panjang yang dimungkinkan 40 token"));
    auto* line = app.find<QLabel>(q("preview_word_count"));
    const QString mark =
        q(" ⚠ kurang dari sepertiga panjang yang dimungkinkan 40 token (±30 kata)");
    const QString total = q(" | Total buku: 29 kata");
    EXPECT_EQ(line->text(), q("📝 Bab 1: 9 kata") + mark + total);
    choose_entry(1);
    EXPECT_EQ(line->text(), q("📝 Bab 2: 9 kata") + mark + total);
    choose_entry(2);
    EXPECT_EQ(line->text(), q("📝 Bab 3: 11 kata") + total);
}

}  // namespace
