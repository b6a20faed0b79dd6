/*
 * Checks the main window's fixed parts against literal texts, sizes and colours, then drives the
 * background worker without going through the window's buttons. Where a box should open, its
 * answer is queued in app.dialogs before the action is triggered, and the recorded title and text
 * are compared afterwards. The worker tests script the model's replies in app.service, store a
 * task with set_task and run it on its own thread. WorkerEvents turns the signals that come back
 * into strings, so one list comparison covers their kind, content and order. Log lines, request
 * counts and the saved project.json then confirm what the signals alone cannot show.
 */
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <cstring>

#include "app/services.h"
#include "app/version.h"
#include "platform/logging.h"
#include "support/app_fixture.h"
#include "support/fixture_files.h"
#include "support/log_capture.h"
#include "ui/colours.h"
#include "ui/generator_thread.h"

// Readable failures.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Kind = UserDialogs::Kind;

// Builds a table of contents in the JSON shape the project stores, so a test can set the chapters
// directly without asking the model for them. The entries keep the order given: toc({{1, "Satu"},
// {2, "Dua"}}) puts chapter 2 at index 1.
Json toc(std::initializer_list<std::pair<int, const char*>> entries) {
    Json list = Json::array();
    for (const auto& [number, title] : entries) {
        list.push_back(Json{{"chapter_number", number}, {"chapter_title", title}});
    }
    return list;
}

// ---- the frame

TEST(MainWindowFrame, WindowMenusTabsHeaderProgressAndStatus) {
    AppFixture app;
    app.start();
    MainWindow& w = *app.window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Liravon Pro"));
    EXPECT_EQ(w.geometry(), QRect(100, 100, 1200, 800));
    EXPECT_EQ(w.minimumSize(), QSize(900, 600));

    // One expected menu entry. A separator has no text, shortcut or name to compare, so an empty
    // text stands for it and the loop below checks just isSeparator().
    struct Item {
        QString text;  // empty: a separator
        QString shortcut;
        QString name;
    };
    const std::vector<std::pair<QString, std::vector<Item>>> menus = {
        {QStringLiteral("📁 File"),
         {{QStringLiteral("🆕 New Project"), {}, QStringLiteral("action_new_project")},
          {QStringLiteral("💾 Save Project"), QStringLiteral("Ctrl+S"),
           QStringLiteral("action_save_project")},
          {QStringLiteral("📂 Load Project"), QStringLiteral("Ctrl+O"),
           QStringLiteral("action_load_project")},
          {{}, {}, {}},
          {QStringLiteral("❌ Exit"), {}, QStringLiteral("action_exit")}}},
        {QStringLiteral("🔧 Tools"),
         {{QStringLiteral("🔑 Validate API Key"), {}, QStringLiteral("action_validate_api_key")}}},
        {QStringLiteral("❓ Help"),
         {{QStringLiteral("ℹ️ About"), {}, QStringLiteral("action_about")}}},
    };
    const QList<QAction*> bar = w.menuBar()->actions();
    // The counts are asserted, not merely expected, because the loops index the menus and their
    // items by position; a missing entry would otherwise read past the end of a list.
    ASSERT_EQ(bar.size(), qsizetype(menus.size()));
    for (size_t m = 0; m < menus.size(); ++m) {
        EXPECT_EQ(bar[m]->text(), menus[m].first);
        const QList<QAction*> items = bar[m]->menu()->actions();
        ASSERT_EQ(items.size(), qsizetype(menus[m].second.size())) << m;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Item& want = menus[m].second[i];
            if (want.text.isEmpty()) {
                EXPECT_TRUE(items[i]->isSeparator());
                continue;
            }
            EXPECT_EQ(items[i]->text(), want.text);
            EXPECT_EQ(items[i]->shortcut().toString(), want.shortcut) << want.text.toStdString();
            EXPECT_EQ(items[i]->objectName(), want.name);
            // The actions belong to the window itself, not to the menu that shows them.
            EXPECT_EQ(items[i]->parent(), &w);
        }
    }

    auto* tabs = app.find<QTabWidget>(QStringLiteral("tabs"));
    ASSERT_TRUE(tabs);
    const QStringList labels = {QStringLiteral("📝 Wizard"), QStringLiteral("👁️ Preview"),
                                QStringLiteral("⚙️ Settings"), QStringLiteral("💰 API Monitor")};
    // Stops here on a wrong count, since the next loop reads one label for each tab index.
    ASSERT_EQ(tabs->count(), labels.size());
    for (int i = 0; i < labels.size(); ++i) EXPECT_EQ(tabs->tabText(i), labels[i]);
    EXPECT_EQ(tabs->currentIndex(), 0);

    auto* header = app.find<QLabel>(QStringLiteral("header_label"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->text(), QStringLiteral("🚀 LIRAVON PRO"));
    EXPECT_EQ(header->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(header->font().pointSize(), 20);
    EXPECT_TRUE(header->font().bold());
    // alignment() returns the horizontal and vertical flags together, so the mask leaves the
    // horizontal part and the check holds whatever the vertical alignment is.
    EXPECT_EQ(header->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    ASSERT_TRUE(w.progress_bar);
    EXPECT_EQ(w.progress_bar->minimum(), 0);
    EXPECT_EQ(w.progress_bar->maximum(), 100);
    EXPECT_EQ(w.progress_bar->value(), 0);
    EXPECT_TRUE(w.progress_bar->isTextVisible());
    // Looks for single rules instead of comparing the whole style sheet, so their order and the
    // text between them may change. The wording and spacing inside each rule must still match
    // exactly.
    for (const char* rule :
         {"border: 2px solid #bdc3c7", "border-radius: 5px", "text-align: center", "height: 25px",
          "QProgressBar::chunk { background-color: #3498db; }"}) {
        EXPECT_TRUE(w.progress_bar->styleSheet().contains(QString::fromUtf8(rule))) << rule;
    }
    ASSERT_TRUE(w.status_label);
    EXPECT_EQ(w.status_label->text(), QStringLiteral("✅ Ready"));
    EXPECT_EQ(w.status_label->styleSheet(), QStringLiteral("padding: 5px; color: #27ae60;"));

    // Header, tabs, progress bar (with the Stop button beside it) and status line, top to bottom.
    QLayout* layout = w.centralWidget()->layout();
    ASSERT_EQ(layout->count(), 4);
    EXPECT_EQ(layout->itemAt(0)->widget(), header);
    EXPECT_EQ(layout->itemAt(1)->widget(), tabs);
    QLayout* progress_row = layout->itemAt(2)->layout();
    ASSERT_TRUE(progress_row);
    // Two items, because this test has not let the event loop run since the start. Processing
    // events before this point would let the summaries' Cancel button join the row and make it
    // three, which is the case the next test covers.
    ASSERT_EQ(progress_row->count(), 2);
    EXPECT_EQ(progress_row->itemAt(0)->widget(), w.progress_bar);
    EXPECT_EQ(progress_row->itemAt(1)->widget(), w.btn_stop);
    EXPECT_EQ(w.btn_stop->text(), QStringLiteral("⏹ Stop"));
    EXPECT_FALSE(w.btn_stop->isEnabled());
    EXPECT_EQ(layout->itemAt(3)->widget(), w.status_label);
}

// The summaries' Cancel button is placed once the event loop runs: it joins the progress bar's row
// between the bar and Stop, and the bar stays above the status line.
TEST(MainWindowFrame, SummariesCancelJoinsTheProgressRow) {
    AppFixture app;
    app.start();
    MainWindow& w = *app.window;
    auto* cancel = app.find<QPushButton>(QStringLiteral("btn_cancel_summaries"));
    // Polls, because the button may not exist yet right after start(). The lambda stores each
    // lookup in cancel, so once the wait succeeds the pointer is the placed button and can be
    // compared with the row's items below.
    ASSERT_TRUE(spin_until([&] {
        cancel = app.find<QPushButton>(QStringLiteral("btn_cancel_summaries"));
        return cancel != nullptr;
    }));
    QLayout* layout = w.centralWidget()->layout();
    ASSERT_EQ(layout->count(), 4);
    QLayout* progress_row = layout->itemAt(2)->layout();
    ASSERT_TRUE(progress_row);
    ASSERT_EQ(progress_row->count(), 3);
    EXPECT_EQ(progress_row->itemAt(0)->widget(), w.progress_bar);
    EXPECT_EQ(progress_row->itemAt(1)->widget(), cancel);
    EXPECT_EQ(progress_row->itemAt(2)->widget(), w.btn_stop);
    EXPECT_EQ(layout->itemAt(3)->widget(), w.status_label);
    EXPECT_TRUE(cancel->isHidden());
}

// The scrolled pages' bars draw their handle in its own colour on a lighter track: the handle, not
// the track, reads as the thing to drag.
TEST(MainWindowFrame, ScrolledPagesShowTheHandleOnTheTrack) {
    // The pixel checks below depend on this: with two equal colours they would pass even if the
    // handle could not be told from the track.
    EXPECT_NE(QColor(QLatin1String(colours::handle)), QColor(QLatin1String(colours::cloud)));
    AppFixture app;
    app.start();
    MainWindow& w = *app.window;
    // At the least size the pages are taller than their scroll areas, which is what makes the bars
    // appear. In a larger window a page might fit, and there would be no handle to sample.
    w.resize(w.minimumSize());
    w.show();
    for (int index : {0, 2, 3}) {  // wizard, settings, monitor
        w.tabs->setCurrentIndex(index);
        // Lets the newly selected page be laid out first; until then its scroll bar may still have
        // an old range and geometry.
        QApplication::processEvents();
        auto* area = w.tabs->widget(index)->findChild<QScrollArea*>();
        ASSERT_TRUE(area) << index;
        QScrollBar* bar = area->verticalScrollBar();
        for (const char* colour : {colours::handle, colours::cloud}) {
            EXPECT_TRUE(bar->styleSheet().contains(QLatin1String(colour))) << index << colour;
        }
        // Drawn: the middle of the handle and the track's far end have those two colours.
        ASSERT_TRUE(bar->isVisible()) << "page " << index << " does not scroll at the least size";
        // Puts the handle at the top, so that the bottom of the bar is bare track when its pixel
        // is read.
        bar->setValue(bar->minimum());
        // Describes the bar to the style by hand, since QScrollBar's own initStyleOption is
        // protected. The range, position and page step decide where the handle lies and how long
        // it is, so leaving one out would give a rectangle that differs from the drawn one.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->value();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                          QStyle::SC_ScrollBarSlider, bar);
        const QImage image = bar->grab().toImage();
        // The grabbed image is measured in device pixels while the handle's rectangle is in
        // logical ones. With a ratio of 2, the logical point (6, 40) is read at (12, 80).
        const qreal ratio = image.devicePixelRatio();
        auto pixel = [&](QPoint at) {
            return image.pixelColor(QPoint(int(at.x() * ratio), int(at.y() * ratio)));
        };
        EXPECT_EQ(pixel(handle.center()), QColor(QLatin1String(colours::handle))) << index;
        // Samples three pixels above the bottom edge, halfway across the bar, to stay off its
        // border line.
        EXPECT_EQ(pixel(QPoint(bar->width() / 2, bar->height() - 3)),
                  QColor(QLatin1String(colours::cloud)))
            << index;
    }
}

// Compares the whole rich text, so a change to the feature list or the markup has to be made here
// too. The version is joined in by the preprocessor, which needs LIRAVON_VERSION to be a string
// literal.
TEST(MainWindowFrame, AboutBoxShowsItsRichText) {
    AppFixture app;
    app.start();
    app.dialogs.expect(Kind::About);
    app.find<QAction>(QStringLiteral("action_about"))->trigger();
    ASSERT_EQ(app.dialogs.records.size(), 1u);
    const auto& about = app.dialogs.records[0];
    EXPECT_EQ(about.title, QStringLiteral("About Liravon Pro"));
    EXPECT_EQ(about.parent, app.window.get());
    EXPECT_EQ(about.text,
              QStringLiteral(
                  "<h2>Liravon Pro</h2><p><b>Version:</b> " LIRAVON_VERSION
                  "</p><p><b>Description:</b><br>"
                  "Aplikasi desktop untuk membuat ebook lengkap secara otomatis menggunakan AI "
                  "(OpenAI GPT).</p><p><b>Features:</b></p><ul>"
                  "<li>✅ Generate judul otomatis</li><li>✅ Analisis niche & target audience</li>"
                  "<li>✅ Generate daftar isi</li><li>✅ Generate konten lengkap per bab</li>"
                  "<li>✅ Edit & regenerate konten</li><li>✅ Enhance & improve content (AI)</li>"
                  "<li>✅ Export ke PDF, DOCX, EPUB, TXT</li><li>✅ Save & load project</li>"
                  "<li>✅ API Monitor & Cost Estimator</li><li>✅ Logging & validation</li>"
                  "<li>✅ Preview and Tools</li></ul>"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral(LIRAVON_VERSION));
}

// The box, the application object and the package name one version: project()'s.
TEST(MainWindowFrame, TheVersionIsThePackagesVersion) {
    const QByteArray metainfo =
        fixture_files::read(QStringLiteral("../../packaging/com.tessmark.Liravon.metainfo.xml"));
    // Takes the first release entry in the metainfo, so the current version has to be listed above
    // the older ones. The value runs to the next quote: <release version="1.2.3" gives 1.2.3.
    const qsizetype release = metainfo.indexOf("<release version=\"");
    ASSERT_GE(release, 0);
    const qsizetype start = release + qsizetype(std::strlen("<release version=\""));
    const QByteArray packaged = metainfo.mid(start, metainfo.indexOf('"', start) - start);
    EXPECT_EQ(packaged, QByteArray(LIRAVON_VERSION));
}

// Covers the three ways out: without a project the window closes unasked, with one the answer "no"
// keeps it open and "yes" closes it.
TEST(MainWindowFrame, ExitAsksOnlyWhenAProjectIsCurrent) {
    struct Case {
        bool project;
        const char* answer;  // nullptr: no question
        bool closes;
    };
    for (const Case c :
         {Case{false, nullptr, true}, Case{true, "no", false}, Case{true, "yes", true}}) {
        SCOPED_TRACE(c.answer ? c.answer : "no project");
        // Every case gets an application of its own, because two of the three end with the window
        // closed.
        AppFixture app;
        app.start();
        // Creating a project also makes it the current one, which is what brings up the question;
        // nothing has to be written or saved first.
        if (c.project) app.services->ebook_generator.create_new_project(QStringLiteral("ide"));
        app.window->show();
        if (c.answer) app.dialogs.expect(Kind::Question, QString::fromLatin1(c.answer));
        LogLines log;
        app.find<QAction>(QStringLiteral("action_exit"))->trigger();
        EXPECT_TRUE(app.dialogs.all_expectations_met());
        if (c.answer) {
            EXPECT_EQ(app.dialogs.records.at(0).title, QStringLiteral("Konfirmasi Exit"));
            EXPECT_EQ(
                app.dialogs.records.at(0).text,
                QStringLiteral("Tutup aplikasi?\n\nPastikan proyek sudah disimpan!\n\nExit?"));
        }
        EXPECT_EQ(app.window->isVisible(), !c.closes);
        // The closing line belongs to a close that really happens: after "no" it must be missing
        // from the log.
        EXPECT_EQ(log.lines().contains(QStringLiteral("INFO Application closed")), c.closes);
    }
}

// ---- the worker

// Records the worker's signals, as the window receives them (queued, on the GUI thread).
struct WorkerEvents {
    // The lambdas are tied to context, which lives on the test's thread. A signal emitted by the
    // worker is therefore queued and handled here, so seen is touched by one thread and needs no
    // lock. The connections end when context is destroyed together with this object.
    explicit WorkerEvents(GeneratorThread& worker) : worker(worker) {
        QObject::connect(&worker, &GeneratorThread::titles_generated, &context,
                         [this](const QStringList& titles) {
                             // Titles are joined with a bar, so two of them read "titles:Judul
                             // Satu|Judul Dua".
                             seen << QStringLiteral("titles:") + titles.join(QLatin1Char('|'));
                         });
        QObject::connect(&worker, &GeneratorThread::progress_update, &context,
                         [this](const QString& message, int percent) {
                             seen << QStringLiteral("progress:%1:%2").arg(message).arg(percent);
                         });
        QObject::connect(
            &worker, &GeneratorThread::generation_complete, &context,
            [this](bool success, const QString& message) {
                seen << QStringLiteral("complete:%1:%2").arg(success ? "true" : "false", message);
            });
    }
    // Runs the stored task and waits until it has ended and its signals have arrived.
    void run() {
        // Starts whatever task was stored last, so set_task has to come first. Calling run() again
        // without it repeats the same task.
        worker.start();
        ASSERT_TRUE(spin_until([&] { return worker.isFinished(); }));
        // isFinished() can turn true while the last signals still wait in this thread's queue.
        // Without this step a test could compare seen before the completion has arrived.
        QCoreApplication::processEvents();
    }
    GeneratorThread& worker;
    QObject context;
    QStringList seen;
};

// Runs a worker of its own on the application's services instead of the window's generator_thread.
// The window's handlers are not connected to it, so its completions open no boxes that a test
// would have to expect.
class WorkerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app.start();
        // Made here and not in a constructor, because the services it refers to are used only
        // after app.start(). As members are destroyed in reverse order, events goes before the
        // worker and the worker before app.
        worker = std::make_unique<GeneratorThread>(app.services->ebook_generator,
                                                   app.services->ai_engine);
        events = std::make_unique<WorkerEvents>(*worker);
    }
    EbookGenerator& generator() { return app.services->ebook_generator; }
    AppFixture app;
    LogLines log;
    std::unique_ptr<GeneratorThread> worker;
    std::unique_ptr<WorkerEvents> events;
};

TEST_F(WorkerTest, TitlesArriveBeforeTheirCompletionAndTheLogFollows) {
    generator().create_new_project(QStringLiteral("Belajar memasak untuk pemula"));
    app.service.reply_text(QStringLiteral("Judul Satu\nJudul Dua\nJudul Tiga"));
    worker->set_task(QStringLiteral("generate_titles"), {{QStringLiteral("num_titles"), 3}});
    events->run();
    EXPECT_EQ(events->seen, QStringList({QStringLiteral("titles:Judul Satu|Judul Dua|Judul Tiga"),
                                         QStringLiteral("complete:true:titles_generated")}));
    const QStringList lines = log.lines();
    const auto at = [&](const char* line) { return lines.indexOf(QString::fromUtf8(line)); };
    // indexOf gives -1 for a missing line, which would pass the "less than" check below, so the
    // line's presence is checked first.
    EXPECT_GE(at("INFO Task set: generate_titles"), 0);
    EXPECT_LT(at("INFO Task set: generate_titles"), at("INFO Starting task: generate_titles"));
    EXPECT_EQ(lines.count(QStringLiteral("INFO Generated 3 titles")), 2);  // step 1, then worker
    EXPECT_EQ(lines.last(), QStringLiteral("INFO Generated 3 titles"));
}

TEST_F(WorkerTest, FailuresBecomeOneFailedCompletionWithTheirLogLines) {
    // One failing task. signals_seen is the complete list of signals, while log_lines may have
    // other lines between them. absent_line, if set, must not be logged at all.
    struct Case {
        const char* task;
        std::function<void(AppFixture&)> prepare;
        QStringList signals_seen;
        QStringList log_lines;  // in this order
        const char* absent_line;
    };
    // A failure is logged by the step and again by the worker, yet gives a single completion.
    // generate_all_chapters reports under its own _task_ name, so the general "Error in task" line
    // must not come as well. An unknown task logs its start and ends with no completion.
    const std::vector<Case> cases = {
        {"generate_titles",
         [](AppFixture& a) {
             a.services->ebook_generator.create_new_project(QStringLiteral("Ide yang cukup"));
             a.service.reply_text(QStringLiteral("   \n\n"));
         },
         {QStringLiteral("complete:false:Error: Gagal generate titles")},
         {QStringLiteral("ERROR Error in step1: Gagal generate titles"),
          QStringLiteral("ERROR Error in task generate_titles: Gagal generate titles")},
         nullptr},
        {"generate_all_chapters",
         [](AppFixture& a) {
             a.services->ebook_generator.create_new_project(QStringLiteral("Ide yang cukup"));
         },
         {QStringLiteral("complete:false:Error: TOC belum di-generate")},
         {QStringLiteral("ERROR Error in step4: TOC belum di-generate"),
          QStringLiteral("ERROR Error in _task_generate_all_chapters: TOC belum di-generate")},
         "ERROR Error in task generate_all_chapters: TOC belum di-generate"},
        {"compile_ebook",
         [](AppFixture&) {},
         {QStringLiteral("complete:false:Error: No active project")},
         {QStringLiteral("ERROR Error in step5: No active project"),
          QStringLiteral("ERROR Error in task compile_ebook: No active project")},
         nullptr},
        {"regenerate_chapter",
         [](AppFixture&) {},
         {QStringLiteral("complete:false:Error: No active project")},
         {QStringLiteral("ERROR Error in task regenerate_chapter: No active project")},
         nullptr},
        {"no_such_task",
         [](AppFixture&) {},
         {},
         {QStringLiteral("INFO Starting task: no_such_task")},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.task);
        // Drops the project left by the case before; otherwise the "No active project" cases would
        // find one.
        generator().current_project.reset();
        events->seen.clear();
        LogLines case_log;
        c.prepare(app);
        // The chapter number goes to every task for simplicity. For regenerate_chapter it makes
        // sure that the failure comes from the missing project and not from a missing number.
        worker->set_task(QString::fromLatin1(c.task), {{QStringLiteral("chapter_number"), 1}});
        events->run();
        EXPECT_EQ(events->seen, c.signals_seen);
        const QStringList lines = case_log.lines();
        qsizetype from = 0;
        for (const QString& line : c.log_lines) {
            const qsizetype at = lines.indexOf(line, from);
            EXPECT_GE(at, from) << line.toStdString();
            // The next line is searched for after this one, which enforces the order: a match at
            // index 4 makes the next search start at 5.
            from = at + 1;
        }
        if (c.absent_line) {
            EXPECT_FALSE(lines.contains(QString::fromUtf8(c.absent_line)));
        }
    }
}

TEST_F(WorkerTest, RegenerationChecksItsChapterAndUsesNoOptions) {
    auto project = generator().create_new_project(QStringLiteral("Ide yang cukup"));
    project->table_of_contents =
        toc({{1, "Satu"}, {2, "Dua"}, {3, "Tiga"}, {4, "Empat"}, {5, "Lima"}});
    project->chapters_content = Json{{"2", "teks lama"}};
    project->save_project();

    // A missing number and 0 get the same answer, so 0 counts as not provided. 7 is a usable
    // number but is not among the five chapters, hence the different message.
    const std::vector<std::pair<QVariantMap, QString>> refused = {
        {{}, QStringLiteral("complete:false:Chapter number not provided")},
        {{{QStringLiteral("chapter_number"), 0}},
         QStringLiteral("complete:false:Chapter number not provided")},
        {{{QStringLiteral("chapter_number"), 7}},
         QStringLiteral("complete:false:Chapter 7 not found")},
    };
    for (const auto& [params, completion] : refused) {
        events->seen.clear();
        worker->set_task(QStringLiteral("regenerate_chapter"), params);
        events->run();
        EXPECT_EQ(events->seen, QStringList{completion});
    }
    // The refusals come before any model call, so a wrong chapter number costs no request.
    EXPECT_EQ(app.service.request_count(), 0u);

    app.service.reply_text(QStringLiteral("teks baru"));
    events->seen.clear();
    // add_tables is passed on purpose: regeneration has to ignore it, which the comparison of the
    // two request bodies below proves.
    worker->set_task(QStringLiteral("regenerate_chapter"),
                     {{QStringLiteral("chapter_number"), 2}, {QStringLiteral("add_tables"), true}});
    events->run();
    EXPECT_EQ(events->seen, QStringList{QStringLiteral("complete:true:chapter_regenerated:2")});
    EXPECT_EQ(generator().get_chapter_content(2), QStringLiteral("teks baru"));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("INFO Chapter 2 regenerated")));
    // Reads the file back to show that regeneration saves the project by itself; the test does not
    // call save_project() after the run.
    const QByteArray file = read_all(*project->project_path + QStringLiteral("/project.json"));
    EXPECT_TRUE(file.contains("\"2\": \"teks baru\"")) << file.toStdString();

    // The request is exactly a chapter call without tables or quotes.
    ASSERT_EQ(app.service.request_count(), 1u);
    // Copied before clear_requests() empties the recorded list. The second call then supplies the
    // body to compare with, and its reply text does not matter. Index 1 in the table is chapter 2,
    // and the two false arguments switch off tables and quotes.
    const std::string body = app.service.requests().back().body;
    app.service.clear_requests();
    app.service.reply_text(QStringLiteral("x"));
    app.services->ai_engine.generate_chapter_content(project->table_of_contents[1],
                                                     QStringLiteral("professional"), false, false);
    EXPECT_EQ(app.service.requests().back().body, body);
}

// A model call that gives no text keeps the old chapter and the working file, and says so.
TEST_F(WorkerTest, RegenerationWithoutTextFailsAndKeepsTheChapter) {
    auto project = generator().create_new_project(QStringLiteral("Ide yang cukup"));
    project->table_of_contents = toc({{1, "Satu"}, {2, "Dua"}});
    project->chapters_content = Json{{"2", "teks lama"}};
    project->save_project();
    const QString file = *project->project_path + QStringLiteral("/project.json");
    // Taken after save_project(), so the comparison in the loop would reveal any rewrite that
    // changes the file's bytes.
    const QByteArray before = read_all(file);

    // A null content and an empty text are different replies from the service, but both must count
    // as no text.
    for (bool null_content : {true, false}) {
        events->seen.clear();
        if (null_content) {
            app.service.reply_null_content();
        } else {
            app.service.reply_text(QString());
        }
        worker->set_task(QStringLiteral("regenerate_chapter"),
                         {{QStringLiteral("chapter_number"), 2}});
        events->run();
        EXPECT_EQ(events->seen,
                  QStringList{QStringLiteral("complete:false:Failed to generate chapter 2")});
        EXPECT_EQ(generator().get_chapter_content(2), QStringLiteral("teks lama"));
        EXPECT_EQ(read_all(file), before);
    }
    // One line for each of the two passes, as the log is shared by both.
    EXPECT_EQ(log.lines().count(QStringLiteral("ERROR Failed to generate chapter 2")), 2);
}

// A chapter without text does not stop the run: chapter 3 is still requested and written, and the
// completion then names what is missing. The percentage is the chapter's position in the table,
// rounded down: 1 of 3 gives 33 and 2 of 3 gives 66.
TEST_F(WorkerTest, ChaptersReportProgressInOrderAndCountWhatIsStillMissing) {
    auto project = generator().create_new_project(QStringLiteral("Ide yang cukup"));
    project->table_of_contents = toc({{1, "Satu"}, {2, "Dua"}, {3, "Tiga"}});
    app.service.reply_text(QStringLiteral("Bab satu."));
    app.service.reply_null_content();
    app.service.reply_text(QStringLiteral("Bab tiga."));
    worker->set_task(QStringLiteral("generate_all_chapters"), {});
    events->run();
    EXPECT_EQ(events->seen,
              QStringList({QStringLiteral("progress:Generating chapter 1/3: Satu:33"),
                           QStringLiteral("progress:Generating chapter 2/3: Dua:66"),
                           QStringLiteral("progress:Generating chapter 3/3: Tiga:100"),
                           QStringLiteral("complete:false:Failed to generate chapters: 1 of 3 "
                                          "chapters have no text yet. Run Step 4 again to write "
                                          "only those.\nBab 2: Dua — layanan tidak mengirim teks "
                                          "untuk bab ini")}));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("ERROR Chapter generation failed")));

    // The second run writes only the missing chapter and succeeds.
    events->seen.clear();
    // Forgets the first run's three requests, so the count below covers the second run alone. That
    // run needs no set_task, because the worker still holds generate_all_chapters. Its progress
    // keeps the place in the whole book, 2/3 and 66, instead of 1/1 and 100.
    app.service.clear_requests();
    app.service.reply_text(QStringLiteral("Bab dua."));
    events->run();
    EXPECT_EQ(events->seen, QStringList({QStringLiteral("progress:Generating chapter 2/3: Dua:66"),
                                         QStringLiteral("complete:true:chapters_generated")}));
    EXPECT_EQ(app.service.request_count(), 1u);
    EXPECT_EQ(log.lines().last(),
              QStringLiteral("INFO All chapters generation completed successfully"));
}

TEST_F(WorkerTest, SetTaskDuringARunOnlyChangesTheNextRun) {
    generator().create_new_project(QStringLiteral("Ide yang cukup"));
    FakeService::Answer slow = FakeService::Answer::with(
        200, FakeService::completion_body(QStringLiteral("NICHE UTAMA: Masak")));
    // Holds the first reply back for half a second, so the task is still running while the test
    // stores another one and calls start() again.
    slow.delay_ms = 500;
    app.service.push(slow);
    worker->set_task(QStringLiteral("analyze_niche"),
                     {{QStringLiteral("title"), QStringLiteral("Judul")}});
    worker->start();
    // Once the request has reached the service, the worker has surely taken up analyze_niche.
    // Storing the next task earlier could replace it before it was read.
    ASSERT_TRUE(spin_until([&] { return app.service.request_count() == 1; }));
    worker->set_task(QStringLiteral("generate_toc"), {});
    worker->start();  // dropped: a task is running
    ASSERT_TRUE(spin_until([&] { return worker->isFinished(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(events->seen, QStringList{QStringLiteral("complete:true:niche_analyzed")});
    // Still a single request and a single completion, so the second start() was neither run nor
    // kept for later.
    EXPECT_EQ(app.service.request_count(), 1u);
    // task() gives the stored task, not the one that just ran, so generate_toc is ready for the
    // next start().
    EXPECT_EQ(worker->task(), QStringLiteral("generate_toc"));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("INFO Task set: generate_toc")));
    EXPECT_EQ(log.lines().count(QStringLiteral("INFO Starting task: analyze_niche")), 1);
    EXPECT_FALSE(log.lines().contains(QStringLiteral("INFO Starting task: generate_toc")));
}

}  // namespace
