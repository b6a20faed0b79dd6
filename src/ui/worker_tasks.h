#pragma once

#include <QString>

// The worker's task names and the completion messages it sends back, named once for the worker
// and the window. The texts are part of the log ("Task set: generate_toc") and of the completion
// signal, so they stay as they are.
namespace worker_task {

inline const QString generate_titles = QStringLiteral("generate_titles");
inline const QString analyze_niche = QStringLiteral("analyze_niche");
inline const QString generate_toc = QStringLiteral("generate_toc");
inline const QString generate_all_chapters = QStringLiteral("generate_all_chapters");
inline const QString compile_ebook = QStringLiteral("compile_ebook");
inline const QString regenerate_chapter = QStringLiteral("regenerate_chapter");

}  // namespace worker_task

namespace completion {

inline const QString titles_generated = QStringLiteral("titles_generated");
inline const QString niche_analyzed = QStringLiteral("niche_analyzed");
inline const QString toc_generated = QStringLiteral("toc_generated");
inline const QString chapters_generated = QStringLiteral("chapters_generated");
// These two carry a value after the colon: the book's path, the chapter's number.
inline const QString ebook_compiled_prefix = QStringLiteral("ebook_compiled:");
inline const QString chapter_regenerated_prefix = QStringLiteral("chapter_regenerated:");

// A failed task whose results are kept in memory while the working file could not be written; the
// text after the prefix says so to the user.
inline const QString not_saved_prefix = QStringLiteral("not_saved:");

inline QString ebook_compiled(const QString& path) { return ebook_compiled_prefix + path; }
inline QString chapter_regenerated(qint64 number) {
    return chapter_regenerated_prefix + QString::number(number);
}

}  // namespace completion
