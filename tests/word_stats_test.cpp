// Words per chapter and per book, counted as the edit dialog counts them, and the mark for a
// chapter far below what its token budget allows.
#include "modules/generation/word_stats.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>

#include "app/services.h"
#include "modules/generation/ebook_generator.h"
#include "platform/text_utils.h"
#include "support/preview_fixture.h"
#include "ui/main_window.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using preview_fixture::q;

// 2000 tokens allow about 1500 words; a third of that is 500.
TEST(WordStats, ShortMeansUnderAThirdOfWhatTheBudgetAllows) {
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
        qsizetype counted;  // text::word_count, as shown
        bool is_short;      // with 2000 tokens
    };
    const Case cases[] = {
        {"empty: nothing written yet", QString(), 0, false},
        {"blank only", q(" \n\t\u3000 "), 0, false},
        {"499 words", words(499), 499, true},
        {"500 words", words(500), 500, false},
        // No blanks between words: the edit dialog counts one run; measured per character, a
        // full chapter is not taken for a short one.
        {"Chinese, 600 characters", QString(600, QChar(0x6587)), 1, false},
        {"Japanese, 300 characters", QString(300, QChar(0x3042)), 1, true},
        {"Chinese with blanks", q("中文 文本 测试"), 3, true},
        // An emoji is one code point (two UTF-16 units) and joins the word it touches.
        {"emoji", q("Halo 😀 dunia😀 👋🏽"), 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text::word_count(c.text), c.counted);
        EXPECT_EQ(word_stats::is_short(c.text, 2000), c.is_short);
    }
}

TEST(WordStats, TheBookCountsTheChaptersOfItsTable) {
    EbookProject project;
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
    EXPECT_EQ(book.chapters, 4);
    EXPECT_EQ(book.written, 2);
    EXPECT_EQ(book.total_words, 3 + 4);
    EXPECT_EQ(book.short_chapters, 2);
    EXPECT_EQ(word_stats::count_book(project, 8).short_chapters, 0);  // 8 tokens allow 6 words
}

// The line under the preview's text follows the shown chapter and the token budget.
class PreviewWordsTest : public preview_fixture::PreviewTest {};

TEST_F(PreviewWordsTest, TheLineUnderTheTextShowsTheChapterAndTheBook) {
    QStringList long_words;
    for (int i = 0; i < 600; ++i) long_words << q("kata");
    const std::string long_text = long_words.join(q(" ")).toStdString();
    make_project({{1, "Panjang"}, {2, "Pendek"}, {3, "Kosong"}, {4, "Sinar"}},
                 {{"1", long_text.c_str()}, {"2", "Dua kata."}, {"4", "文章文章 と 😀👍"}});
    auto* line = app.find<QLabel>(q("preview_word_count"));
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->text().isEmpty());
    refill();
    const QString total = q(" | Total buku: 605 kata");
    EXPECT_EQ(line->text(), q("📝 Bab 1: 600 kata") + total);
    combo()->setCurrentIndex(1);
    EXPECT_EQ(line->text(), q("📝 Bab 2: 2 kata ⚠ kurang dari sepertiga panjang yang dimungkinkan "
                              "2,000 token (±1,500 kata)") +
                                total);
    combo()->setCurrentIndex(2);
    EXPECT_EQ(line->text(), q("📝 Bab 3: 0 kata") + total);
    combo()->setCurrentIndex(3);
    EXPECT_EQ(line->text(), q("📝 Bab 4: 3 kata ⚠ kurang dari sepertiga panjang yang dimungkinkan "
                              "2,000 token (±1,500 kata)") +
                                total);

    // A smaller budget allows fewer words: 600 are no longer short, and neither are two with 8.
    app.services->app_settings.set(q("max_tokens_per_chapter"), 8);
    combo()->setCurrentIndex(1);
    EXPECT_EQ(line->text(), q("📝 Bab 2: 2 kata") + total);

    app.dialogs.expect(UserDialogs::Kind::Question, q("yes"));
    app.dialogs.expect(UserDialogs::Kind::Information);
    app.find<QAction>(q("action_new_project"))->trigger();
    EXPECT_TRUE(line->text().isEmpty());
}

}  // namespace
