/*
 * Turns a book's stored texts into the block trees its writers print, and holds the small helpers
 * they share for writing files. The introduction, the chapters and the conclusion go through the
 * same steps in fill: parse, drop a repeated title, cut to the layout budget, then find the
 * shallowest heading. The order matters, since the cut must not count a heading that is dropped
 * anyway, and the heading level must describe the blocks that remain. Fitter holds the running
 * budget for one text, so each text starts with the full allowance.
 */
#include "modules/book_output/book_prepared.h"

#include <QFile>
#include <algorithm>
#include <optional>

#include "platform/json_io.h"
#include "platform/text_utils.h"

namespace {

// Titles are single lines on every page they appear on.
QString one_line(const QString& text) {
    // clean_text still lets tab, line feed and carriage return through, so the loop below turns
    // them into spaces. Each becomes one space, so a CR LF pair leaves two.
    QString out = book_markdown::clean_text(text);
    for (QChar& c : out) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return out;
}

using book_markdown::Block;
using book_markdown::Blocks;
using book_markdown::Inlines;

// What a block costs a page layout, in characters' worth: its text, and for each block and each
// table cell a fixed amount (a cell costs Qt about as much as a hundred characters).
constexpr qsizetype kBlockCost = 50;
constexpr qsizetype kCellCost = 100;
// Each of the tables the PDF prints a wide table as costs about as much as this many characters.
constexpr qsizetype kTablePartCost = 2000;

// Counts UTF-16 units, the unit the budget and the cut note use too. A hard line break has empty
// text and adds nothing.
qsizetype text_size(const Inlines& inlines) {
    qsizetype n = 0;
    for (const auto& span : inlines) n += span.text.size();
    return n;
}

// Keeps what fits in *budget (counted down) and drops the rest, depth first in reading order;
// *dropped counts the characters of text left out. True when anything was dropped.
class Fitter {
  public:
    // The budget is never refilled, so a Fitter serves one text.
    explicit Fitter(qsizetype budget) : budget_(budget) {}
    qsizetype dropped = 0;

    bool fit(Blocks& blocks) {
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (fit(blocks[i])) {
                // What follows must be counted before resize destroys it. The cut block itself
                // stays, even when none of its text fitted.
                for (size_t j = i + 1; j < blocks.size(); ++j) drop(blocks[j]);
                blocks.resize(i + 1);
                return true;
            }
        }
        return false;
    }

  private:
    // True when the block was cut (it keeps what fitted, possibly nothing).
    bool fit(Block& b) {
        // Charged before the content, so the budget can go below zero here, and blocks without
        // text use it up too. With 120 left, two rules leave 20 and a third leaves -30: that one
        // is kept, and the blocks after it go.
        budget_ -= kBlockCost;
        switch (b.kind) {
            case Block::Kind::Paragraph:
            case Block::Kind::Heading:
                return fit(b.inlines);
            case Block::Kind::Code:
                if (b.code.size() <= budget_) {
                    budget_ -= b.code.size();
                    return budget_ < 0;
                }
                // The block's own cost may have made the budget negative already. With 30 left
                // before the block it is now -20, so nothing is kept and the whole code counts as
                // dropped.
                dropped += b.code.size() - std::max<qsizetype>(budget_, 0);
                b.code.truncate(std::max<qsizetype>(budget_, 0));
                // Below zero is the sign for "cut" that the enclosing quote or list checks,
                // besides the returned true.
                budget_ = -1;
                return true;
            case Block::Kind::Quote:
                // The second test catches a quote without children, whose own cost alone can
                // overspend the budget.
                return fit(b.children) || budget_ < 0;
            case Block::Kind::List:
                for (size_t i = 0; i < b.items.size(); ++i) {
                    if (fit(b.items[i]) || budget_ < 0) {
                        for (size_t j = i + 1; j < b.items.size(); ++j) drop(b.items[j]);
                        b.items.resize(i + 1);
                        return true;
                    }
                }
                return false;
            case Block::Kind::Table:
                // Columns go first, so that the row loop charges only for cells that will be
                // printed.
                fit_columns(b);
                for (size_t r = 0; r < b.rows.size(); ++r) {
                    for (const Inlines& cell : b.rows[r]) budget_ -= kCellCost + text_size(cell);
                    // The header row stays with at least one row under it.
                    if (budget_ < 0 && r >= 1) {
                        // The row that overspends is kept whole, and only the later ones go. With
                        // 1,000 left, a two-column table of 10-character cells has 950 after the
                        // block cost and pays 220 a row: the fifth row brings it to -150 and is
                        // the last one kept.
                        for (size_t j = r + 1; j < b.rows.size(); ++j) {
                            for (const Inlines& cell : b.rows[j]) dropped += text_size(cell);
                        }
                        b.rows.resize(r + 1);
                        return true;
                    }
                }
                // Reached below zero only by a table with fewer than two rows, which has nothing
                // to drop but still ends the text here.
                return budget_ < 0;
            case Block::Kind::Rule:
                return budget_ < 0;
        }
        return false;
    }

    // A table too wide for its header and first row to fit keeps the columns that do.
    void fit_columns(Block& b) {
        const auto columns = static_cast<qsizetype>(b.aligns.size());
        const qsizetype rows = std::min<qsizetype>(2, static_cast<qsizetype>(b.rows.size()));
        // The least a column costs: its share of one printed part, plus a cell in the header and
        // in the first row. With two rows that is 166 + 200 = 366, so a budget of 3,660 keeps 10
        // columns.
        const qsizetype per_column = kTablePartCost / kPdfTableColumns + rows * kCellCost;
        // One column always stays, even when the budget is already negative.
        const qsizetype keep = std::max<qsizetype>(1, budget_ / per_column);
        if (columns <= keep) return;
        b.aligns.resize(static_cast<size_t>(keep));
        for (auto& row : b.rows) {
            for (size_t c = static_cast<size_t>(keep); c < row.size(); ++c)
                dropped += text_size(row[c]);
            row.resize(static_cast<size_t>(keep));
        }
    }

    bool fit(Inlines& inlines) {
        for (size_t i = 0; i < inlines.size(); ++i) {
            QString& text = inlines[i].text;
            if (text.size() <= budget_) {
                budget_ -= text.size();
                continue;
            }
            qsizetype keep = std::max<qsizetype>(budget_, 0);
            // A cut between the two halves of a surrogate pair would leave an unpaired one, so the
            // whole pair goes. With 5 units left and an emoji in units 5 and 6, four are kept.
            if (keep > 0 && text[keep - 1].isHighSurrogate()) --keep;
            dropped += text.size() - keep;
            text.truncate(keep);
            for (size_t j = i + 1; j < inlines.size(); ++j) dropped += inlines[j].text.size();
            inlines.resize(i + 1);
            budget_ = -1;
            return true;
        }
        return budget_ < 0;
    }

    void drop(const Blocks& blocks) {
        for (const Block& b : blocks) drop(b);
    }
    void drop(const Block& b) {
        // Adds up every field that can hold text, so no switch on the kind is needed. The budget
        // is left alone, as nothing is kept.
        dropped += text_size(b.inlines) + b.code.size();
        drop(b.children);
        for (const Blocks& item : b.items) drop(item);
        for (const auto& row : b.rows) {
            for (const Inlines& cell : row) dropped += text_size(cell);
        }
    }

    qsizetype budget_;
};

}  // namespace

namespace book_text {

// The wording names the PDF and says the other exports are complete, so a layout cut for anything
// else needs its own CutNote.
QString cut_note(qsizetype left_out) {
    return QStringLiteral(
               "(Bab ini terlalu panjang untuk PDF: %1 karakter terakhirnya tidak dicetak di "
               "sini. Teks lengkapnya tetap tersimpan di proyek; Export TXT, DOCX dan EPUB "
               "memuat semuanya.)")
        .arg(text::grouped(left_out));
}

}  // namespace book_text

namespace {

// Parses a text into blocks, drops its first heading when it repeats one of `titles`, and cuts it
// to the layout budget.
void fill(PreparedChapter& prepared, const QString& text, long long number,
          const QStringList& titles, qsizetype longest_chapter, const CutNote& note) {
    prepared.blocks = book_markdown::parse(text);
    // Stops at the first title that removed a block, seen by the changed count, so a second
    // heading of the author's own is not taken as well.
    for (const QString& title : titles) {
        const size_t before = prepared.blocks.size();
        book_markdown::drop_repeated_title(prepared.blocks, number, title);
        if (prepared.blocks.size() != before) break;
    }
    // A limit of zero or less skips the cutting, and `note` is called only when something was cut.
    if (Fitter fitter(longest_chapter); longest_chapter > 0 && fitter.fit(prepared.blocks)) {
        Block cut;
        // A cut can drop no text at all, for example when only rules are left out, so the note
        // reports at least 1.
        cut.inlines.push_back(
            {note(std::max<qsizetype>(fitter.dropped, 1)), book_markdown::kItalic});
        prepared.blocks.push_back(std::move(cut));
    }
    prepared.top_heading = book_markdown::top_heading_level(prepared.blocks);
}

// The front or back matter, when it has any text to print.
std::optional<PreparedChapter> matter(const QString& text, PreparedChapter::Kind kind,
                                      const QString& name, const QString& indonesian_name,
                                      qsizetype longest_chapter, const CutNote& note) {
    // Blank text gives no section. The check after fill does the same for text that was only the
    // section's own heading.
    if (text.trimmed().isEmpty()) return std::nullopt;
    PreparedChapter prepared;
    prepared.kind = kind;
    prepared.label = name;
    fill(prepared, text, 0, {name, indonesian_name}, longest_chapter, note);
    if (prepared.blocks.empty()) return std::nullopt;
    return prepared;
}

QString left_out_label(const BookChapter& chapter) {
    return QStringLiteral("Bab ") + QString::number(chapter.number);
}

}  // namespace

bool has_book_text(const BookChapter& chapter) { return !chapter.text.trimmed().isEmpty(); }

// Uses the same test and label as prepare, so both lists agree, without parsing any text.
QStringList chapters_left_out(const BookContent& book) {
    QStringList labels;
    for (const BookChapter& chapter : book.chapters) {
        if (!has_book_text(chapter)) labels << left_out_label(chapter);
    }
    return labels;
}

PreparedChapter prepare_one(const BookChapter& chapter, qsizetype longest_chapter, CutNote note) {
    PreparedChapter prepared;
    const QString title = one_line(chapter.title);
    prepared.label = book_words(QString::fromLatin1(setting::book_language.fallback))
                         .chapter_heading(chapter.number, title);
    // Without text the blocks stay empty, which is what makes the placeholder show.
    if (!chapter.text.trimmed().isEmpty())
        fill(prepared, chapter.text, chapter.number, {title}, longest_chapter, note);
    return prepared;
}

PreparedBook prepare(const BookContent& book, qsizetype longest_chapter, CutNote note) {
    PreparedBook out;
    out.language = book.language;
    out.words = book_words(book.language);
    out.title = one_line(book.title);
    out.subtitle = one_line(book.subtitle).trimmed();
    out.author = one_line(book.author).trimmed();
    out.description = book_markdown::clean_text(book.description).trimmed();
    out.date = book.date;
    out.chapters_on_right_page = book.chapters_on_right_page;
    out.niche = one_line(book.niche).trimmed();
    out.audience = one_line(book.target_audience).trimmed();
    out.chapters.reserve(book.chapters.size() + 2);
    // The Indonesian names are tried as well, so an introduction headed in Indonesian loses that
    // heading in a book of another language too.
    const BookWords& indonesian = book_words(QStringLiteral("id"));
    if (auto intro = matter(book.introduction, PreparedChapter::Kind::Introduction,
                            out.words.introduction, indonesian.introduction, longest_chapter, note))
        out.chapters.push_back(std::move(*intro));
    for (const BookChapter& chapter : book.chapters) {
        PreparedChapter prepared;
        const QString title = one_line(chapter.title);
        prepared.label = out.words.chapter_heading(chapter.number, title);
        if (!has_book_text(chapter)) {
            out.left_out << left_out_label(chapter);
            continue;
        }
        fill(prepared, chapter.text, chapter.number, {title}, longest_chapter, note);
        out.chapters.push_back(std::move(prepared));
    }
    if (auto end = matter(book.conclusion, PreparedChapter::Kind::Conclusion, out.words.conclusion,
                          indonesian.conclusion, longest_chapter, note))
        out.chapters.push_back(std::move(*end));
    return out;
}

// With a shallowest level of 3, level 3 becomes 2 and level 4 becomes 3. With a top of 1, level 6
// would be 7 and is held at 4.
int chapter_heading_level(int level, int top) { return std::clamp(2 + level - top, 2, 4); }

QString write_error(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot write %1: %2").arg(path, reason);
}

bool save_whole(const QString& path, const QByteArray& bytes, QString* error) {
    QString reason;
    // *error is written only on failure, so it must point to a string then, and it keeps its old
    // content on success.
    if (json_io::write_file(path, bytes, &reason)) return true;
    *error = write_error(path, reason);
    return false;
}

bool save_built(const QString& path, bool built, const QByteArray& bytes, const QString& reason,
                QString* error) {
    // When the build failed, `bytes` is ignored and whatever is at the path stays as it was.
    if (built) return save_whole(path, bytes, error);
    *error = write_error(path, reason);
    return false;
}

QByteArray fixed_part(const char* name) {
    QFile file(QStringLiteral(":/book/") + QString::fromLatin1(name));
    // A resource that cannot be opened gives empty bytes, with no other sign to the caller.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
