/*
 * Builds a long synthetic book that strains renderers, and gives tests the sentences and counts to
 * look for afterwards. make_book() calls chapter_text() for one chapter after another, which mixes
 * random prose from Words with fixed Markdown blocks until the chapter is long enough. Each
 * chapter seeds its own generator with its number, so no random state passes from one chapter to
 * the next. The constants in the header decide which chapters carry the special cases. The marker
 * and script sentences come from the same functions a test calls, so the two sides cannot drift
 * apart.
 */
#include "support/book_fixture.h"

#include <QRegularExpression>
#include <QStringList>
#include <cstdint>

namespace book_fixture {
namespace {

// A few accented words make ordinary prose non-ASCII too; sentence() decodes the entries as UTF-8.
// Both the number and the order of entries feed into the generated text, so any edit here changes
// the book throughout.
const char* const kWords[] = {
    "penulis",    "pembaca",   "strategi",  "pemasaran",    "konten",    "digital",     "buku",
    "bisnis",     "peluang",   "tujuan",    "langkah",      "sederhana", "penting",     "kualitas",
    "waktu",      "proses",    "hasil",     "kebiasaan",    "produktif", "menulis",     "membaca",
    "memahami",   "membangun", "merancang", "mengukur",     "menguji",   "memperbaiki", "rencana",
    "data",       "contoh",    "cerita",    "pelanggan",    "nilai",     "harga",       "pasar",
    "kreatif",    "inovasi",   "teknologi", "sistem",       "platform",  "audiens",     "komunitas",
    "pengalaman", "pelajaran", "kesalahan", "keberhasilan", "tantangan", "solusi",      "metode",
    "analisis",   "praktis",   "efektif",   "konsisten",    "mandiri",   "bersama",     "setiap",
    "hari",       "minggu",    "bulan",     "tahun",        "dengan",    "untuk",       "dalam",
    "yang",       "dan",       "atau",      "karena",       "sehingga",  "agar",        "tentang",
    "café",       "naïve",     "résumé",    "ekonomi",      "keuangan",  "investasi",   "tabungan",
};
constexpr int kWordCount = static_cast<int>(sizeof(kWords) / sizeof(kWords[0]));

// A small linear congruential generator: the same book on every machine and every run.
class Words {
  public:
    // The multiplication spreads neighbouring seeds, such as chapters 1 and 2, far apart. Unsigned
    // arithmetic wraps modulo 2^32, so the overflow is well defined.
    explicit Words(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}

    // Returns 0 to bound - 1; bound must be above 0 because it is the divisor. The low eight bits
    // are shifted out since the low bits of such a generator repeat after short periods.
    int next(int bound) {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<int>((state_ >> 8) % static_cast<uint32_t>(bound));
    }

    // With the defaults the length is 8 + next(11), so 8 to 18 words. The result ends in exactly
    // one mark, "?" in about one case of seven, and callers depend on that when they cut it off
    // with chopped(1).
    QString sentence(int min_words = 8, int max_words = 18) {
        const int n = min_words + next(max_words - min_words + 1);
        QStringList words;
        for (int i = 0; i < n; ++i) words << QString::fromUtf8(kWords[next(kWordCount)]);
        QString s = words.join(' ');
        s[0] = s[0].toUpper();
        return s + (next(7) == 0 ? QStringLiteral("?") : QStringLiteral("."));
    }

    QString paragraph(int sentences) {
        QStringList out;
        for (int i = 0; i < sentences; ++i) {
            QString s = sentence();
            // Some inline styling, the way a model writes it.
            const int pick = next(10);
            // The end mark is cut before wrapping and a full stop follows the closing asterisks:
            // "Buku baru?" becomes "**Buku baru**.".
            if (pick == 0) s = QStringLiteral("**") + s.chopped(1) + QStringLiteral("**.");
            if (pick == 1) s = QStringLiteral("*") + s.chopped(1) + QStringLiteral("*.");
            if (pick == 2) s += QStringLiteral(" Gunakan perintah `git commit` setiap hari.");
            out << s;
        }
        return out.join(' ');
    }

  private:
    uint32_t state_;
};

// The delimiter row asks for left, right, centred and default alignment. The numbers stay in known
// ranges: in row 3 the target is 300 to 349, and the percentage is 50 to 99 in each row.
QString table(Words& w, int chapter) {
    QString t = QStringLiteral("| Aspek | Target | Realisasi | Catatan |\n|:---|---:|:---:|---|\n");
    for (int r = 1; r <= 6; ++r) {
        t += QStringLiteral("| Aspek %1.%2 | %3 | %4% | %5 |\n")
                 .arg(chapter)
                 .arg(r)
                 .arg(100 * r + w.next(50))
                 .arg(50 + w.next(50))
                 .arg(w.sentence(3, 6));
    }
    return t;
}

// Indentation alone sets the depth: two spaces put the numbered items inside the first bullet,
// five put the deepest bullets inside item 2.
QString nested_lists(Words& w) {
    QString l;
    l += QStringLiteral("- Poin utama pertama: ") + w.sentence(4, 8) + '\n';
    l += QStringLiteral("  1. Sub langkah satu ") + w.sentence(3, 6) + '\n';
    l += QStringLiteral("  2. Sub langkah dua ") + w.sentence(3, 6) + '\n';
    l += QStringLiteral("     - Rincian terdalam ") + w.sentence(3, 6) + '\n';
    l += QStringLiteral("     - Rincian terdalam lain ") + w.sentence(3, 6) + '\n';
    l += QStringLiteral("- Poin utama kedua ") + w.sentence(4, 8) + '\n';
    l += QStringLiteral("- Poin utama ketiga ") + w.sentence(4, 8) + "\n\n";
    // The blank line after this sentence is needed: in CommonMark only a list that starts at 1 may
    // interrupt a paragraph, so "3." directly below would be read as more of the sentence.
    l += QStringLiteral("Lanjutan daftar bernomor:\n\n");
    l += QStringLiteral("3. Langkah ketiga ") + w.sentence(4, 8) + '\n';
    l += QStringLiteral("4. Langkah keempat ") + w.sentence(4, 8) + '\n';
    l += QStringLiteral("5. Langkah kelima ") + w.sentence(4, 8) + "\n\n";
    return l;
}

QString hostile_text() {
    QString t;
    t += QStringLiteral("## Karakter khusus\n\n");
    t += markup_sentence() + QStringLiteral("\n\n");
    // XML 1.0 forbids these characters except 0x7F, so a renderer that copies them writes a broken
    // document. 0xD800 is half of a surrogate pair; the space after it keeps it unpaired.
    t += QStringLiteral("Kontrol yang harus hilang:") + QChar(0x01) + QChar(0x07) + QChar(0x1B) +
         QChar(0x7F) + QChar(0xFFFE) + QChar(0xD800) + QStringLiteral(" selesai tanpa jejak.\n\n");
    t += QStringLiteral(
        "HTML mentah tampil sebagai teks: <script>alert(1)</script> dan "
        "<b>bukan tebal</b> serta <![CDATA[ isi ]]> juga &amp; entitas.\n\n");
    t += QStringLiteral("<div class=\"x\">\nBlok HTML juga hanya teks.\n</div>\n\n");
    t += arabic_sentence() + QStringLiteral("\n\n");
    t += hebrew_sentence() + QStringLiteral("\n\n");
    t += cjk_sentence() + QStringLiteral("\n\n");
    // The same right-to-left sentence again, now inside a block quote, where direction and
    // indentation meet.
    t += QStringLiteral("> ") + arabic_sentence() + QStringLiteral("\n\n");
    t += QStringLiteral("| 列 | عمود | <kolom> |\n|---|---|---|\n| 数据 & ]]> | نص | a < b |\n\n");
    return t;
}

// Steps of 7 share no factor with the 18 source letters, so all of them are used before the
// pattern repeats: positions 0, 7, 14 and 3 give "kuba". The result holds no space or hyphen to
// break at.
QString long_word(int length) {
    QString w;
    const QString syllables = QStringLiteral("kamaranusatekobilu");
    for (int i = 0; w.size() < length; ++i) w += syllables[(i * 7) % syllables.size()];
    return w.left(length);
}

// Draws from w happen in sequence, so one more draw anywhere shifts the random text that follows
// it in the same chapter.
QString chapter_text(int n) {
    if (n == kEmptyChapter) return {};
    Words w(static_cast<uint32_t>(n));
    QString t;
    // Models often repeat the chapter title as the first heading.
    if (n % 2 == 0) t += QStringLiteral("# Bab %1: Judul Bab %1\n\n").arg(n);
    t += QStringLiteral("## Pendahuluan\n\n");
    // The marker stays outside paragraph(), which could wrap it in asterisks and so keep a search
    // in the plain text from finding it.
    t += marker(n) + ' ' + w.paragraph(5) + QStringLiteral("\n\n");
    if (n == kHostileChapter) t += hostile_text();
    // Sentences average about 13 words, so 180 of them come to roughly 2,300 words in one
    // paragraph, which can pass the length limit of the loop below on its own.
    if (n == kLongParagraphChapter) t += w.paragraph(180) + QStringLiteral("\n\n");
    int sections = 0;
    while (t.count(' ') < 2000 && sections < 40) {
        ++sections;
        t += QStringLiteral("### Bagian %1.%2\n\n").arg(n).arg(sections);
        t += w.paragraph(6 + w.next(5)) + QStringLiteral("\n\n");
        // Consecutive sections rotate through the six kinds, and the chapter number shifts the
        // start: chapter 5 begins with (5 + 1) % 6 = 0, a table, and goes on with nested lists.
        switch ((n + sections) % 6) {
            case 0:
                // The last row already ends its line; this newline adds the blank line that closes
                // the table.
                t += table(w, n) + '\n';
                break;
            case 1:
                t += nested_lists(w);
                break;
            case 2:
                t += QStringLiteral("> ") + w.sentence() + QStringLiteral("\n> ") + w.sentence() +
                     QStringLiteral("\n>\n> > Kutipan bersarang: ") + w.sentence() +
                     QStringLiteral("\n\n");
                break;
            case 3:
                t +=
                    QStringLiteral("```python\ndef hitung(x):\n    return x * 2  # ganda\n```\n\n");
                break;
            case 4:
                // The blank line before "---" keeps it a rule. Directly under the text it would
                // turn that text into a heading.
                t += QStringLiteral("Kata panjang: ") + long_word(160) +
                     QStringLiteral(" dan tautan https://contoh.id/") + long_word(120) +
                     QStringLiteral(" tanpa spasi.\n\n---\n\n");
                break;
            default:
                t += w.paragraph(4) + QStringLiteral("\n\n");
                break;
        }
    }
    return t;
}

}  // namespace

// The words after the number keep markers apart: "bab 1 tertulis" does not occur in "bab 12
// tertulis", so a search for chapter 1 cannot match chapter 12.
QString marker(int chapter_number) {
    return QStringLiteral("Penanda bab %1 tertulis di sini.").arg(chapter_number);
}

// Has no spaces, so word_count() sees a single word here, and a renderer has to break the line
// between characters.
QString cjk_sentence() {
    return QStringLiteral("中文段落：写作需要耐心和练习。日本語の文章も正しく表示されます。");
}
QString arabic_sentence() { return QStringLiteral("الكتابة مهارة تحتاج إلى الصبر والممارسة"); }
QString hebrew_sentence() { return QStringLiteral("כתיבה היא מיומנות שדורשת סבלנות"); }
QString markup_sentence() {
    return QStringLiteral(
        "Rumus a < b && c > d tetap utuh, begitu juga ]]> dan \"kutip\" 'tunggal'.");
}

BookContent make_book() {
    BookContent book;
    // 300 characters, with a few that need escaping.
    QString title = QStringLiteral("Panduan Lengkap & Praktis <Menulis> E-book: ");
    // A seed outside the chapter numbers 1 to 30, so the title does not repeat the random sequence
    // of a chapter.
    Words w(999);
    while (title.size() < 300) title += w.sentence(3, 5).chopped(1) + ' ';
    // 299 characters plus "!" make exactly 300. The closing mark shows whether the end of the
    // title survived.
    book.title = title.left(299) + QStringLiteral("!");
    book.niche = QStringLiteral("Pengembangan diri & produktivitas");
    book.target_audience = QStringLiteral("Penulis pemula berusia 20–35 tahun");
    for (int n = 1; n <= kChapters; ++n) {
        BookChapter chapter;
        chapter.number = n;
        chapter.title = n == kPunctuationChapter ? QStringLiteral("?!…—;:")
                                                 : QStringLiteral("Judul Bab %1").arg(n);
        // Replaces the ordinary title set just above, so that markup characters also reach
        // headings and tables of contents.
        if (n == kHostileChapter) chapter.title = QStringLiteral("Tanda <aneh> & ]]> khusus");
        chapter.text = chapter_text(n);
        book.chapters.push_back(chapter);
    }
    return book;
}

// The leading "% " line is Pandoc's title block. Even-numbered chapters that have text show their
// heading twice here, since chapter_text() already begins with a copy of it. The title is filled
// in by the last arg(), so percent signs in it are not taken for placeholders.
QString as_markdown(const BookContent& book) {
    QString md = QStringLiteral("% ") + book.title + QStringLiteral("\n\n");
    for (const BookChapter& chapter : book.chapters) {
        md += QStringLiteral("# Bab %1: %2\n\n").arg(chapter.number).arg(chapter.title);
        md += chapter.text + QStringLiteral("\n\n");
    }
    return md;
}

// Markdown marks count when they stand alone: "| Aspek 1.1 |" gives 4. The empty chapter adds 0
// because empty parts are skipped.
int word_count(const BookContent& book) {
    int words = 0;
    for (const BookChapter& chapter : book.chapters)
        words += static_cast<int>(
            chapter.text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
                .size());
    return words;
}

}  // namespace book_fixture
