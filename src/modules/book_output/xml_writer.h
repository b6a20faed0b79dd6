#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <vector>

namespace xml {

// Appends text as UTF-8 character data or attribute value: "&", "<", ">" and '"' escaped, and
// the characters XML 1.0 forbids or HTML refuses dropped (C0 controls other than tab, line feed
// and carriage return, DEL and C1 controls, U+FFFE, U+FFFF, unpaired surrogates).
void append_escaped(QByteArray& out, QStringView text);

// Writes XML element by element into a byte array. Element and attribute names are the writer's
// own constants; every value and every text goes through append_escaped, so nothing from outside
// can open or close markup.
class XmlWriter {
  public:
    // Xhtml: only HTML's void elements close as "<br/>"; an empty "<td></td>" stays a pair, as
    // readers that parse the page as HTML expect.
    enum class Mode { Xml, Xhtml };

    explicit XmlWriter(QByteArray& out, Mode mode = Mode::Xml) : out_(out), mode_(mode) {}

    XmlWriter& start(const char* name);
    // Only directly after start().
    XmlWriter& attribute(const char* name, QStringView value);
    XmlWriter& attribute(const char* name, const char* value) {
        return attribute(name, QString::fromUtf8(value));
    }
    XmlWriter& text(QStringView value);
    // Closes the innermost open element.
    XmlWriter& end();
    // An element holding only text.
    XmlWriter& element(const char* name, QStringView value);
    // Fixed markup of our own: the declaration, a document type, a line break between blocks.
    XmlWriter& raw(const char* markup);

  private:
    void finish_start_tag();

    QByteArray& out_;
    Mode mode_;
    std::vector<const char*> open_;
    bool in_start_tag_ = false;
};

}  // namespace xml
