#pragma once

#include <QByteArray>
#include <QString>

#include "platform/json_io.h"

// Saved-project files for tests of the library and the project browser.
namespace saved_books {

// A saved project titled `title`: idea "Ide {title}", a niche analysis (unless `with_niche` is
// false), a table of contents "Bab i" for i = 1..chapters, the texts "Isi {title} bab {i}" of the
// first `written` chapters, and a saved_at stamp.
Json book(const QString& title, int chapters, int written, bool with_niche = true);

// Writes the bytes to `path`, making its folder; false when that fails.
bool write(const QString& path, const QByteArray& bytes);
// Writes the document in the library's own form.
bool write(const QString& path, const Json& document);

}  // namespace saved_books
