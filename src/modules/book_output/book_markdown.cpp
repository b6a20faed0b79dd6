/*
 * Turns the Markdown of a chapter into a tree of blocks by letting md4c drive a builder through
 * callbacks. parse() cleans the text, hands it to md4c as UTF-8, and passes every event on to
 * TreeBuilder, whose stack of frames says where the next block or piece of text belongs. Entering
 * a block pushes one frame and leaving it pops that frame, so the events must arrive properly
 * paired. The open emphasis and links are held beside the stack and shape the spans as text
 * arrives. The remaining functions clean raw text or inspect and trim a finished tree.
 */
#include "modules/book_output/book_markdown.h"

#include <md4c.h>

#include <QHash>
#include <QStringView>
#include <algorithm>

#include "platform/json_io.h"

namespace book_markdown {
namespace {

// Shared by clean_text and decode_entity, so a numeric entity cannot bring back a character that
// cleaning removed. For example 0x0A passes while 0x0B and 0x85 do not. Surrogates are not covered
// here; both callers check for them separately.
bool is_dropped(char32_t c) {
    if (c < 0x20) return c != '\t' && c != '\n' && c != '\r';
    if (c >= 0x7F && c <= 0x9F) return true;
    return c == 0xFFFE || c == 0xFFFF;
}

// The named entities a model plausibly writes; anything else stays as typed.
const QHash<QString, char32_t>& named_entities() {
    struct Entry {
        const char* name;
        char32_t code;
    };
    static const Entry entries[] = {
        {"amp", '&'},       {"lt", '<'},       {"gt", '>'},       {"quot", '"'},
        {"apos", '\''},     {"nbsp", 0xA0},    {"ndash", 0x2013}, {"mdash", 0x2014},
        {"hellip", 0x2026}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C},
        {"rdquo", 0x201D},  {"laquo", 0xAB},   {"raquo", 0xBB},   {"copy", 0xA9},
        {"reg", 0xAE},      {"trade", 0x2122}, {"deg", 0xB0},     {"times", 0xD7},
        {"divide", 0xF7},   {"euro", 0x20AC},  {"pound", 0xA3},   {"yen", 0xA5},
        {"cent", 0xA2},     {"sect", 0xA7},    {"para", 0xB6},    {"middot", 0xB7},
        {"bull", 0x2022},   {"plusmn", 0xB1},  {"frac12", 0xBD},  {"frac14", 0xBC},
        {"frac34", 0xBE},   {"rarr", 0x2192},  {"larr", 0x2190},  {"harr", 0x2194},
        {"uarr", 0x2191},   {"darr", 0x2193},  {"check", 0x2713}, {"le", 0x2264},
        {"ge", 0x2265},     {"ne", 0x2260},    {"infin", 0x221E}, {"shy", 0xAD},
        {"iexcl", 0xA1},    {"iquest", 0xBF},  {"eacute", 0xE9},  {"egrave", 0xE8},
        {"aacute", 0xE1},   {"agrave", 0xE0},  {"ouml", 0xF6},    {"uuml", 0xFC},
        {"auml", 0xE4},     {"szlig", 0xDF},   {"ccedil", 0xE7},  {"ntilde", 0xF1},
    };
    // Filled once, on the first call. Later calls return the same table, which is what lets
    // decode_entity compare an iterator from one call with the end iterator from another.
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> names;
        for (const Entry& entry : entries) names.insert(QLatin1String(entry.name), entry.code);
        return names;
    }();
    return table;
}

// "&amp;", "&#233;", "&#x1F600;" to their character; an entity that names nothing or a character a
// book file cannot hold is shown as typed.
QString decode_entity(const QString& entity) {
    // The shortest form that can name anything is three characters long: the ampersand, one
    // character and the semicolon.
    if (entity.size() < 3 || !entity.startsWith(u'&') || !entity.endsWith(u';')) return entity;
    const QString body = entity.mid(1, entity.size() - 2);
    char32_t code = 0;
    bool ok = false;
    if (body.startsWith(u'#')) {
        // "&#x41;" has the body "#x41", so two characters are skipped and "41" is read in base 16,
        // giving 65; "&#65;" skips one and reaches the same value. A bare "#" or "#x" leaves an
        // empty string, which toUInt rejects.
        const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
        const uint value = body.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        code = value;
        // Numbers too large for a uint already fail in toUInt. The range checks then refuse zero,
        // values past the end of Unicode, and surrogates, which are not characters by themselves.
        ok = ok && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF) &&
             !is_dropped(value);
    } else {
        // The lookup is case-sensitive, so "&AMP;" is not found and stays as typed.
        const auto it = named_entities().constFind(body);
        ok = it != named_entities().constEnd();
        if (ok) code = *it;
    }
    if (!ok) return entity;
    // Not QString::fromUcs4, which would take U+FEFF for a byte-order mark and drop it.
    return QStringView(QChar::fromUcs4(code)).toString();
}

// Frames hold raw pointers into the vectors of the tree. They stay valid because a vector grows
// only when no open frame points at one of its elements: new blocks go to the innermost container,
// and a list item or table cell is popped before its next sibling is added. Any change that adds
// to an outer vector while an inner frame is open would leave those pointers dangling. The first
// frame holds the root and is never popped, so frames_.back() is valid throughout.
class TreeBuilder {
  public:
    explicit TreeBuilder(Blocks& root) { frames_.push_back(Frame{Frame::Container, &root}); }

    // Closing the implicit paragraph first makes a nested block a sibling of the bare text before
    // it. In "- a" with an indented "- b" below, the text "a" opens a paragraph and the inner list
    // then lands next to it in the same item. Each case must push exactly one frame, as
    // leave_block pops one. Returning 0 tells md4c to carry on; any other value stops the parse.
    int enter_block(MD_BLOCKTYPE type, void* detail) {
        close_implicit_paragraph();
        switch (type) {
            case MD_BLOCK_DOC:
                frames_.push_back(Frame{Frame::Skip});
                break;
            case MD_BLOCK_QUOTE:
                // At the limit no Quote block is made and the content goes straight into the
                // enclosing container. The frame is still pushed for leave_block to pop, but
                // without counts_depth, so depth_ is not lowered for a level that never raised it.
                if (depth_ >= kMaxNesting) {
                    frames_.push_back(Frame{Frame::Container, blocks()});
                } else {
                    Block& quote = add_block(Block::Kind::Quote);
                    frames_.push_back(Frame{Frame::Container, &quote.children});
                    frames_.back().counts_depth = true;
                    ++depth_;
                }
                break;
            case MD_BLOCK_UL:
            case MD_BLOCK_OL:
                if (depth_ >= kMaxNesting) {
                    frames_.push_back(Frame{Frame::FlatList, blocks()});
                } else {
                    Block& list = add_block(Block::Kind::List);
                    if (type == MD_BLOCK_OL) {
                        list.ordered = true;
                        const unsigned start = static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start;
                        // The cap keeps the conversion from unsigned to int within range.
                        list.start = static_cast<int>(std::min(start, 999999999u));
                    }
                    Frame frame{Frame::List};
                    frame.block = &list;
                    frame.counts_depth = true;
                    frames_.push_back(frame);
                    ++depth_;
                }
                break;
            case MD_BLOCK_LI: {
                // This reference is last used before the push_back below, which may move the
                // frames in memory. Under a List the item gets its own entry in items; under a
                // FlatList its blocks join the enclosing container directly.
                const Frame& parent = frames_.back();
                Blocks* target = parent.blocks;
                if (parent.type == Frame::List) {
                    parent.block->items.emplace_back();
                    target = &parent.block->items.back();
                }
                Frame frame{Frame::Container, target};
                const auto* li = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
                if (li && li->is_task) {
                    frame.task_mark = (li->task_mark == 'x' || li->task_mark == 'X')
                                          ? QStringLiteral("\u2611 ")
                                          : QStringLiteral("\u2610 ");
                }
                frames_.push_back(frame);
                break;
            }
            case MD_BLOCK_HR:
                add_block(Block::Kind::Rule);
                // A rule has no content, but its leave event still pops a frame.
                frames_.push_back(Frame{Frame::Skip});
                break;
            case MD_BLOCK_H: {
                Block& heading = add_block(Block::Kind::Heading);
                heading.level = static_cast<int>(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
                push_inline(&heading.inlines, false);
                break;
            }
            case MD_BLOCK_CODE: {
                Block& code = add_block(Block::Kind::Code);
                Frame frame{Frame::Code};
                frame.block = &code;
                frames_.push_back(frame);
                break;
            }
            case MD_BLOCK_HTML:  // not produced without HTML support; shown as text if it is
            case MD_BLOCK_P: {
                Block& paragraph = add_block(Block::Kind::Paragraph);
                push_inline(&paragraph.inlines, false);
                break;
            }
            case MD_BLOCK_TABLE: {
                Block& table = add_block(Block::Kind::Table);
                Frame frame{Frame::Table};
                frame.block = &table;
                frames_.push_back(frame);
                break;
            }
            case MD_BLOCK_THEAD:
            case MD_BLOCK_TBODY:
            case MD_BLOCK_TR:
            case MD_BLOCK_TH:
            case MD_BLOCK_TD:
                enter_table_part(type, detail);
                break;
        }
        return 0;
    }

    // Once an implicit paragraph is out of the way, the top frame is the one pushed when this
    // block was entered. The finishing work on code and tables reads that frame, so it has to come
    // before pop().
    int leave_block(MD_BLOCKTYPE type) {
        close_implicit_paragraph();
        if (type == MD_BLOCK_CODE && frames_.back().type == Frame::Code) {
            QString& code = frames_.back().block->code;
            // md4c ends every code line with a line feed. Only the last one goes, so blank lines
            // at the end of the code survive: "a\n\n" becomes "a\n".
            if (code.endsWith(u'\n')) code.chop(1);
        }
        if (type == MD_BLOCK_TABLE && frames_.back().type == Frame::Table) normalise_table();
        pop();
        return 0;
    }

    // Emphasis is counted rather than flagged because spans of one kind can nest: when an inner
    // italic span closes, the count drops from 2 to 1 and the outer text stays italic.
    int enter_span(MD_SPANTYPE type, void* detail) {
        switch (type) {
            case MD_SPAN_EM:
                ++italic_;
                break;
            case MD_SPAN_STRONG:
                ++bold_;
                break;
            case MD_SPAN_DEL:
                ++strike_;
                break;
            case MD_SPAN_CODE:
            case MD_SPAN_LATEXMATH:
            case MD_SPAN_LATEXMATH_DISPLAY:
                ++code_;
                break;
            // An image leaves only its alternative text, set in italics; its address is not read.
            case MD_SPAN_IMG:
                ++italic_;
                break;
            case MD_SPAN_A: {
                const auto* a = static_cast<MD_SPAN_A_DETAIL*>(detail);
                Link link;
                link.href = json_io::qstr(std::string_view(a->href.text, a->href.size));
                // The offset is taken before any link text arrives, so "See [docs](guide.html)"
                // stores 4. In a tight list item inline_target() opens the paragraph here, and a
                // task box it inserts is already counted, so the offset fits the same paragraph
                // the text will go into.
                if (Inlines* target = inline_target()) link.text_start = plain_text(*target).size();
                links_.push_back(link);
                break;
            }
            default:
                break;
        }
        return 0;
    }

    int leave_span(MD_SPANTYPE type) {
        switch (type) {
            case MD_SPAN_EM:
            case MD_SPAN_IMG:
                --italic_;
                break;
            case MD_SPAN_STRONG:
                --bold_;
                break;
            case MD_SPAN_DEL:
                --strike_;
                break;
            case MD_SPAN_CODE:
            case MD_SPAN_LATEXMATH:
            case MD_SPAN_LATEXMATH_DISPLAY:
                --code_;
                break;
            case MD_SPAN_A:
                if (!links_.empty()) {
                    // By now the text of the link is complete and the spans inside it are closed,
                    // but the paragraph is still open for the address to be added.
                    finish_link(links_.back());
                    links_.pop_back();
                }
                break;
            default:
                break;
        }
        return 0;
    }

    int text(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size) {
        // A fragment may begin with U+FEFF, which is text here, not a byte-order mark.
        const QString value = json_io::qstr(std::string_view(data, size));
        // Inside a code block the text type and style are ignored: everything is added as it
        // comes, line feeds included.
        if (frames_.back().type == Frame::Code) {
            frames_.back().block->code += value;
            return 0;
        }
        switch (type) {
            case MD_TEXT_NULLCHAR:
                return 0;
            case MD_TEXT_BR:
                if (Inlines* target = inline_target()) {
                    Span br;
                    br.line_break = true;
                    target->push_back(br);
                }
                return 0;
            // A line ending inside a paragraph only separates words, so "one" and "two" on two
            // lines become "one two".
            case MD_TEXT_SOFTBR:
                append(QStringLiteral(" "), style());
                return 0;
            case MD_TEXT_ENTITY:
                append(decode_entity(value), style());
                return 0;
            case MD_TEXT_CODE:
            case MD_TEXT_LATEXMATH:
                append(value, style() | kCode);
                return 0;
            default:
                append(value, style());
                return 0;
        }
    }

  private:
    struct Frame {
        enum Type { Container, List, FlatList, Inline, Code, Table, Skip } type;
        explicit Frame(Type t, Blocks* target = nullptr) : type(t), blocks(target) {}
        Blocks* blocks = nullptr;    // Container, FlatList: where child blocks go
        Block* block = nullptr;      // List, Code, Table
        Inlines* inlines = nullptr;  // Inline
        bool implicit = false;       // an Inline frame opened for the bare text of a tight item
        bool counts_depth = false;
        QString task_mark;  // Container of a task item: the box that opens its first paragraph
    };
    struct Link {
        QString href;
        qsizetype text_start = 0;  // where the link's text begins in the paragraph's text
    };

    // Each count above zero sets one bit, so bold text inside italics gives 1 + 2 = 3.
    unsigned style() const {
        unsigned s = 0;
        if (bold_ > 0) s |= kBold;
        if (italic_ > 0) s |= kItalic;
        if (strike_ > 0) s |= kStrike;
        if (code_ > 0) s |= kCode;
        return s;
    }

    // Finds the innermost frame that accepts blocks, passing over the others. That is why the Skip
    // frame of the document is harmless: top-level blocks fall through it to the root.
    Blocks* blocks() {
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
            if ((it->type == Frame::Container || it->type == Frame::FlatList) && it->blocks)
                return it->blocks;
        }
        return frames_.front().blocks;
    }

    // The reference holds only until the same vector grows again. Callers fill the block at once
    // or keep its address in a frame that is popped before a sibling is added.
    Block& add_block(Block::Kind kind) {
        Blocks* target = blocks();
        target->emplace_back();
        target->back().kind = kind;
        return target->back();
    }

    // The search ends at the nearest container, so a nested item cannot take the box of its
    // parent, and clearing the mark keeps later paragraphs of the item without one. The box has
    // style 0, so plain text after it joins the same span in append().
    void push_inline(Inlines* inlines, bool implicit) {
        Frame frame{Frame::Inline};
        frame.inlines = inlines;
        frame.implicit = implicit;
        // The box of a task item opens the item's first paragraph.
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
            if (it->type != Frame::Container) continue;
            if (!it->task_mark.isEmpty()) {
                Span box;
                box.text = it->task_mark;
                inlines->push_back(box);
                it->task_mark.clear();
            }
            break;
        }
        frames_.push_back(frame);
    }

    // Where inline text goes; the bare text of a tight list item opens a paragraph of its own.
    Inlines* inline_target() {
        // Frames other than Inline and Container have no place for text and give null, which
        // callers must check.
        Frame& top = frames_.back();
        if (top.type == Frame::Inline) return top.inlines;
        if (top.type == Frame::Container) {
            Block& paragraph = add_block(Block::Kind::Paragraph);
            push_inline(&paragraph.inlines, true);
            return frames_.back().inlines;
        }
        return nullptr;
    }

    // md4c delivers text in pieces, so neighbours of equal style are merged: "a &amp; b" arrives
    // as three fragments and ends as one span. A line break is never extended, since its span has
    // to keep an empty text.
    void append(const QString& value, unsigned s) {
        if (value.isEmpty()) return;
        Inlines* target = inline_target();
        if (!target) return;
        if (!target->empty() && !target->back().line_break && target->back().style == s) {
            target->back().text += value;
            return;
        }
        Span span;
        span.text = value;
        span.style = s;
        target->push_back(span);
    }

    // A printed book cannot be clicked: a link shows its address after its text unless the two
    // are the same or the address only points inside the text.
    void finish_link(const Link& link) {
        // "See [docs](guide.html)" becomes "See docs (guide.html)". The text shown is compared
        // with the address both with and without "mailto:", so a mail link that already displays
        // its address is not followed by it again. The address takes the style around the link,
        // not that of spans within it, because those have closed.
        Frame& top = frames_.back();
        if (top.type != Frame::Inline || link.href.isEmpty() || link.href.startsWith(u'#')) return;
        const QString shown = plain_text(*top.inlines).mid(link.text_start);
        QString bare = link.href;
        if (bare.startsWith(QStringLiteral("mailto:"))) bare = bare.mid(7);
        if (shown.trimmed() == link.href || shown.trimmed() == bare) return;
        append(QStringLiteral(" (") + bare + QStringLiteral(")"), style());
    }

    // The table is searched for down the stack because its sections and rows push Skip frames on
    // top of it. Cells push an Inline frame instead, so their text goes directly into the row.
    void enter_table_part(MD_BLOCKTYPE type, void* detail) {
        Frame* table_frame = nullptr;
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
            if (it->type == Frame::Table) {
                table_frame = &*it;
                break;
            }
        }
        if (!table_frame) {
            frames_.push_back(Frame{Frame::Skip});
            return;
        }
        Block& table = *table_frame->block;
        if (type == MD_BLOCK_TR) {
            table.rows.emplace_back();
        } else if (type == MD_BLOCK_TH || type == MD_BLOCK_TD) {
            // A cell that arrives before any row still gets one to live in.
            if (table.rows.empty()) table.rows.emplace_back();
            auto& row = table.rows.back();
            row.emplace_back();
            // Only cells of the first row record an alignment, so a header of three cells gives
            // three entries however many rows follow.
            if (table.rows.size() == 1) {
                const auto align = static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align;
                table.aligns.push_back(align == MD_ALIGN_LEFT     ? Align::Left
                                       : align == MD_ALIGN_CENTER ? Align::Center
                                       : align == MD_ALIGN_RIGHT  ? Align::Right
                                                                  : Align::Default);
            }
            push_inline(&row.back(), false);
            return;
        }
        frames_.push_back(Frame{Frame::Skip});
    }

    // Makes the table rectangular. With a header of two cells and a row of three, the table gets
    // three columns: the third has default alignment, and shorter rows are padded with empty
    // cells. The table frame must still be on top.
    void normalise_table() {
        Block& table = *frames_.back().block;
        size_t columns = table.aligns.size();
        for (const auto& row : table.rows) columns = std::max(columns, row.size());
        table.aligns.resize(columns, Align::Default);
        for (auto& row : table.rows) row.resize(columns);
    }

    void close_implicit_paragraph() {
        if (frames_.back().type == Frame::Inline && frames_.back().implicit) frames_.pop_back();
    }

    void pop() {
        if (frames_.size() <= 1) return;
        if (frames_.back().counts_depth) --depth_;
        frames_.pop_back();
    }

    std::vector<Frame> frames_;
    std::vector<Link> links_;
    int depth_ = 0;
    int bold_ = 0, italic_ = 0, strike_ = 0, code_ = 0;
};

// Reduces a title to its lower-case letters and digits, so punctuation and spacing do not matter:
// "Bab 3: Judul" becomes "bab3judul". Going by code points keeps letters outside the 16-bit range
// whole.
QString normalised(const QString& text) {
    QString out;
    for (const char32_t c : QStringView(text).toUcs4()) {
        if (QChar::isLetterOrNumber(c)) out += QString::fromUcs4(&c, 1).toLower();
    }
    return out;
}

}  // namespace

QString clean_text(const QString& text) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) {
            if (i + 1 < n && text[i + 1].isLowSurrogate()) {
                out += c;
                out += text[++i];
            }
            // Only the unpaired half is skipped; the unit after it is judged by itself in the next
            // round.
            continue;
        }
        if (c.isLowSurrogate() || is_dropped(c.unicode())) continue;
        out += c;
    }
    return out;
}

QString plain_text(const Inlines& inlines) {
    QString out;
    for (const Span& span : inlines) out += span.line_break ? QStringLiteral("\n") : span.text;
    return out;
}

Blocks parse(const QString& markdown) {
    Blocks root;
    // The parser is given pointers into this buffer, so it has to live until md_parse returns.
    const QByteArray utf8 = clean_text(markdown).toUtf8();
    TreeBuilder builder(root);
    MD_PARSER parser{};
    parser.abi_version = 0;
    // The permissive header flag accepts "#Judul" with no space after the mark.
    parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS | MD_FLAG_NOHTML |
                   MD_FLAG_PERMISSIVEATXHEADERS;
    // md4c takes plain C function pointers, so these lambdas capture nothing and reach the builder
    // through the user pointer given to md_parse.
    parser.enter_block = [](MD_BLOCKTYPE t, void* d, void* u) {
        return static_cast<TreeBuilder*>(u)->enter_block(t, d);
    };
    parser.leave_block = [](MD_BLOCKTYPE t, void*, void* u) {
        return static_cast<TreeBuilder*>(u)->leave_block(t);
    };
    parser.enter_span = [](MD_SPANTYPE t, void* d, void* u) {
        return static_cast<TreeBuilder*>(u)->enter_span(t, d);
    };
    parser.leave_span = [](MD_SPANTYPE t, void*, void* u) {
        return static_cast<TreeBuilder*>(u)->leave_span(t);
    };
    parser.text = [](MD_TEXTTYPE t, const MD_CHAR* s, MD_SIZE n, void* u) {
        return static_cast<TreeBuilder*>(u)->text(t, s, n);
    };
    md_parse(utf8.constData(), static_cast<MD_SIZE>(utf8.size()), &parser, &builder);
    return root;
}

void drop_repeated_title(Blocks& blocks, long long number, const QString& title) {
    if (blocks.empty() || blocks.front().kind != Block::Kind::Heading) return;
    const QString heading = normalised(plain_text(blocks.front().inlines));
    const QString bare = normalised(title);
    const QString n = QString::number(number);
    // A heading of nothing but punctuation reduces to an empty string, which would otherwise equal
    // a title that also reduces to nothing.
    if (heading.isEmpty()) return;
    // For chapter 3 titled "Judul" the accepted forms are "judul", "bab3judul", "chapter3judul"
    // and "3judul". With an empty title, "Bab 3" alone matches too.
    if (heading == bare || heading == QLatin1String("bab") + n + bare ||
        heading == QLatin1String("chapter") + n + bare || heading == n + bare) {
        blocks.erase(blocks.begin());
    }
}

// Headings inside quotes and list items count as well. Starting at 7, one past the deepest level,
// lets any real heading win; for a tree from parse() the recursion is bounded by kMaxNesting.
int top_heading_level(const Blocks& blocks) {
    int top = 7;
    for (const Block& block : blocks) {
        if (block.kind == Block::Kind::Heading) top = std::min(top, block.level);
        top = std::min(top, top_heading_level(block.children));
        for (const Blocks& item : block.items) top = std::min(top, top_heading_level(item));
    }
    return top;
}

}  // namespace book_markdown
