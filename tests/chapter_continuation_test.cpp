// Going on with a cut chapter: where the text is cut back to, what the request carries of it, and
// how the continuation joins it.
#include "modules/generation/chapter_continuation.h"

#include <gtest/gtest.h>

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

namespace cc = chapter_continuation;
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// The text so far goes out exactly as stored, half-written last sentence and all, and the
// instruction names the words the model is to begin with.
TEST(ChapterContinuationTest, TheRequestCarriesTheTextAsStored) {
    const QString text = q("Paragraf utuh.\n\nKalimat yang terhenti di tengah kal");
    const auto messages = cc::request_messages(q("sistem"), q("prompt bab"), text);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].role, q("system"));
    EXPECT_EQ(messages[1].content, q("prompt bab"));
    EXPECT_EQ(messages[2].role, q("assistant"));
    EXPECT_EQ(messages[2].content, text);
    EXPECT_EQ(messages[3].role, q("user"));
    EXPECT_TRUE(messages[3].content.startsWith(q("Bab di atas terhenti sebelum selesai.")));
    EXPECT_TRUE(
        messages[3].content.contains(q("\nParagraf utuh.\n\nKalimat yang terhenti di "
                                       "tengah kal\n")))
        << messages[3].content.toStdString();

    // A long text: the seam is its last few words, from a word's start.
    const QString seam = cc::seam_words(q("Kata ").repeated(40) + q("akhir yang terpo  \n"));
    EXPECT_TRUE(seam.endsWith(q("Kata akhir yang terpo"))) << seam.toStdString();
    EXPECT_LE(seam.size(), 60);
    EXPECT_TRUE(seam.startsWith(q("Kata ")));
}

TEST(ChapterContinuationTest, TheSeamIsCleanAndRepeatedWordsGo) {
    struct Case {
        const char* kept;
        const char* continuation;
        const char* joined;
    };
    const Case cases[] = {
        // Same paragraph, a sentence boundary.
        {"Kalimat pertama.", "Kalimat kedua.", "Kalimat pertama. Kalimat kedua."},
        // The model repeats the last sentence, then goes on.
        {"Awal. Kalimat terakhir yang utuh.", "Kalimat terakhir yang utuh. Lalu berikutnya.",
         "Awal. Kalimat terakhir yang utuh. Lalu berikutnya."},
        // ... and the whole of what it was given ends in a new paragraph.
        {"Awal cerita.", "Awal cerita.\n\nBab berlanjut.", "Awal cerita.\n\nBab berlanjut."},
        // A new block: after a kept line break, or a heading, list, table or quote.
        {"Paragraf utuh.\n\n", "Paragraf kedua.", "Paragraf utuh.\n\nParagraf kedua."},
        {"Paragraf utuh.", "\nParagraf kedua.", "Paragraf utuh.\n\nParagraf kedua."},
        {"Paragraf utuh.", "## Subjudul\n\nIsi.", "Paragraf utuh.\n\n## Subjudul\n\nIsi."},
        {"Daftar:", "- satu\n- dua", "Daftar:\n\n- satu\n- dua"},
        {"Tabel:", "| a | b |", "Tabel:\n\n| a | b |"},
        // A text without a boundary goes on mid-sentence; punctuation sits on its word.
        {"tanpa titik dan", "koma di sini.", "tanpa titik dan koma di sini."},
        {"tanpa titik", ", lalu koma.", "tanpa titik, lalu koma."},
        // A short word shared by chance is not an overlap.
        {"Ini dia.", "dia pergi.", "Ini dia. dia pergi."},
        // Nothing new: the text stays.
        {"Sudah lengkap.", "  Sudah lengkap.  ", "Sudah lengkap."},
        {"Sudah lengkap.", "   ", "Sudah lengkap."},
        // Cut mid-sentence: the text stays whole and the words go on.
        {"Kalimat ini terpotong di tengah", "kalimat dan selesai.",
         "Kalimat ini terpotong di tengah kalimat dan selesai."},
        // Cut inside a word, and the model repeats the words it was given: the word goes on.
        {"Awal. Kalimat yang terpo", "Kalimat yang terpotong kini selesai.",
         "Awal. Kalimat yang terpotong kini selesai."},
        // The repeat may lay out its blanks differently.
        {"Baris satu\ndan dua yang ber", "Baris satu dan dua yang berakhir di sini.",
         "Baris satu\ndan dua yang berakhir di sini."},
        // Inside a table the rows go on, with no blank line between them.
        {"| A | B |\n|---|---|\n| 1 | 2 |", "\n\n| 3 | 4 |",
         "| A | B |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |"},
        {"| A | B |\n|---|---|\n| 1 | 2 |\n", "| 3 | 4 |",
         "| A | B |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |"},
        {"| A | B |\n|---|---|\n| kopi | 2", "| kopi | 20 |\n| teh | 15 |",
         "| A | B |\n|---|---|\n| kopi | 20 |\n| teh | 15 |"},
        // ... and a list's items.
        {"Daftar:\n\n- satu\n- dua", "\n\n- tiga", "Daftar:\n\n- satu\n- dua\n- tiga"},
        // Blanks the stored text ends with stay; nothing is doubled.
        {"Selesai.  ", "Lalu.", "Selesai.  Lalu."},
        {"Paragraf.\n", "\n\nBaru.", "Paragraf.\n\nBaru."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cc::join(q(c.kept), q(c.continuation)), q(c.joined)) << c.kept;
}

TEST(ChapterContinuationTest, TheRequestCarriesABoundedTailFromAParagraphStart) {
    const QString short_text = q("Pendek. Sekali.");
    EXPECT_EQ(cc::tail_for_request(short_text), short_text);

    QString long_text;
    for (int i = 0; long_text.size() < 3 * cc::kLongestTail; ++i)
        long_text += q("Paragraf nomor %1 berisi beberapa kalimat. Kalimat kedua.\n\n").arg(i);
    long_text += q("Paragraf terakhir.");
    const QString tail = cc::tail_for_request(long_text);
    EXPECT_LE(tail.size(), cc::kLongestTail);
    EXPECT_GT(tail.size(), cc::kLongestTail - 200);
    EXPECT_TRUE(tail.startsWith(q("Paragraf nomor "))) << tail.left(40).toStdString();
    EXPECT_TRUE(long_text.endsWith(tail));

    // One endless line: cut at a sentence, or else at the bound.
    const QString line = QString(3 * cc::kLongestTail, u'x');
    EXPECT_EQ(cc::tail_for_request(line).size(), cc::kLongestTail);
}

}  // namespace
