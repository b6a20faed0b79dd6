/*
 * Serialises markup straight into the caller's byte array, with no tree in between. A start tag
 * stays unclosed so that attributes can follow, and the next start, text, raw or end call closes
 * it. Names wait on a stack until end() pops them, so calls must nest and attributes must come
 * before content.
 */
#include "modules/book_output/xml_writer.h"

#include <cstring>

namespace xml {
namespace {

bool is_dropped(char16_t c) {
    if (c < 0x20) return c != '\t' && c != '\n' && c != '\r';
    if (c >= 0x7F && c <= 0x9F) return true;
    return c == 0xFFFE || c == 0xFFFF;
}

bool is_void(const char* name) {
    static const char* const kVoid[] = {"br", "hr", "img", "meta", "link", "col", "wbr"};
    for (const char* v : kVoid)
        if (std::strcmp(name, v) == 0) return true;
    return false;
}

}  // namespace

void append_escaped(QByteArray& out, QStringView text) {
    // Runs of ordinary characters are converted in one piece; only the rest is looked at singly.
    qsizetype from = 0;
    auto flush = [&](qsizetype to) {
        if (to > from) out += text.mid(from, to - from).toUtf8();
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        const char* escape = nullptr;
        bool drop = false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
                // A valid pair stays in the current run; stepping over its low half keeps the next
                // pass from dropping it as unpaired.
                ++i;
                continue;
            }
            drop = true;
        } else if (QChar::isLowSurrogate(c)) {
            drop = true;
        } else if (c == '&') {
            escape = "&amp;";
        } else if (c == '<') {
            escape = "&lt;";
        } else if (c == '>') {
            escape = "&gt;";
        } else if (c == '"') {
            escape = "&quot;";
        } else {
            drop = is_dropped(c);
        }
        if (!escape && !drop) continue;
        flush(i);
        if (escape) out += escape;
        // The next run starts past this character, so "a&b" is written as run "a", the escape,
        // then run "b".
        from = i + 1;
    }
    flush(n);
}

void XmlWriter::finish_start_tag() {
    if (!in_start_tag_) return;
    out_ += '>';
    in_start_tag_ = false;
}

XmlWriter& XmlWriter::start(const char* name) {
    finish_start_tag();
    out_ += '<';
    out_ += name;
    // Only the pointer is stored, so the name must outlive the matching end().
    open_.push_back(name);
    in_start_tag_ = true;
    return *this;
}

XmlWriter& XmlWriter::attribute(const char* name, QStringView value) {
    Q_ASSERT(in_start_tag_);
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    append_escaped(out_, value);
    out_ += '"';
    return *this;
}

XmlWriter& XmlWriter::text(QStringView value) {
    finish_start_tag();
    append_escaped(out_, value);
    return *this;
}

XmlWriter& XmlWriter::end() {
    Q_ASSERT(!open_.empty());
    const char* name = open_.back();
    open_.pop_back();
    // A tag still unclosed here means an empty element: td self-closes in Xml mode but becomes a
    // pair in Xhtml, while br self-closes in both.
    if (in_start_tag_ && (mode_ == Mode::Xml || is_void(name))) {
        out_ += "/>";
        in_start_tag_ = false;
        return *this;
    }
    finish_start_tag();
    out_ += "</";
    out_ += name;
    out_ += '>';
    return *this;
}

// text() closes the start tag even for an empty value, so the result is a start and end pair,
// never a self-closed tag.
XmlWriter& XmlWriter::element(const char* name, QStringView value) {
    return start(name).text(value).end();
}

XmlWriter& XmlWriter::raw(const char* markup) {
    finish_start_tag();
    out_ += markup;
    return *this;
}

}  // namespace xml
