#pragma once

#include <QString>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/json_io.h"

// Reading and repairing the sections of a project that may have been edited by hand: every
// member may hold any JSON type.
namespace project_sections {

// A section of the wrong type is replaced (with a warning) only when a step has to write into it.
void ensure_object(Json& section, const char* name);

// Text of a member when it is a string, the fallback when absent, the JSON text otherwise.
QString text_member(const Json& object, const char* key, const QString& fallback);

QString chapter_title(const Json& entry);

// The stored text under a key; nullopt when absent or not a string.
std::optional<QString> stored_text(const Json& chapters_content, const QString& key);

// Whether a non-empty text is stored under the key.
bool has_text(const Json& chapters_content, const QString& key);

// Stores `text` under `key` so that the table's chapters stand in the table's order: before the
// first chapter that comes later in the table (`position_of`: each chapter key's place in it).
// Members the table does not name stay where they are; an existing member is replaced in place.
void store_in_table_order(Json& chapters, const std::string& key, std::string text,
                          const std::unordered_map<std::string, int>& position_of);

}  // namespace project_sections
