// Going on with a cut chapter: where the text is cut back to, what the request carries of it, and
// how the continuation joins it.
#include "modules/generation/chapter_continuation.h"

#include <gtest/gtest.h>

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

namespace cc = chapter_continuation;
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(ChapterContinuationTest, TheTextIsKeptUpToItsLastWholeSentenceOrBlock) {
    struct Case {
        const char* text;
        const char* kept;
    };
    const Case cases[] = {
        {"Satu. Dua yang terhen", "Satu."},
        {"Satu! Dua? Tiga belum", "Satu! Dua?"},
        {"Dia berkata \"cukup.\" Lalu dia per", "Dia berkata \"cukup.\""},
        {"Paragraf utuh.\n\nParagraf kedua tanpa akhir", "Paragraf utuh.\n\n"},
        {"## Judul\n\n- butir satu\n- butir du", "## Judul\n\n- butir satu\n"},
        {"Sudah selesai.  \n", "Sudah selesai."},
        {"Angka 3.5 persen dan ter", "Angka 3.5 persen dan ter"},  // no boundary: kept whole
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(cc::kept_part(q(c.text)), q(c.kept)) << c.text;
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
