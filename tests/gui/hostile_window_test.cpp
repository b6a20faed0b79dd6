// Hostile chapter texts through the whole window: each book is loaded from the library, its
// hostile chapter shown, exported as text and compiled to the three formats. Every step ends in
// time with a valid file or a clear box, and neither the library file nor the working file changes.
// The sizes here are moderate; the benchmark (bench/hostile_bench.cpp) takes them to 10 MB.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTextEdit>

#include "app/services.h"
#include "support/app_fixture.h"
#include "support/book_readback.h"
#include "support/hostile_books.h"
#include "support/saved_books.h"
#include "support/window_walk.h"
#include "ui/main_window.h"

namespace {

constexpr qsizetype kSize = 1024 * 1024;
const QString kLibraryFile = QStringLiteral("projects/Buku_Uji.json");

QByteArray bytes_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString only_output(const QString& suffix) {
    const QStringList found =
        QDir(QStringLiteral("output")).entryList({QStringLiteral("*") + suffix}, QDir::Files);
    return found.size() == 1 ? QStringLiteral("output/") + found.first() : QString();
}

TEST(HostileWindow, EveryStepEndsWithAFileOrABoxAndNothingOnDiskChanges) {
    for (const hostile_books::Input& input : hostile_books::chapter_texts(kSize)) {
        SCOPED_TRACE(input.name);
        AppFixture app;
        app.start();
        app.window->show();
        ASSERT_TRUE(
            saved_books::write(kLibraryFile, hostile_books::saved_project_with(input.text)));
        const QByteArray library = bytes_of(kLibraryFile);

        const window_walk::Step load = window_walk::load_project(app, kLibraryFile, true);
        ASSERT_TRUE(load.finished);
        EXPECT_TRUE(load.box.startsWith(QStringLiteral("✅ Proyek berhasil dimuat!")));
        const auto project = app.services->ebook_generator.current_project;
        ASSERT_TRUE(project && project->project_path);
        const QString working_file = *project->project_path + QStringLiteral("/project.json");
        const QByteArray working = bytes_of(working_file);
        ASSERT_FALSE(working.isEmpty());
        const QString stored = *app.services->ebook_generator.get_chapter_content(2);

        // The preview may break a long line for display, never drop a character of it.
        ASSERT_TRUE(window_walk::show_chapter(app, 1).finished);
        const QString shown = app.find<QTextEdit>(QStringLiteral("preview_text"))->toPlainText();
        if (qstrcmp(input.name, "controls") != 0) {  // the view shows controls its own way
            EXPECT_EQ(QString(shown).remove('\n'), QString(stored).remove('\n'));
        }

        const window_walk::Step txt = window_walk::export_txt(app, QStringLiteral("buku.txt"));
        ASSERT_TRUE(txt.finished);
        EXPECT_TRUE(bytes_of(QStringLiteral("buku.txt")).contains(json_io::sstr(stored).c_str()));

        for (const char* format : {"docx", "epub", "pdf"}) {
            SCOPED_TRACE(format);
            const window_walk::Step step =
                window_walk::compile(app, QString::fromLatin1(format), true);
            ASSERT_TRUE(step.finished);
            EXPECT_TRUE(step.box.startsWith(QStringLiteral("🎉 Ebook berhasil dibuat!")));
            const QString book = only_output(QStringLiteral(".") + format);
            ASSERT_FALSE(book.isEmpty());
            if (qstrcmp(format, "pdf") == 0) {
                const QByteArray pdf = bytes_of(book);
                EXPECT_TRUE(pdf.startsWith("%PDF-"));
                EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
            } else {
                const auto parts = unzip(book);
                EXPECT_TRUE(parts.count(qstrcmp(format, "docx") == 0
                                            ? QStringLiteral("word/document.xml")
                                            : QStringLiteral("mimetype")));
            }
        }
        EXPECT_TRUE(app.dialogs.all_expectations_met());
        EXPECT_EQ(bytes_of(kLibraryFile), library);
        EXPECT_EQ(bytes_of(working_file), working);
    }
}

// The PDF of a chapter past its layout's reach says so in the book itself; the DOCX holds it all.
TEST(HostileWindow, AnOverlongChapterIsCutInThePdfWithANote) {
    AppFixture app;
    app.start();
    app.window->show();
    const QString text = hostile_books::chapter_text("long_word", kSize);
    ASSERT_TRUE(saved_books::write(kLibraryFile, hostile_books::saved_project_with(text)));
    ASSERT_TRUE(window_walk::load_project(app, kLibraryFile, true).finished);
    ASSERT_TRUE(window_walk::compile(app, QStringLiteral("pdf"), true).finished);
    const ToolRun run = run_tool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                  only_output(QStringLiteral(".pdf")), QStringLiteral("-")});
    ASSERT_EQ(run.exit_code, 0);
    EXPECT_TRUE(squeezed(run.out).contains(QStringLiteral("terlalu panjang untuk PDF")));
    ASSERT_TRUE(window_walk::compile(app, QStringLiteral("docx"), true).finished);
    EXPECT_TRUE(
        unzip(only_output(QStringLiteral(".docx")))[QStringLiteral("word/document.xml")].contains(
            text.right(1000).toUtf8()));
}

// A library file of raw invalid UTF-8 and NUL bytes is left out of the browser's list, as every
// unreadable file is, and stays on disk as it was.
TEST(HostileWindow, ALibraryFileOfInvalidBytesIsLeftOutAndKept) {
    AppFixture app;
    app.start();
    app.window->show();
    const QByteArray broken = hostile_books::broken_saved_project(kSize);
    ASSERT_TRUE(saved_books::write(QStringLiteral("projects/Rusak.json"), broken));
    ASSERT_TRUE(saved_books::write(kLibraryFile,
                                   hostile_books::saved_project_with(QStringLiteral("Bab."))));
    QStringList listed;
    ASSERT_TRUE(window_walk::browse(app, &listed).finished);
    EXPECT_EQ(listed, QStringList{kLibraryFile});
    EXPECT_EQ(bytes_of(QStringLiteral("projects/Rusak.json")), broken);
}

}  // namespace
