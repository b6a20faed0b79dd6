#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include "app/run_app.h"
#include "platform/json_io.h"
#include "platform/logging.h"
#include "support/capture_output.h"
#include "support/fake_service.h"
#include "support/memory_credential_store.h"
#include "support/scripted_dialogs.h"
#include "support/temp_workdir.h"
#include "ui/main_window.h"

namespace {

const QByteArray kDefaultSettings =
    "{\n"
    "    \"model\": \"gpt-4o-mini\",\n"
    "    \"max_tokens_per_chapter\": 2000,\n"
    "    \"temperature\": 0.7,\n"
    "    \"writing_style\": \"professional\",\n"
    "    \"auto_save\": true\n"
    "}";

const QRegularExpression kRecord(
    QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} - (INFO|WARNING|ERROR) - (.*)$)"));

MainWindow* shown_main_window() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindow*>(widget); window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

// Once the window is up (inside the event loop), runs `at_shown` and closes the window, which
// ends run_app's event loop.
void close_when_shown(std::function<void()> at_shown) {
    // Owned by the application and deleted once done (a function that kept itself alive through a
    // shared pointer of its own would never be freed).
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [timer, at_shown] {
        MainWindow* window = shown_main_window();
        if (!window) return;
        timer->stop();
        timer->deleteLater();
        at_shown();
        window->close();
    });
    timer->start(10);
}

// Records every dialog with whether the main window was already visible; accepts anything, so
// the test can allow the connectivity warning that depends on the machine's network.
class RecordingDialogs : public ScriptedDialogs {
  public:
    struct Seen {
        QString title;
        bool window_visible;
    };
    std::vector<Seen> warnings;
    void warning(QObject*, const QString& title, const QString&) override {
        warnings.push_back({title, shown_main_window() != nullptr});
    }
};

QStringList log_lines() {
    return QString::fromUtf8(read_all(QStringLiteral("logs/app.log")))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int run(UserDialogs& dialogs, CredentialStore& credentials) {
    int argc = 1;
    char name[] = "liravon";
    char* argv[] = {name, nullptr};
    return run_app(argc, argv, credentials, dialogs);
}

class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override { logging::reset(); }
    void TearDown() override { logging::reset(); }
    TempWorkdir workdir;
    MemoryCredentialStore credentials;
};

TEST_F(StartupTest, FirstStartInEmptyFolderMakesItsFilesAndWarnsBeforeTheWindow) {
    RecordingDialogs dialogs;
    QStringList lines_when_shown;
    close_when_shown([&] { lines_when_shown = log_lines(); });

    QByteArray err;
    int code = -1;
    {
        CaptureOutput capture(stderr);
        code = run(dialogs, credentials);
        err = capture.text();
    }
    EXPECT_EQ(code, 0);

    EXPECT_EQ(read_all(QStringLiteral("config/settings.json")), kDefaultSettings);
    for (const char* folder : {"output", "projects"}) {
        QDir dir(QString::fromLatin1(folder));
        EXPECT_TRUE(dir.exists()) << folder;
        EXPECT_TRUE(dir.isEmpty()) << folder;
    }

    ASSERT_FALSE(lines_when_shown.isEmpty());
    auto last = kRecord.match(lines_when_shown.last());
    ASSERT_TRUE(last.hasMatch()) << lines_when_shown.last().toStdString();
    EXPECT_EQ(last.captured(1), QStringLiteral("INFO"));
    EXPECT_EQ(last.captured(2), QStringLiteral("Application started"));
    for (const QString& line : log_lines()) {
        EXPECT_TRUE(kRecord.match(line).hasMatch()) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("belum diatur"))) << line.toStdString();
    }

    // Before the log exists the engine's warning reaches standard error as the bare message.
    const QStringList err_lines = QString::fromUtf8(err).split(QLatin1Char('\n'));
    EXPECT_TRUE(err_lines.contains(QStringLiteral("OpenAI API key belum diatur")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(" - INFO - Application started\n"));

    // The key warning comes last and before the window shows; the connectivity warning may
    // precede it where this machine has no network.
    ASSERT_FALSE(dialogs.warnings.empty());
    EXPECT_EQ(dialogs.warnings.back().title, QStringLiteral("API Key Belum Diatur"));
    for (const auto& seen : dialogs.warnings) {
        EXPECT_FALSE(seen.window_visible) << seen.title.toStdString();
        EXPECT_TRUE(seen.title == QStringLiteral("API Key Belum Diatur") ||
                    seen.title == QStringLiteral("Koneksi Internet"))
            << seen.title.toStdString();
    }
}

TEST_F(StartupTest, SecondStartAppendsToTheLog) {
    // The probe answered locally: the only start-up warning is the one about the key.
    FakeService probe;
    QDir().mkpath(QStringLiteral("config"));
    Json settings = {{"connectivity_probe_url", json_io::sstr(probe.base_url())}};
    ASSERT_TRUE(json_io::write_file(QStringLiteral("config/settings.json"),
                                    json_io::dump(settings, json_io::Form::Settings), nullptr));

    ScriptedDialogs first;
    first.expect(UserDialogs::Kind::Warning);
    close_when_shown([] {});
    ASSERT_EQ(run(first, credentials), 0);
    EXPECT_TRUE(first.all_expectations_met());
    ASSERT_EQ(first.records.size(), 1u);
    EXPECT_EQ(first.records[0].title, QStringLiteral("API Key Belum Diatur"));
    EXPECT_EQ(first.records[0].text,
              QStringLiteral("OpenAI API Key belum diatur!\n\nSilakan buka tab Settings."));
    const QStringList after_first = log_lines();
    logging::reset();

    // With a well-formed key the second start shows no box at all.
    credentials.entries[QStringLiteral("openai_api_key")] =
        QStringLiteral("sk-0123456789abcdefghijklmnop");
    ScriptedDialogs second;
    close_when_shown([] {});
    ASSERT_EQ(run(second, credentials), 0);
    EXPECT_TRUE(second.records.empty());

    const QStringList after_second = log_lines();
    ASSERT_GT(after_second.size(), after_first.size());
    EXPECT_EQ(after_second.mid(0, after_first.size()), after_first);
    QStringList messages;
    for (const QString& line : after_second) messages << kRecord.match(line).captured(2);
    EXPECT_EQ(messages.count(QStringLiteral("Application started")), 2);
    EXPECT_EQ(messages.count(QStringLiteral("Application closed")), 2);
    // The engine's first initialisation runs before the log exists: its INFO record goes nowhere.
    EXPECT_FALSE(
        messages.contains(QStringLiteral("AI Engine initialized with model: gpt-4o-mini")));
    EXPECT_EQ(messages.last(), QStringLiteral("Application closed"));
}

// A file standing where a folder (or the log) must go stops start-up with status 1, the error on
// standard error and no window.
TEST_F(StartupTest, BlockedFolderOrLogStopsWithStatusOne) {
    struct Case {
        const char* blocker;
        bool as_folder;
        const char* error;
        const char* not_made;  // the step after the failed one never ran
    };
    const Case cases[] = {
        {"output", false, "Cannot create folder 'output'", "projects"},
        {"projects", false, "Cannot create folder 'projects'", "logs"},
        {"logs", false, "Cannot create folder 'logs'", nullptr},
        {"logs/app.log", true, "Cannot open the log: logs/app.log", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocker);
        TempWorkdir dir;
        const QString blocker = QString::fromLatin1(c.blocker);
        if (c.as_folder) {
            ASSERT_TRUE(QDir().mkpath(blocker));
        } else {
            QFile file(blocker);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        ScriptedDialogs dialogs;  // any dialog would fail: no window may be built
        QByteArray err;
        int code = -1;
        {
            CaptureOutput capture(stderr);
            code = run(dialogs, credentials);
            err = capture.text();
        }
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(err.contains(c.error)) << err.toStdString();
        EXPECT_TRUE(dialogs.records.empty());
        if (c.not_made) {
            EXPECT_FALSE(QFileInfo::exists(QString::fromLatin1(c.not_made)));
        }
        logging::reset();
    }
}

// The real program, as a user starts it, where a file named output is in the way.
TEST_F(StartupTest, ProgramExitsWithStatusOneWhenOutputIsAFile) {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../liravon");
    if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << "liravon is not built";
    QFile blocker(QStringLiteral("output"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workdir.path());
    process.start(program, {});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const QByteArray err = process.readAllStandardError();
    EXPECT_TRUE(err.contains("Cannot create folder 'output': a file of that name is in the way\n"))
        << err.toStdString();
    EXPECT_TRUE(err.contains("OpenAI API key belum diatur\n")) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("projects")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("logs")));
}

}  // namespace
