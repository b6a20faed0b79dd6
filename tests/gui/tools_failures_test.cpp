// The Tools menu when things go wrong, through the real window: blank and failed replies, a reply
// cut at the token limit, half of introduction and conclusion, saves that are cancelled or
// refused, a write that fails half-way, model text that looks like markup and a hand-edited table
// of contents.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTextEdit>
#include <csignal>
#include <functional>

#include "app/services.h"
#include "support/preview_fixture.h"
#include "ui/background_call.h"
#include "ui/main_window.h"
#include "ui/result_dialog.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Kind = UserDialogs::Kind;
using preview_fixture::q;

// One entry of the menu and what it needs before its call goes out.
struct Entry {
    const char* action;
    std::function<void(ScriptedDialogs&)> before;  // the question or the language chooser
    int calls;                                     // requests one run sends
};

void answer_yes(ScriptedDialogs& d) { d.expect(Kind::Question, q("yes")); }
void choose_english(ScriptedDialogs& d) { d.expect(Kind::Item, q("English")); }

const Entry kSummary{"action_generate_summary", [](ScriptedDialogs&) {}, 1};
const Entry kTranslation{"action_translate_chapter", choose_english, 1};
const Entry kAllSummaries{"action_generate_all_summaries", answer_yes, 2};
const Entry kMarketing{"action_generate_marketing", answer_yes, 1};
const Entry kIntroConclusion{"action_generate_intro_conclusion", answer_yes, 2};

class ToolsFailuresTest : public preview_fixture::PreviewTest {
  protected:
    void SetUp() override {
        PreviewTest::SetUp();
        project = make_project({{1, "Satu"}, {2, "Dua"}}, {{"1", "Teks satu."}, {"2", "Dua."}});
        project->metadata["title"] = "Buku";
        refill();
    }
    // Scripts what the entry asks before its call (script it first).
    void ask(const Entry& entry) { entry.before(app.dialogs); }
    // Triggers the entry and waits until its calls are done and their result handled.
    void run(const Entry& entry) {
        app.find<QAction>(QString::fromLatin1(entry.action))->trigger();
        ASSERT_TRUE(spin_until([&] { return !app.window->model_call->running(); }));
    }
    static void press(QDialog& d, const char* name) {
        d.findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }
    static QString shown(QDialog& d) { return static_cast<ResultDialog&>(d).current_text(); }

    std::shared_ptr<EbookProject> project;
};

// A folder this process cannot write into: read-only for an ordinary user; root passes by modes,
// so for root it is /proc, where no one may create a file.
QString unwritable_folder() {
    QDir().mkdir(q("terkunci"));
    QFile::setPermissions(q("terkunci"), QFile::ReadOwner | QFile::ExeOwner);
    if (::access("terkunci", W_OK) != 0) return q("terkunci");
    return q("/proc");
}

// Empty, white space alone or no reply at all: the tool's warning, no dialog, and the status line
// no longer says the tool is running.
TEST_F(ToolsFailuresTest, ABlankOrMissingReplyIsTheToolsFailure) {
    struct Case {
        const Entry* entry;
        const char* warning;
        const char* progress;
    };
    const Case cases[] = {
        {&kSummary, "Gagal generate summary!", "📝 Generating summary for Bab 1..."},
        {&kTranslation, "Gagal translate!", "🌍 Translating Bab 1 to English..."},
        {&kAllSummaries, "Gagal generate summaries!", "📝 Generating all summaries..."},
        {&kMarketing, "Gagal generate marketing copy!", "📢 Generating marketing copy..."},
        {&kIntroConclusion, "Gagal generate intro & conclusion!",
         "📖 Generating intro & conclusion..."},
    };
    const char* const replies[] = {" \n\t ", "", nullptr};  // nullptr: a null content
    for (const char* reply : replies) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.entry->action) + " / " + (reply ? reply : "null"));
            app.service.clear_requests();
            app.dialogs.records.clear();
            for (int i = 0; i < c.entry->calls; ++i) {
                if (reply) {
                    app.service.reply_text(q(reply));
                } else {
                    app.service.reply_null_content();
                }
            }
            ask(*c.entry);
            app.dialogs.expect(Kind::Warning);
            run(*c.entry);
            EXPECT_EQ(app.service.request_count(), size_t(c.entry->calls));
            expect_last({Kind::Warning, q("Error"), q(c.warning)});
            EXPECT_NE(status(), q(c.progress));
            EXPECT_EQ(status(), q("❌ Error!"));
        }
    }
    EXPECT_EQ(project->chapters_content["1"], "Teks satu.");
    EXPECT_FALSE(log_text().contains(q("generated")));
}

// Every chapter's request refused: the run's failure text, then why on the next line.
TEST_F(ToolsFailuresTest, AFailedSummariesRunNamesTheCause) {
    struct Case {
        const char* name;
        std::function<void(FakeService&)> script;
        const char* warning;
    };
    const Case cases[] = {
        {"401", [](FakeService& f) { f.reply_invalid_api_key(); },
         "Gagal generate summaries!\nAPI key ditolak oleh layanan (401). Periksa API key di tab "
         "Settings."},
        {"own message",
         [](FakeService& f) {
             f.reply_error(400, "Akun ini dibekukan sementara", "invalid_request_error", "");
         },
         "Gagal generate summaries!\nPesan layanan: Akun ini dibekukan sementara"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.service.clear_requests();
        for (int i = 0; i < kAllSummaries.calls; ++i) c.script(app.service);
        ask(kAllSummaries);
        app.dialogs.expect(Kind::Warning);
        run(kAllSummaries);
        EXPECT_EQ(app.service.request_count(), size_t(kAllSummaries.calls));
        expect_last({Kind::Warning, q("Error"), q(c.warning)});
    }
}

// Only one of the two came back: both were asked for, the warning names the one that failed, and
// the other is shown under its own heading.
TEST_F(ToolsFailuresTest, HalfOfIntroductionAndConclusionIsStillShown) {
    struct Case {
        bool intro_fails;
        const char* warning;
        const char* text;
        const char* status;
    };
    const Case cases[] = {
        // The refused key is named on the line after the failure.
        {true,
         "Gagal generate introduction!\nAPI key ditolak oleh layanan (401). Periksa API key di "
         "tab Settings.\n\nConclusion yang berhasil tetap ditampilkan.",
         "=== CONCLUSION ===\n\nPenutup.", "⚠️ Conclusion generated; introduction gagal!"},
        {false, "Gagal generate conclusion!\n\nIntroduction yang berhasil tetap ditampilkan.",
         "=== INTRODUCTION ===\n\nPembuka.", "⚠️ Introduction generated; conclusion gagal!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intro_fails);
        app.service.clear_requests();
        if (c.intro_fails) {
            app.service.reply_invalid_api_key();
            app.service.reply_text(q("Penutup."));
        } else {
            app.service.reply_text(q("Pembuka."));
            app.service.reply_text(q("   "));
        }
        ask(kIntroConclusion);
        app.dialogs.expect(Kind::Warning);
        app.dialogs.expect_dialog([&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), q("Introduction & Conclusion"));
            EXPECT_EQ(shown(d), q(c.text));
            press(d, "btn_copy");
            press(d, "btn_close");
        });
        app.dialogs.expect(Kind::Information);
        run(kIntroConclusion);
        EXPECT_EQ(app.service.request_count(), 2u);
        const auto& warning = app.dialogs.records[app.dialogs.records.size() - 3];
        EXPECT_EQ(warning.title, q("Error"));
        EXPECT_EQ(warning.text, q(c.warning));
        EXPECT_EQ(status(), q(c.status));
    }
}

// A reply cut at the token limit is shown whole, and the title and the status line say it is cut.
TEST_F(ToolsFailuresTest, ACutOffReplyIsShownAndMarked) {
    const QString half = q("Chapter one, translated up to the token lim");
    app.service.reply_cut_off(half);
    const QString cut_status =
        q("⚠️ Terjemahan Bab 1 terpotong di batas token: teks di dialog tidak lengkap.");
    ask(kTranslation);
    app.dialogs.expect_dialog([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), q("Translated - Bab 1 (English) (terpotong)"));
        EXPECT_EQ(shown(d), half);
        EXPECT_EQ(status(), cut_status);
        press(d, "btn_close");
    });
    app.dialogs.expect(Kind::Question, q("yes"));
    run(kTranslation);
    EXPECT_EQ(status(), cut_status);

    // All summaries: the count of cut summaries.
    app.service.reply_cut_off(q("Ringkasan terpotong"));
    app.service.reply_text(q("Ringkasan utuh"));
    ask(kAllSummaries);
    app.dialogs.expect_dialog([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), q("All Summaries (terpotong)"));
        EXPECT_TRUE(shown(d).contains(q("=== BAB 1 ===\nRingkasan terpotong\n\n")));
        press(d, "btn_close");
    });
    app.dialogs.expect(Kind::Question, q("yes"));
    run(kAllSummaries);
    EXPECT_EQ(status(),
              q("⚠️ 1 dari 2 summary terpotong di batas token: teks di dialog tidak lengkap."));
}

// Each of the four saves: cancelled, nothing is written or shown; a folder that cannot be written
// gives "Error saving file: ..." and no log line; the text was not kept, so closing asks.
TEST_F(ToolsFailuresTest, SavesCancelledOrRefused) {
    const QString folder = unwritable_folder();
    const std::pair<const Entry*, const char*> saves[] = {
        {&kAllSummaries, "Save Summaries"},
        {&kTranslation, "Save Translated Chapter"},
        {&kMarketing, "Save Marketing Copy"},
        {&kIntroConclusion, "Save Intro & Conclusion"},
    };
    app.service.set_default_text(q("Hasil alat."));
    for (const auto& [entry, caption] : saves) {
        SCOPED_TRACE(caption);
        app.dialogs.records.clear();
        ask(*entry);
        app.dialogs.expect_dialog([&](QDialog& d) {
            press(d, "btn_save");
            press(d, "btn_save");
            press(d, "btn_close");
        });
        app.dialogs.expect(Kind::SaveFile, QString());
        app.dialogs.expect(Kind::SaveFile, folder + q("/hasil.txt"));
        app.dialogs.expect(Kind::Critical);
        app.dialogs.expect(Kind::Question, q("yes"));
        run(*entry);
        const auto& r = app.dialogs.records;
        ASSERT_GE(r.size(), 4u);
        const auto& refused = r[r.size() - 2];
        EXPECT_EQ(refused.kind, Kind::Critical);
        EXPECT_EQ(refused.title, q("Error"));
        EXPECT_TRUE(refused.text.startsWith(q("Error saving file: ")))
            << refused.text.toStdString();
        EXPECT_GT(refused.text.size(), q("Error saving file: ").size());
        EXPECT_EQ(r.back().kind, Kind::Question);
        EXPECT_TRUE(app.dialogs.all_expectations_met());
    }
    EXPECT_TRUE(QDir().entryList({q("*.txt")}).isEmpty());
    const QString log = log_text();
    for (const char* line : {"Summaries saved", "Translated chapter saved", "Marketing copy saved",
                             "Intro & Conclusion saved", "Error saving file"}) {
        EXPECT_FALSE(log.contains(q(line))) << line;
    }
}

// The write stops half-way (the process may write no more than 64 KiB to a file): the file that
// was there keeps its old text instead of being left cut short.
TEST_F(ToolsFailuresTest, AFailedSaveLeavesTheExistingFileAsItWas) {
    {
        QFile old(q("pemasaran.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("Teks lama yang berharga.\n");
    }
    app.service.reply_text((QString(99, QLatin1Char('m')) + QLatin1Char('\n')).repeated(2048));
    ask(kMarketing);
    app.dialogs.expect_dialog([&](QDialog& d) {
        struct rlimit before {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        struct rlimit small = before;
        small.rlim_cur = 64 * 1024;
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        press(d, "btn_save");
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, old_handler);
        press(d, "btn_close");
    });
    app.dialogs.expect(Kind::SaveFile, q("pemasaran.txt"));
    app.dialogs.expect(Kind::Critical);
    app.dialogs.expect(Kind::Question, q("yes"));
    run(kMarketing);
    const auto& refused = app.dialogs.records[app.dialogs.records.size() - 2];
    EXPECT_TRUE(refused.text.startsWith(q("Error saving file: "))) << refused.text.toStdString();
    EXPECT_EQ(read_all(q("pemasaran.txt")).toStdString(), "Teks lama yang berharga.\n");
    EXPECT_EQ(QDir().entryList({q("pemasaran.txt*")}), QStringList{q("pemasaran.txt")});
}

// Entries without a title or a usable number (a hand-edited file) and model text that looks like
// markup: no crash, the entry without a number is left out, and the text shows as written.
TEST_F(ToolsFailuresTest, AHandEditedTableAndMarkupInTheReply) {
    project->table_of_contents = Json::parse(R"([{"chapter_number": 1},
        {"chapter_title": "Tanpa nomor"}, "bukan entri"])");
    const QString markup = q("<b>Judul</b> & <i>miring</i><script>x</script>");
    app.service.reply_text(markup);
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect_dialog([&](QDialog& d) {
        EXPECT_EQ(shown(d), q("✅ Berhasil generate 1 summaries!\n\nSummary hanya ada di dialog "
                              "ini; simpan ke file agar tidak hilang.\n\n=== BAB 1 ===\n") +
                                markup + q("\n\n"));
        EXPECT_TRUE(static_cast<ResultDialog&>(d).text_edit->toPlainText().contains(markup));
        press(d, "btn_close");
    });
    app.dialogs.expect(Kind::Question, q("yes"));
    run(kAllSummaries);
    EXPECT_TRUE(app.dialogs.records.front().text.startsWith(q("Generate summary untuk semua 3")));
    ASSERT_EQ(app.service.request_count(), 1u);
    EXPECT_TRUE(QString::fromStdString(app.service.requests()[0].json["messages"][0]["content"])
                    .contains(q("JUDUL BAB: \n")));

    app.service.clear_requests();
    app.service.reply_text(markup);
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect_dialog([&](QDialog& d) {
        EXPECT_EQ(static_cast<ResultDialog&>(d).text_edit->toPlainText(), markup);
        press(d, "btn_close");
    });
    app.dialogs.expect(Kind::Question, q("yes"));
    run(kMarketing);
    EXPECT_TRUE(QString::fromStdString(app.service.requests()[0].json["messages"][0]["content"])
                    .contains(q("DAFTAR ISI (preview):\n- \n- Tanpa nomor\n- \n\n")));
}

}  // namespace
