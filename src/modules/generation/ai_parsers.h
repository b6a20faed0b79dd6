#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "modules/generation/book_language.h"
#include "platform/json_io.h"

// Pure functions behind the engine's generation operations: prompt building and reply parsing.
// No network, no state, no logging; the engine wires them to the chat client.
namespace ai_parsers {

// The regular-expression class of white space the reply patterns use: exactly what QChar::isSpace
// says (tab to carriage return, space, U+0085, U+00A0 and Unicode's separators).
QString unicode_space_class();

// Fills {name} placeholders in one pass over the template. Inserted values are never scanned again,
// so a value that itself contains "{idea}" stays literal. Braces that do not name a given
// placeholder stay as they are.
using Placeholders = std::vector<std::pair<QString, QString>>;
QString fill_placeholders(const QString& tmpl, const Placeholders& values);

// The user prompts, each with one line feed before its first and after its last line, asking for
// the answer in `language` (Indonesian when not given).
QString titles_prompt(const QString& idea, int num_titles, const BookLanguage& language = {});
QString niche_prompt(const QString& title, const BookLanguage& language = {});
// Reads only "niche" and "target_audience" of niche_info (empty when absent).
QString toc_prompt(const QString& title, const Json& niche_info, int num_chapters,
                   const BookLanguage& language = {});
QString chapter_prompt(const QString& chapter_number, const QString& chapter_title,
                       const QString& writing_style, int max_tokens, bool add_tables,
                       bool add_quotes, const BookLanguage& language = {});
// The chapter prompt's last line, before which the book's context goes.
QString chapter_prompt_closing(const BookLanguage& language = {});
QString chapter_system_message(const QString& writing_style);
// The last message of a request that goes on with the chapter `text` that stopped short, in
// `language`: chapter_continuation::instruction(text) for Indonesian, its English form for
// English, and for any other language the Indonesian one with the line that asks for that
// language.
QString continuation_instruction(const QString& text, const BookLanguage& language = {});

// Reply lines, trimmed, without blank lines and "#" headings, at most num_titles of them.
QStringList parse_titles(const QString& reply, int num_titles);

// Parses a niche analysis reply into {"niche", "sub_niches", "target_audience", "seo_keywords"},
// filling gaps from the title. The reply is trimmed first. A book in another language than
// Indonesian also takes the English label of the main niche ("MAIN NICHE:").
Json parse_niche(const QString& reply, const QString& title, const BookLanguage& language = {});
// The fixed record that stands for a failed niche call.
Json niche_error_record(const QString& title);

// The record as the log shows it: {'niche': 'X', 'sub_niches': ['a', 'b'], ...}.
QString repr(const Json& value);
QString repr_text(const QString& text);

// Chapter entries [{"chapter_number", "chapter_title"}] from lines "Bab {n}: {title}", in reply
// order; nothing sorted, renumbered or dropped for its number. The number is read by the label
// rule (text::chapter_number_from_label), so any number a chapter may have is kept. A book in
// another language than Indonesian also takes lines "Chapter {n}: {title}" (in any letter case).
Json parse_table_of_contents(const QString& reply, const BookLanguage& language = {});

}  // namespace ai_parsers
