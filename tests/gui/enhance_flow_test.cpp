// Enhance and Improve through the real window: the options dialog, the request each choice sends,
// what is stored, what a failure leaves alone, and a window that keeps answering while the model
// writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>
#include <functional>

#include "app/services.h"
#include "modules/content_tools/content_enhancer.h"
#include "support/preview_fixture.h"
#include "ui/background_call.h"
#include "ui/enhance_options_dialog.h"
#include "ui/main_window.h"

// GoogleTest finds this overload by argument-dependent lookup, so it must stand in the global
// namespace beside QString. With it, a failed comparison shows readable UTF-8 text in quotes.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Kind = UserDialogs::Kind;
using preview_fixture::q;

// Each test gets a project of two chapters, opened in the real window with chapter 2 selected. The
// tests press the window's own buttons, then compare four places: the project in memory, the
// working file, the view and the status line.
class EnhanceFlowTest : public preview_fixture::PreviewTest {
  protected:
    // The order matters: the base fixture comes first, then the project, then the refilled list,
    // and only then can an entry be chosen. The braces in the second title and text are ordinary
    // characters that have to reach the prompt unchanged.
    void SetUp() override {
        PreviewTest::SetUp();
        project = make_project({{1, "Satu"}, {2, "Dua {title}"}},
                               {{"1", "Teks satu."}, {"2", "Teks dua {content} asli."}});
        refill();
        // Entries count from zero, so entry 1 is chapter 2, the "Bab 2" of the expected messages.
        choose_entry(1);
    }
    // Picks the radio button of `key` in the options dialog and presses OK.
    static ScriptedDialogs::Driver choose(const char* key) {
        // The driver keeps the bare pointer and uses it only when the dialog opens, so `key` must
        // outlive the click. String literals and the keys in EnhanceOptionsDialog::choices do.
        return [key](QDialog& d) {
            d.findChild<QRadioButton*>(q("radio_") + QLatin1String(key))->setChecked(true);
            d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        };
    }
    bool call_running() { return app.window->model_call->running(); }
    bool wait_for_call() {
        // The result is false if the call is still running when spin_until gives up, so callers
        // assert it before they look at what was stored.
        return spin_until([&] { return !call_running(); });
    }
    // Ask only for chapters that exist: operator[] on a non-const container adds a missing key,
    // which would change the project under test.
    std::string stored(const char* key) { return project->chapters_content[key]; }
    // Reads the file afresh on each call, so a result that was changed in memory but not saved is
    // noticed.
    Json on_disk() { return read_json(working_file(*project)); }

    // The tests read results through this pointer, so it has to be the same object the window
    // writes to, not a copy.
    std::shared_ptr<EbookProject> project;
};

TEST_F(EnhanceFlowTest, TheOptionsDialogOffersFiveChoicesAndCancelChangesNothing) {
    // The script is queued before the click because the dialog opens and closes while click() is
    // still running.
    app.dialogs.expect_dialog([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), q("Enhance Content Options"));
        EXPECT_EQ(d.minimumWidth(), 400);
        EXPECT_EQ(d.findChild<QLabel*>()->text(), q("Pilih tipe enhancement:"));
        const auto radios = d.findChildren<QRadioButton*>();
        // A failed ASSERT here leaves only this lambda, not the test. It keeps the loop below from
        // indexing past the end of the list.
        ASSERT_EQ(radios.size(), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(radios[i]->text(), q(EnhanceOptionsDialog::choices[i].text));
            // Only the first choice is preselected, so pressing OK at once would send that one.
            EXPECT_EQ(radios[i]->isChecked(), i == 0);
            EXPECT_TRUE(radios[i]->autoExclusive() || radios[i]->group());
        }
        // Checking the fourth button has to clear the first, which shows that the exclusivity
        // works and is not merely configured.
        radios[3]->setChecked(true);
        EXPECT_FALSE(radios[0]->isChecked());
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    const QString status_before = status();
    button("btn_enhance_content")->click();
    // The dialog has already been cancelled when click() returns, so a request sent in spite of it
    // would be counted here.
    EXPECT_EQ(app.service.request_count(), 0u);
    EXPECT_EQ(status(), status_before);
    EXPECT_EQ(stored("2"), "Teks dua {content} asli.");
}

// Each choice sends its own prompt for the chosen chapter (4000 tokens, 0.7) and stores the reply.
TEST_F(EnhanceFlowTest, EachChoiceSendsItsRequestAndStoresTheReply) {
    // The rounds build on each other: the project is not reset, so each choice works on the text
    // the previous one stored.
    for (const auto& choice : EnhanceOptionsDialog::choices) {
        SCOPED_TRACE(choice.key);
        // Cleared in each round so that a count of 1 and requests()[0] below refer to this round
        // alone.
        app.service.clear_requests();
        app.dialogs.records.clear();
        const QString reply = q("Hasil %1 untuk bab dua.").arg(QLatin1String(choice.key));
        app.service.reply_text(reply);
        // Taken before the click, because the reply replaces it. The first round sends "Teks dua
        // {content} asli.", the second sends the "Hasil ... untuk bab dua." stored by the first.
        const std::string before = stored("2");
        app.dialogs.expect_dialog(choose(choice.key));
        // This box opens later than the dialog, once the reply has arrived during wait_for_call(),
        // but its answer must be queued by then.
        app.dialogs.expect(Kind::Information);
        button("btn_enhance_content")->click();
        // Checked before the event loop runs again, so the status and the wait cursor are those of
        // a call still under way.
        EXPECT_EQ(status(), q("🎨 Enhancing content for Bab 2..."));
        EXPECT_EQ(app.window->cursor().shape(), Qt::WaitCursor);
        ASSERT_TRUE(wait_for_call());
        EXPECT_EQ(app.window->cursor().shape(), Qt::ArrowCursor);

        ASSERT_EQ(app.service.request_count(), 1u);
        const Json sent = app.service.requests()[0].json;
        // The expected prompt comes from the same builder the application offers. This checks that
        // the right type, title and old text were passed on, not how the prompt is worded.
        EXPECT_EQ(sent["messages"][0]["content"],
                  ContentEnhancer::enhancement_prompt(q(choice.key), q("Dua {title}"),
                                                      QString::fromStdString(before))
                      .toStdString());
        EXPECT_EQ(sent["max_tokens"], 4000);
        EXPECT_EQ(sent["temperature"], 0.7);
        EXPECT_EQ(stored("2"), reply.toStdString());
        EXPECT_EQ(on_disk()["chapters_content"]["2"], reply.toStdString());
        EXPECT_EQ(view()->toPlainText(), reply);
        EXPECT_EQ(status(), q("✅ Bab 2 enhanced successfully!"));
        expect_last({Kind::Information, q("Success"),
                     q("Bab 2 berhasil di-enhance dengan tipe: %1!\n\nContent sekarang lebih "
                       "rich dan engaging.")
                         .arg(QLatin1String(choice.key))});
        EXPECT_TRUE(log_text().contains(
            q("INFO - Content enhanced: Bab 2, type: %1\n").arg(QLatin1String(choice.key))));
    }
    // A maximum of 100 means the bar has left its busy state, in which the maximum is 0.
    EXPECT_EQ(app.window->progress_bar->maximum(), 100);
}

TEST_F(EnhanceFlowTest, ImproveAsksFirstThenPolishes) {
    // Answering no must end the action before anything visible changes: same status, normal
    // cursor, no request.
    app.dialogs.expect(Kind::Question, q("no"));
    const QString status_before = status();
    button("btn_quick_improve")->click();
    expect_last({Kind::Question, q("Quick Improve"),
                 q("Improve readability & grammar untuk Bab 2?\n\nAkan memperbaiki:\n✅ Grammar & "
                   "typos\n✅ Sentence structure\n✅ Flow & transition\n\nLanjutkan?")});
    EXPECT_EQ(status(), status_before);
    EXPECT_EQ(app.window->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(app.service.request_count(), 0u);

    app.service.reply_text(q("Teks dua yang rapi."));
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect(Kind::Information);
    button("btn_quick_improve")->click();
    EXPECT_EQ(status(), q("✅ Improving Bab 2..."));
    ASSERT_TRUE(wait_for_call());
    // Index 0 is the request of the second click, since the refused one sent nothing.
    const Json sent = app.service.requests().at(0).json;
    EXPECT_EQ(sent["messages"][0]["content"],
              ContentEnhancer::improve_prompt(q("Dua {title}"), q("Teks dua {content} asli."))
                  .toStdString());
    EXPECT_EQ(sent["max_tokens"], 3000);
    EXPECT_EQ(sent["temperature"], 0.3);
    EXPECT_EQ(stored("2"), "Teks dua yang rapi.");
    EXPECT_EQ(on_disk()["chapters_content"]["2"], "Teks dua yang rapi.");
    EXPECT_EQ(status(), q("✅ Bab 2 improved!"));
    expect_last({Kind::Information, q("Success"), q("Bab 2 berhasil di-improve!")});
    EXPECT_TRUE(log_text().contains(q("INFO - Content improved: Bab 2\n")));
}

// No usable text, or a reply cut at the token limit: the chapter stays as it was in memory and on
// disk, and the warning names the chapter and why.
TEST_F(EnhanceFlowTest, AFailedCallIsNotASuccessAndChangesNothing) {
    // One way for a call to fail: `script` prepares the service, and the other fields hold the
    // exact box title and the fragments expected in the box and the status line.
    struct Case {
        const char* name;
        std::function<void(FakeService&)> script;
        const char* title;
        const char* text_part;
        const char* status_part;
    };
    // A reply that is cut off gets its own title and status, because text did arrive but is
    // incomplete. The other four cases share "Enhance Gagal".
    const Case cases[] = {
        {"empty", [](FakeService& f) { f.reply_text(QString()); }, "Enhance Gagal",
         "Alasan: model tidak mengembalikan teks", "gagal"},
        {"white space", [](FakeService& f) { f.reply_text(q("  \n\n ")); }, "Enhance Gagal",
         "Alasan: model hanya mengembalikan spasi kosong", "gagal"},
        {"401", [](FakeService& f) { f.reply_invalid_api_key(); }, "Enhance Gagal",
         "Alasan: Error code: 401 - ", "gagal"},
        {"dropped", [](FakeService& f) { f.set_dropping(true); }, "Enhance Gagal",
         "Alasan: Connection error", "gagal"},
        {"cut off", [](FakeService& f) { f.reply_cut_off(q("Setengah bab yang terpotong")); },
         "Balasan Terpotong", "terpotong di batas token", "terpotong"},
    };
    // Raw bytes rather than parsed JSON, so a change in any section, or even in the layout, counts
    // as a difference.
    const QByteArray disk_before = read_all(working_file(*project));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.script(app.service);
        app.dialogs.expect_dialog(choose("all"));
        app.dialogs.expect(Kind::Warning);
        button("btn_enhance_content")->click();
        ASSERT_TRUE(wait_for_call());
        const auto& box = app.dialogs.records.back();
        EXPECT_EQ(box.title, q(c.title));
        EXPECT_TRUE(box.text.contains(q("Bab 2"))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(q(c.text_part))) << box.text.toStdString();
        EXPECT_TRUE(status().contains(q(c.status_part))) << status().toStdString();
        EXPECT_EQ(stored("2"), "Teks dua {content} asli.");
        EXPECT_EQ(read_all(working_file(*project)), disk_before);
        EXPECT_EQ(view()->toPlainText(), q("Teks dua {content} asli."));
        // Dropping is a mode that stays on, so it is switched off here. Otherwise the "cut off"
        // case, which follows "dropped", would lose its connection too.
        app.service.set_dropping(false);
    }
    // The log covers all five failures, so a single success line written by any of them fails the
    // test.
    EXPECT_FALSE(log_text().contains(q("Content enhanced")));

    // The same for Improve.
    app.service.reply_text(q(" "));
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect(Kind::Warning);
    button("btn_quick_improve")->click();
    ASSERT_TRUE(wait_for_call());
    EXPECT_EQ(app.dialogs.records.back().title, q("Improve Gagal"));
    EXPECT_EQ(stored("2"), "Teks dua {content} asli.");
}

// A refused request: the box's first line stays, the cause follows on the next, the engine's text
// after it.
TEST_F(EnhanceFlowTest, AFailedRequestNamesItsCauseUnderTheFirstLine) {
    // Ends with the line break, so the startsWith checks below also prove that the cause begins
    // directly on the second line.
    const QString first = q("Bab 2 tidak berubah: model tidak memberi teks baru.\n");
    struct Case {
        const char* name;
        std::function<void(FakeService&)> script;
        const char* cause;
    };
    const Case cases[] = {
        {"401", [](FakeService& f) { f.reply_invalid_api_key(); },
         "API key ditolak oleh layanan (401). Periksa API key di tab Settings."},
        {"own message",
         [](FakeService& f) {
             // A 400 with a message of its own: the service's words are shown after "Pesan
             // layanan: " instead of a ready-made explanation.
             f.reply_error(400, "Akun ini dibekukan sementara", "invalid_request_error", "");
         },
         "Pesan layanan: Akun ini dibekukan sementara"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.script(app.service);
        app.dialogs.expect_dialog(choose("expand"));
        app.dialogs.expect(Kind::Warning);
        button("btn_enhance_content")->click();
        ASSERT_TRUE(wait_for_call());
        EXPECT_EQ(app.dialogs.records.back().title, q("Enhance Gagal"));
        EXPECT_TRUE(
            app.dialogs.records.back().text.startsWith(first + q(c.cause) + q("\n\nAlasan: ")))
            << app.dialogs.records.back().text.toStdString();

        // The failure is scripted again so that the Improve request meets the same answer as the
        // Enhance request before it.
        c.script(app.service);
        app.dialogs.expect(Kind::Question, q("yes"));
        app.dialogs.expect(Kind::Warning);
        button("btn_quick_improve")->click();
        ASSERT_TRUE(wait_for_call());
        EXPECT_EQ(app.dialogs.records.back().title, q("Improve Gagal"));
        EXPECT_TRUE(
            app.dialogs.records.back().text.startsWith(first + q(c.cause) + q("\n\nAlasan: ")))
            << app.dialogs.records.back().text.toStdString();
    }
    EXPECT_EQ(stored("2"), "Teks dua {content} asli.");
}

// A slow reply: the window keeps answering (a timer on the GUI thread keeps firing), the other
// actions wait their turn, reading goes on, and the result lands in the chapter it started on.
TEST_F(EnhanceFlowTest, TheWindowKeepsAnsweringDuringASlowCall) {
    FakeService::Answer slow =
        FakeService::Answer::with(200, FakeService::completion_body(q("Bab dua diperkaya.")));
    // Must comfortably outlast the 300 ms of spinning below and the clicks after it, all of which
    // need the call to be still running.
    slow.delay_ms = 2500;
    app.service.push(slow);
    app.dialogs.expect_dialog(choose("expand"));
    button("btn_enhance_content")->click();
    ASSERT_TRUE(call_running());
    EXPECT_EQ(app.window->progress_bar->maximum(), 0);  // the busy indicator

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    ASSERT_TRUE(spin_until([&] { return app.service.request_count() == 1; }));
    // The condition is never true, so this simply runs the event loop for 300 ms, and its result
    // is ignored. A 10 ms timer could fire about 30 times in that span; the check below asks for
    // 3.
    spin_until([] { return false; }, 300);
    // The timer ran while the call was still waiting for its reply: the event loop was never
    // blocked. (How often it ran depends on the machine's load; that is the benchmark's business.)
    EXPECT_TRUE(call_running());
    EXPECT_GE(ticks, 3);

    app.dialogs.records.clear();
    for (const char* name : {"btn_edit_chapter", "btn_regenerate_chapter", "btn_enhance_content",
                             "btn_quick_improve", "btn_generate_titles"}) {
        SCOPED_TRACE(name);
        // click() does nothing on a disabled button. Enabling it makes sure the click reaches the
        // handler, which must refuse with the busy box by itself.
        button(name)->setEnabled(true);
        app.dialogs.expect(Kind::Warning);
        button(name)->click();
        expect_last(busy_box());
    }
    for (const char* name : {"action_new_project", "action_load_project"}) {
        app.dialogs.expect(Kind::Warning);
        app.find<QAction>(q(name))->trigger();
        expect_last(busy_box());
    }
    // Reading goes on: the first chapter is shown while the second is being enriched.
    choose_entry(0);
    EXPECT_EQ(view()->toPlainText(), q("Teks satu."));

    // Queued after the busy warnings have been answered, for the success box that opens when the
    // slow reply arrives.
    app.dialogs.expect(Kind::Information);
    ASSERT_TRUE(wait_for_call());
    // The chapter is fixed when the call starts. Chapter 1 is selected by now, yet the text must
    // go to chapter 2.
    EXPECT_EQ(stored("2"), "Bab dua diperkaya.");
    EXPECT_EQ(stored("1"), "Teks satu.");
    EXPECT_EQ(view()->toPlainText(), q("Teks satu."));  // the view still shows chapter 1
    choose_entry(1);
    EXPECT_EQ(view()->toPlainText(), q("Bab dua diperkaya."));
}

TEST_F(EnhanceFlowTest, ClosingDuringACallAbortsItAndKeepsTheChapter) {
    FakeService::Answer slow =
        FakeService::Answer::with(200, FakeService::completion_body(q("Terlambat.")));
    // A full minute, so the test can finish quickly only if closing aborts the call instead of
    // waiting for the reply.
    slow.delay_ms = 60000;
    app.service.push(slow);
    const QByteArray disk_before = read_all(working_file(*project));
    app.dialogs.expect_dialog(choose("all"));
    button("btn_enhance_content")->click();
    // Closing starts only once the service has the request, so it interrupts a call that is truly
    // in flight.
    ASSERT_TRUE(spin_until([&] { return app.service.request_count() == 1; }));

    app.dialogs.records.clear();
    app.dialogs.expect(Kind::Question, q("yes"));
    QElapsedTimer clock;
    clock.start();
    app.window->close();
    EXPECT_LT(clock.elapsed(), 20000);  // far from the minute the reply would take
    EXPECT_FALSE(app.window->isVisible());
    // The call must have ended by the time close() returns, not at some later point.
    EXPECT_FALSE(call_running());
    // Delivers events still queued, so a late result or failure box would show up in the count
    // that follows.
    QCoreApplication::processEvents();
    EXPECT_EQ(app.dialogs.records.size(), 1u);  // only the exit question; no box after it
    EXPECT_EQ(stored("2"), "Teks dua {content} asli.");
    EXPECT_EQ(read_all(working_file(*project)), disk_before);
    EXPECT_EQ(app.window->cursor().shape(), Qt::ArrowCursor);
    // endsWith rather than contains: nothing may be logged after the closing line, not even by the
    // aborted call.
    EXPECT_TRUE(log_text().endsWith(q(" - INFO - Application closed\n")))
        << log_text().toStdString();
}

}  // namespace
