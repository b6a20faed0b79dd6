#pragma once

#include <QByteArray>
#include <utility>
#include <vector>

#include "modules/book_output/book_prepared.h"

// The DOCX's parts around the document: its list numbering and its properties (what a word
// processor's File › Properties and a store read).
namespace docx_package {

inline constexpr const char* kXmlHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
inline constexpr const char* kWordNs =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
inline constexpr int kListIndentTw = 432;

// Per list: ordered, and (level, start) of its numbering.
using Numbering = std::vector<std::pair<bool, std::pair<int, int>>>;
QByteArray numbering_xml(const Numbering& nums);

// docProps/core.xml: title, author, language, the compilation's time, and the description only
// when the user wrote one (never our notes on the niche or the audience).
QByteArray core_xml(const PreparedBook& book);
QByteArray app_xml();
// docProps/custom.xml, which holds the subtitle; empty when the book has none (the part is then
// left out).
QByteArray custom_xml(const PreparedBook& book);

}  // namespace docx_package
