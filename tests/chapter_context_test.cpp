// The book's context a chapter request carries: its exact text, and its bounds.
#include "modules/generation/chapter_context.h"

#include <gtest/gtest.h>

// Kept in the global namespace, where QString lives, so that GoogleTest's lookup finds it.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

namespace cx = chapter_context;
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Chapters are numbered from 1, and each title ends in its number: the stem "J" with two chapters
// gives "J1" and "J2".
Json toc_of(int chapters, const QString& title_stem) {
    Json toc = Json::array();
    for (int i = 1; i <= chapters; ++i)
        toc.push_back({{"chapter_number", i},
                       {"chapter_title", (title_stem + QString::number(i)).toStdString()}});
    return toc;
}

TEST(ChapterContextTest, TheTitleTheContentsAndThePreviousChapter) {
    const Json toc = toc_of(3, q("Judul "));
    // Without a previous chapter the block ends after the instruction on focus. The arrow marks
    // just the chapter asked for.
    EXPECT_EQ(cx::block(q("Buku Kopi"), toc, 2, std::nullopt),
              q("KONTEKS BUKU:\n"
                "Judul buku: Buku Kopi\n"
                "Daftar isi:\n"
                "1. Judul 1\n"
                "2. Judul 2  ← bab yang sedang ditulis\n"
                "3. Judul 3\n"
                "Bab ini adalah bab ke-2 dari 3. Fokus pada isi bab ini saja: jangan mengulang "
                "materi yang dibahas bab lain di daftar isi, cukup rujuk bab itu bila perlu.\n"));
    const QString with_summary =
        cx::block(q("Buku Kopi"), toc, 2, cx::PreviousChapter{1, q("Judul 1"), q("Isi singkat.")});
    EXPECT_TRUE(with_summary.endsWith(
        q("\nRingkasan bab sebelumnya (Bab 1: Judul 1):\nIsi singkat.\n"
          "Sambungkan alurnya dengan bab sebelumnya tanpa mengulang isinya.\n")))
        << with_summary.toStdString();
}

TEST(ChapterContextTest, LongTitlesManyChaptersAndLongSummariesStayBounded) {
    // 30 chapters of 300-character titles: every chapter listed, each title cut.
    const QString long_stem = QString(300, u'a') + q(" ");
    const QString thirty = cx::block(long_stem, toc_of(30, long_stem), 30, std::nullopt);
    // The leading newline ties the number to the start of a line, so "1." is not found inside
    // "11." or "21.".
    for (int i = 1; i <= 30; ++i) EXPECT_TRUE(thirty.contains(q("\n%1. aaa").arg(i))) << i;
    // The extra 1000 leaves room for the text around the list, including the book title, which is
    // over 300 characters long here.
    EXPECT_LT(thirty.size(), cx::kLongestContents + 1000);

    // 400 chapters: the ones nearest this chapter, the rest counted.
    const QString many = cx::block(q("Buku"), toc_of(400, long_stem), 200, std::nullopt);
    EXPECT_LT(many.size(), cx::kLongestContents + 1000);
    EXPECT_TRUE(many.contains(q("\n200. "))) << many.left(300).toStdString();
    // Chapter 200 lies in the middle of 400, so chapters are left out on both sides and each side
    // gets its own count.
    EXPECT_TRUE(many.contains(q("bab sebelumnya)\n")));
    EXPECT_TRUE(many.contains(q("bab berikutnya)\n")));

    // 32 characters repeated 200 times make 6400, meant to exceed the summary's bound.
    const QString summary = q("Kalimat ringkasan yang panjang. ").repeated(200);
    const QString with_summary =
        cx::block(q("Buku"), toc_of(2, q("J")), 2, cx::PreviousChapter{1, q("J1"), summary});
    EXPECT_LT(with_summary.size(), 600 + cx::kLongestSummary);
    // The cut falls at the end of a word, and the ellipsis shows that text was left out.
    EXPECT_TRUE(with_summary.contains(q("panjang. …\n")));
}

TEST(ChapterContextTest, AFingerprintFollowsTheText) {
    // The same text must give the same value each time, and one changed character another.
    EXPECT_EQ(cx::fingerprint(q("Teks bab.")), cx::fingerprint(q("Teks bab.")));
    EXPECT_NE(cx::fingerprint(q("Teks bab.")), cx::fingerprint(q("Teks bab!")));
}

}  // namespace
