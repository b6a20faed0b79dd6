// A hard kill at any moment loses nothing. This program runs the real pipeline in a child process
// of itself (step 4 writing a 30-chapter book against the fake service, one chapter at a time with
// a library save before every chapter, or four at once with a library save after every chapter;
// or compiling the book again and again) and kills it with SIGKILL at random moments. After each
// kill every file on disk must be whole: valid JSON holding exactly the texts the service sent,
// every chapter the child found in its working file after writing it, every chapter that was there
// before; and no book file under its final name may be partial.
#include <gtest/gtest.h>
#include <signal.h>
#include <zip.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>
#include <iostream>
#include <random>
#include <set>

#include "app/services.h"
#include "platform/json_io.h"
#include "platform/logging.h"
#include "support/app_fixture.h"
#include "support/fake_service.h"
#include "support/memory_credential_store.h"
#include "support/temp_workdir.h"

namespace {

constexpr int kChapters = 30;
const QString kBookFolder = QStringLiteral("output/ebook_kill");
const QString kCompileFolder = QStringLiteral("output/ebook_compile");
const QString kLibraryFile = QStringLiteral("projects/ebook_kill.json");

// The text the service writes for a chapter: long enough that saving the working file takes a
// while (the whole file is rewritten after every chapter), and checkable to the last character.
QString chapter_text(qint64 number, int characters) {
    QString text = QStringLiteral("# Bab %1\n\n").arg(number);
    for (int i = 0; text.size() < characters; ++i)
        text += QStringLiteral(
                    "Kalimat ke-%1 dari bab %2, ditulis utuh atau tidak sama sekali. ✍️\n")
                    .arg(i)
                    .arg(number);
    return text;
}

Json table_of_contents() {
    Json toc = Json::array();
    for (int n = 1; n <= kChapters; ++n)
        toc.push_back(
            Json{{"chapter_number", n}, {"chapter_title", "Bab nomor " + std::to_string(n)}});
    return toc;
}

int env_int(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

void say(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------
// The child: what the program does, reporting each completed write on standard output.

TEST(HardKillChild, Run) {
    const QByteArray part = qgetenv("LIRAVON_KILL_CHILD");
    if (part.isEmpty()) GTEST_SKIP() << "run in a child process by the hard-kill tests";
    MemoryCredentialStore store;
    store.entries.insert(Settings::credential_entry, AppFixture::test_key);
    Services services(store);
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("logs")));
    ASSERT_TRUE(logging::configure(QStringLiteral("logs/app.log"), nullptr));
    EbookGenerator& generator = services.ebook_generator;

    if (part == "pipeline") {
        ASSERT_TRUE(generator.load_project(kBookFolder));
        // Counted on disk: each time a chapter is said to be written, the working file is read
        // back, and the chapter counts as written only when the file holds it.
        static const QRegularExpression written(QStringLiteral("^Generated chapter (\\d+): "));
        logging::add_observer([](logging::Level, const QString& message) {
            const auto m = written.match(message);
            if (!m.hasMatch()) return;
            const auto doc =
                json_io::parse(read_all(kBookFolder + QStringLiteral("/project.json")), nullptr);
            const bool on_disk = doc && doc->is_object() &&
                                 doc->value("chapters_content", Json::object())
                                     .contains(m.captured(1).toStdString());
            say((on_disk ? QStringLiteral("written ") : QStringLiteral("unsaved ")) +
                m.captured(1));
        });
        // The library's automatic save, with every progress report: before every chapter
        // request, or after every chapter when several are in flight.
        generator.set_progress_callback([&](const QString&, int) {
            const auto project = generator.current_project;
            const auto result = services.project_manager.save_project(*project);
            if (result.success)
                say(QStringLiteral("library %1").arg(project->chapters_content.size()));
        });
        EXPECT_TRUE(generator.step4_generate_content());
        say(QStringLiteral("done"));
    } else if (part == "compile") {
        ASSERT_TRUE(generator.load_project(kCompileFolder));
        QStringList formats = {QStringLiteral("pdf"), QStringLiteral("docx"),
                               QStringLiteral("epub")};
        for (;;) {
            for (const QString& format : std::as_const(formats)) {
                try {
                    say(QStringLiteral("compiled ") + generator.step5_compile_ebook(format));
                } catch (const PipelineError& e) {
                    // A writer this build does not have yet.
                    if (!e.text().startsWith(QStringLiteral("Unsupported format"))) throw;
                    formats.removeAll(format);
                    break;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The parent.

struct ChildRun {
    bool killed = false;
    QStringList lines;
};

class HardKillTest : public ::testing::Test {
  protected:
    TempWorkdir dir;
    FakeService service;
    std::mt19937 random{std::random_device{}()};
    int chapter_characters = 60'000;

    void SetUp() override {
        write_settings(1);
        service.set_responder([this](const FakeService::Request& request) {
            static const QRegularExpression chapter(QStringLiteral("BAB (-?\\d+):"));
            const auto messages = request.json.value("messages", Json::array());
            const QString prompt =
                messages.empty() ? QString() : json_io::qstr(messages.back().value("content", ""));
            const auto m = chapter.match(prompt);
            return m.hasMatch() ? chapter_text(m.captured(1).toLongLong(), chapter_characters)
                                : QStringLiteral("OK");
        });
    }

    // The child's settings: the fake service, and how many chapters step 4 has in flight.
    void write_settings(int parallel_chapters) {
        QDir().mkpath(QStringLiteral("config"));
        Json settings = Json::object();
        settings["api_base_url"] = json_io::sstr(service.base_url());
        settings["connectivity_probe_url"] = json_io::sstr(service.base_url());
        if (parallel_chapters != 1) settings["parallel_chapters"] = parallel_chapters;
        ASSERT_TRUE(json_io::write_file(QStringLiteral("config/settings.json"),
                                        json_io::dump(settings, json_io::Form::Settings), nullptr));
    }

    // Kills step 4 (with library saves) `kills_wanted` times and checks every file after each.
    void kill_step_four(int kills_wanted, const char* label);

    void write_project(const QString& folder, const Json& chapters) {
        EbookProject project(folder);
        project.metadata["title"] = "Buku yang Dibunuh: Uji!";
        project.table_of_contents = table_of_contents();
        project.chapters_content = chapters;
        ASSERT_TRUE(project.save_project());
    }

    void start(QProcess& child, const char* part) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LIRAVON_KILL_CHILD"), QString::fromLatin1(part));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(dir.path());
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=HardKillChild.*")});
        EXPECT_TRUE(child.waitForStarted());
    }

    // Starts the child and kills it after `after_ms`, unless it ends first.
    ChildRun run_child(const char* part, int after_ms) {
        QProcess child;
        start(child, part);
        ChildRun run;
        if (!child.waitForFinished(after_ms)) {
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished(-1);
            run.killed = true;
        }
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        run.lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return run;
    }

    // How long the child takes until it has printed `count` lines starting with `prefix`: the
    // kills then land across that span, whatever the machine's load.
    int calibrate(const char* part, const QString& prefix, int count) {
        QProcess child;
        start(child, part);
        QElapsedTimer timer;
        timer.start();
        QString out;
        while (out.count(QLatin1Char('\n') + prefix) < count && timer.elapsed() < 300'000) {
            child.waitForReadyRead(100);
            out += QString::fromUtf8(child.readAllStandardOutput());
        }
        const int elapsed = int(timer.elapsed());
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished(-1);
        return elapsed;
    }
};

// A project file after a kill: the chapter numbers it holds, or a text saying what is wrong. The
// chapters must stand in table order, however many were in flight.
std::optional<std::set<qint64>> whole_project(const QString& path, int characters, QString* why) {
    const auto doc = json_io::parse(read_all(path), why);
    if (!doc) return std::nullopt;
    if (!doc->is_object()) {
        *why = QStringLiteral("not an object");
        return std::nullopt;
    }
    for (const char* section :
         {"metadata", "table_of_contents", "chapters_content", "generation_status"}) {
        if (!doc->contains(section)) {
            *why = QStringLiteral("no ") + QString::fromLatin1(section);
            return std::nullopt;
        }
    }
    if ((*doc)["table_of_contents"] != table_of_contents()) {
        *why = QStringLiteral("the table of contents changed");
        return std::nullopt;
    }
    std::set<qint64> chapters;
    for (const auto& [key, text] : (*doc)["chapters_content"].items()) {
        const qint64 n = QString::fromStdString(key).toLongLong();
        if (!text.is_string() ||
            json_io::qstr(text.get<std::string>()) != chapter_text(n, characters)) {
            *why = QStringLiteral("chapter %1 is not the text the service sent").arg(n);
            return std::nullopt;
        }
        if (!chapters.empty() && n <= *chapters.rbegin()) {
            *why =
                QStringLiteral("chapter %1 stands after chapter %2").arg(n).arg(*chapters.rbegin());
            return std::nullopt;
        }
        chapters.insert(n);
    }
    return chapters;
}

void HardKillTest::kill_step_four(int kills_wanted, const char* label) {
    write_project(kBookFolder, Json::object());
    const QString working_file = kBookFolder + QStringLiteral("/project.json");
    // Kills spread over a whole book's run, startup included.
    std::uniform_int_distribution<int> moment(
        0, calibrate("pipeline", QStringLiteral("written "), kChapters));
    write_project(kBookFolder, Json::object());
    QFile::remove(kLibraryFile);
    std::set<qint64> on_disk;  // chapters of the working file before the current run
    int kills = 0, runs_completed = 0, files_checked = 0, losses = 0, mid_run = 0;
    while (kills < kills_wanted) {
        const ChildRun run = run_child("pipeline", moment(random));
        kills += run.killed;
        if (!run.killed && !run.lines.contains(QStringLiteral("done"))) {
            ADD_FAILURE() << "the child failed on its own: " << run.lines.join('|').toStdString();
            break;
        }
        std::set<qint64> reported;
        qsizetype library_count = -1;
        for (const QString& line : run.lines) {
            if (line.startsWith(QStringLiteral("written ")))
                reported.insert(line.mid(8).toLongLong());
            if (line.startsWith(QStringLiteral("library ")))
                library_count = line.mid(8).toLongLong();
            if (line.startsWith(QStringLiteral("unsaved ")))
                ADD_FAILURE() << "chapter " << line.mid(8).toStdString()
                              << " said written, not in the working file";
        }
        mid_run += run.killed && !reported.empty();

        QString why;
        ++files_checked;
        const auto chapters = whole_project(working_file, chapter_characters, &why);
        const auto lost = [&](const QString& what) {
            ++losses;
            ADD_FAILURE() << what.toStdString();
        };
        if (!chapters) {
            lost(QStringLiteral("working file after a kill: ") + why);
            break;
        }
        for (qint64 n : reported)
            if (!chapters->contains(n))
                lost(QStringLiteral("chapter %1 reported written, not on disk").arg(n));
        for (qint64 n : on_disk)
            if (!chapters->contains(n))
                lost(QStringLiteral("chapter %1 was on disk, now gone").arg(n));
        on_disk = *chapters;

        if (QFile::exists(kLibraryFile)) {
            ++files_checked;
            const auto saved = whole_project(kLibraryFile, chapter_characters, &why);
            if (!saved)
                lost(QStringLiteral("library file after a kill: ") + why);
            else if (qsizetype(saved->size()) < library_count)
                lost(QStringLiteral("the library file holds fewer chapters than its last save"));
            const auto listing = ProjectManager().get_all_projects();
            if (listing.size() != 1 || !ProjectManager().load_project(kLibraryFile).success)
                lost(QStringLiteral("the library no longer lists or loads the saved project"));
        } else if (library_count >= 0) {
            lost(QStringLiteral("the library file is gone"));
        }
        if (!run.killed || on_disk.size() == size_t(kChapters)) {
            // A whole book: start the next one from nothing.
            ++runs_completed;
            write_project(kBookFolder, Json::object());
            QFile::remove(kLibraryFile);
            on_disk.clear();
        }
    }
    std::cout << "hard kill, " << label << ": " << kills << " kills (" << mid_run
              << " after the first chapter of a run), " << runs_completed << " books finished, "
              << files_checked << " files checked, " << losses << " losses\n";
    EXPECT_EQ(losses, 0);
    EXPECT_GE(mid_run, kills / 4) << "too few kills came while chapters were being written";
}

TEST_F(HardKillTest, StepFourAndLibrarySavesLoseNothing) {
    kill_step_four(env_int("LIRAVON_KILLS", 40), "step 4 and library saves");
}

TEST_F(HardKillTest, StepFourWithFourChaptersInFlightLosesNothing) {
    write_settings(4);
    kill_step_four(env_int("LIRAVON_PARALLEL_KILLS", 30),
                   "step 4 with four chapters in flight and library saves");
}

// A book file under its final name is whole: a PDF ends with its trailer, a DOCX or EPUB opens as
// a consistent zip with its main part.
bool whole_book(const QString& path, QString* why) {
    if (path.endsWith(QLatin1String(".pdf"))) {
        const QByteArray pdf = read_all(path);
        if (pdf.startsWith("%PDF-") && pdf.right(64).contains("%%EOF")) return true;
        *why = QStringLiteral("a PDF without its header or trailer");
        return false;
    }
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        *why = QStringLiteral("not a consistent zip (libzip error %1)").arg(error);
        return false;
    }
    const char* main_part =
        path.endsWith(QLatin1String(".docx")) ? "word/document.xml" : "mimetype";
    const bool found = zip_name_locate(archive, main_part, 0) >= 0;
    zip_discard(archive);
    if (!found) *why = QStringLiteral("no %1").arg(QString::fromLatin1(main_part));
    return found;
}

TEST_F(HardKillTest, ACompileKilledMidWriteLeavesNoPartialBook) {
    const int kills_wanted = env_int("LIRAVON_COMPILE_KILLS", 12);
    chapter_characters = 2'000;
    Json chapters = Json::object();
    for (int n = 1; n <= kChapters; ++n)
        chapters[std::to_string(n)] = json_io::sstr(chapter_text(n, chapter_characters));
    write_project(kCompileFolder, chapters);
    // Kills spread over the first PDF and DOCX, startup included, and past them.
    std::uniform_int_distribution<int> moment(
        0, 2 * calibrate("compile", QStringLiteral("compiled "), 2));
    for (const QString& name : QDir(QStringLiteral("output")).entryList(QDir::Files))
        QFile::remove(QStringLiteral("output/") + name);
    int kills = 0, files_checked = 0, losses = 0;
    std::set<QString> reported;
    while (kills < kills_wanted) {
        const ChildRun run = run_child("compile", moment(random));
        kills += run.killed;
        if (!run.killed) {
            ADD_FAILURE() << "the child ended on its own: " << run.lines.join('|').toStdString();
            break;
        }
        for (const QString& line : run.lines)
            if (line.startsWith(QStringLiteral("compiled "))) reported.insert(line.mid(9));
        for (const QString& path : reported) {
            if (!QFile::exists(path)) {
                ++losses;
                ADD_FAILURE() << "a compiled book is gone: " << path.toStdString();
            }
        }
        QDirIterator it(
            QStringLiteral("output"),
            {QStringLiteral("*.pdf"), QStringLiteral("*.docx"), QStringLiteral("*.epub")},
            QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            ++files_checked;
            QString why;
            if (!whole_book(path, &why)) {
                ++losses;
                ADD_FAILURE() << path.toStdString() << ": " << why.toStdString();
            }
        }
    }
    std::cout << "hard kill, compile: " << kills << " kills, " << reported.size()
              << " books reported, " << files_checked << " book files checked, " << losses
              << " partial or lost\n";
    EXPECT_EQ(losses, 0);
    EXPECT_FALSE(reported.empty()) << "no kill came after a book was written";
}

}  // namespace
