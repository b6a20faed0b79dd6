// Step 4 through the window loses nothing and hides nothing: a working file that cannot be written
// stops it at once with the reason and no word of success, a rate limit delays chapters without
// losing any, and a new book's failed run shows nothing of the book before.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <set>

#include "app/services.h"
#include "support/preview_fixture.h"
#include "support/step4_book.h"
#include "ui/generator_thread.h"
#include "ui/main_window.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Kind = UserDialogs::Kind;
using preview_fixture::q;
using namespace step4_book;

const QString kConfirm =
    q("Proses ini akan memakan waktu lama (5-30 menit).\n\n"
      "Pastikan:\n"
      "✅ Koneksi internet stabil\n"
      "✅ API key memiliki saldo cukup\n"
      "✅ Laptop tidak sleep mode\n\n"
      "Lanjutkan?");

const char* const kStepButtons[] = {"btn_generate_titles", "btn_select_title", "btn_generate_toc",
                                    "btn_generate_chapters", "btn_compile"};

class Step4NothingLostTest : public preview_fixture::PreviewTest {
  protected:
    std::shared_ptr<EbookProject> book(int chapters) {
        auto project = app.services->ebook_generator.create_new_project(q("Ide buku yang utuh"));
        project->table_of_contents = table_of(chapters);
        project->save_project();
        return project;
    }
    // The disk is full, as far as the working file goes: its folder moves aside (with the file as
    // it was) and a plain file takes its name, so every later write of it fails, even for root.
    static void fill_the_disk(const QString& folder) {
        ASSERT_TRUE(QDir().rename(folder, folder + q(".away")));
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    void start_step4() {
        app.dialogs.expect(Kind::Question, q("yes"));
        button("btn_generate_chapters")->setEnabled(true);
        button("btn_generate_chapters")->click();
    }
    // The chapters of the project in memory, by number.
    static std::set<qint64> in_memory(const EbookProject& project) {
        std::set<qint64> numbers;
        for (const auto& [key, text] : project.chapters_content.items()) {
            EXPECT_EQ(text, chapter_text(std::stoll(key)).toStdString());
            numbers.insert(std::stoll(key));
        }
        return numbers;
    }
};

TEST_F(Step4NothingLostTest, AWorkingFileThatCannotBeWrittenStopsStepFourWithTheReason) {
    struct Case {
        int parallel;
        qint64 full_at;             // the disk fills while this chapter is being asked for
        std::set<qint64> slow;      // chapters whose replies would come long after
        std::vector<qint64> saved;  // what the working file holds in the end
        std::set<qint64> kept;      // what the project holds in memory
    };
    const Case cases[] = {{1, 3, {}, {1, 2}, {1, 2, 3}}, {4, 5, {2, 3, 4}, {1}, {1, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "k = " << c.parallel);
        app.dialogs.records.clear();
        app.service.clear_requests();
        app.services->app_settings.set(q("parallel_chapters"), c.parallel);
        auto project = book(6);
        const QString folder = *project->project_path;
        const qsizetype log_before = log_text().size();
        app.service.set_answerer([&](const FakeService::Request& r) {
            const qint64 n = chapter_of(r);
            if (n == c.full_at) fill_the_disk(folder);
            return chapter_answer(n, c.slow.count(n) ? 60000 : 0);
        });
        start_step4();
        app.dialogs.expect(Kind::Warning);
        ASSERT_TRUE(wait_for_records(2));

        // Stopped at the first failed save, with the reason, the count and what to do: the
        // chapter being asked for when the disk filled was the last one asked for. (With several
        // in flight, a request the stop aborted may not have reached the service yet, so the
        // chapters before it are not counted.)
        std::set<qint64> asked;
        for (const auto& r : app.service.step_requests()) asked.insert(chapter_of(r));
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(*asked.rbegin(), c.full_at);
        if (c.parallel == 1) {
            EXPECT_EQ(app.service.step_request_count(), size_t(c.full_at));
        }
        const QString expected =
            q("Step 4 berhenti: file kerja tidak bisa ditulis:\nCannot create folder %1\n\n%2 "
              "dari 6 bab sudah ditulis dan ada di memori, tetapi file kerja tertinggal. Simpan "
              "proyek lewat File › Save Project agar tidak hilang.")
                .arg(folder)
                .arg(c.kept.size());
        ASSERT_EQ(app.dialogs.records.size(), 2u);
        expect_last({Kind::Warning, q("File Tidak Tersimpan"), expected});
        EXPECT_EQ(status(), q("❌ File kerja tidak tersimpan"));
        for (const char* name : kStepButtons) EXPECT_TRUE(button(name)->isEnabled()) << name;

        // The working file is whole and holds what was saved before; nothing claims more.
        EXPECT_EQ(chapters_on_disk(folder + q(".away/project.json")), c.saved);
        const QString log = log_text().mid(log_before);
        EXPECT_EQ(log.count(q("INFO - Generated chapter")), qsizetype(c.saved.size()));
        EXPECT_FALSE(log.contains(q("All chapters generated successfully")));
        EXPECT_TRUE(log.contains(q("ERROR - Error in step4: The working file could not be saved: "
                                   "Cannot create folder %1\n")
                                     .arg(folder)));

        // Every chapter that came is in memory, in the preview and in the library's copy.
        EXPECT_EQ(in_memory(*project), c.kept);
        ASSERT_EQ(chapter_box::count(combo()), 6);
        for (int i = 0; i < 6; ++i) {
            choose_entry(i);
            EXPECT_EQ(view()->toPlainText(),
                      c.kept.count(i + 1) ? chapter_text(i + 1) : q("(Bab ini belum digenerate)"));
        }
        EXPECT_EQ(read_json(library_file(*project))["chapters_content"], project->chapters_content);
    }
}

TEST_F(Step4NothingLostTest, ARegenerationThatCannotBeSavedSaysSoAndKeepsTheText) {
    auto project = make_project({{1, "Satu"}, {2, "Dua"}}, {{"1", "Teks lama."}, {"2", "Dua."}});
    refill();
    const QString folder = *project->project_path;
    app.service.set_answerer([&](const FakeService::Request&) {
        fill_the_disk(folder);
        return FakeService::Answer::with(200, FakeService::completion_body(q("Teks baru.")));
    });
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect(Kind::Warning);
    button("btn_regenerate_chapter")->click();
    ASSERT_TRUE(wait_for_records(2));
    expect_last({Kind::Warning, q("File Tidak Tersimpan"),
                 q("Bab 1 berhasil di-regenerate di memori, tetapi file kerja tidak bisa "
                   "ditulis:\nCannot create folder %1\n\nSimpan proyek lewat File › Save Project "
                   "agar perubahan tidak hilang.")
                     .arg(folder)});
    EXPECT_EQ(project->chapters_content["1"], "Teks baru.");
    EXPECT_EQ(view()->toPlainText(), q("Teks baru."));
    EXPECT_EQ(read_json(folder + q(".away/project.json"))["chapters_content"]["1"], "Teks lama.");
    EXPECT_FALSE(log_text().contains(q("Chapter 1 regenerated\n")));
}

// The service refuses everything for its first minute, asking each time for 20 s: the status line
// counts the wait down, and the book is written whole, in order.
TEST_F(Step4NothingLostTest, ARateLimitIsWaitedOutWithACountdownAndEveryChapterIsWritten) {
    app.services->app_settings.set(q("parallel_chapters"), 4);
    const auto clock = std::make_shared<const WaitClock>(100.0);
    app.services->ai_engine.set_clock(clock);
    auto project = book(6);
    const double began = clock->now();
    app.service.set_answerer([&](const FakeService::Request& r) {
        if (clock->now() - began < 60) return rate_limited(20);
        return chapter_answer(chapter_of(r));
    });
    QStringList statuses;
    QObject::connect(app.window->generator_thread.get(), &GeneratorThread::progress_update,
                     app.window.get(), [&](const QString& message, int) { statuses << message; });
    start_step4();
    app.dialogs.expect(Kind::Information);
    ASSERT_TRUE(wait_for_records(2, 60000));
    EXPECT_EQ(app.dialogs.records.back().title, q("✅ Generation Complete!"));
    EXPECT_EQ(chapters_on_disk(working_file(*project)), one_to(6));
    EXPECT_EQ(status(), q("✅ Semua bab berhasil ditulis!"));

    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.first(), q("0 dari 6 bab, 4 sedang ditulis"));
    static const QRegularExpression waiting(q("^Menunggu batas laju: (\\d+) s$"));
    int countdowns = 0;
    for (const QString& s : std::as_const(statuses)) {
        const auto m = waiting.match(s);
        if (!m.hasMatch()) continue;
        ++countdowns;
        EXPECT_TRUE(m.captured(1).toInt() >= 1 && m.captured(1).toInt() <= 20) << s.toStdString();
    }
    EXPECT_GT(countdowns, 0) << statuses.join(q(" | ")).toStdString();
}

// A new book made at step 1 takes the preview with it: when its step 4 fails, the chapter box
// lists nothing of the book before and the view shows none of its text.
TEST_F(Step4NothingLostTest, ASecondBooksFailedStepFourShowsNothingOfTheFirst) {
    make_project({{1, "Satu"}, {2, "Dua"}}, {{"1", "Teks buku pertama."}});
    refill();
    ASSERT_EQ(labels(), (QStringList{q("Bab 1: Satu"), q("Bab 2: Dua")}));

    app.find<QLineEdit>(q("idea_input"))->setText(q("Ide buku kedua yang cukup panjang"));
    app.service.reply_text(q("Judul Kedua\nJudul Lain"));
    app.dialogs.expect(Kind::Information);
    button("btn_generate_titles")->click();
    EXPECT_TRUE(labels().isEmpty());
    ASSERT_TRUE(wait_for_records(1));

    start_step4();
    app.dialogs.expect(Kind::Critical);
    ASSERT_TRUE(wait_for_records(3));
    expect_last({Kind::Critical, q("Error"), q("Error: TOC belum di-generate")});
    EXPECT_EQ(app.dialogs.records[1].text, kConfirm);
    EXPECT_TRUE(labels().isEmpty());
    EXPECT_FALSE(view()->toPlainText().contains(q("Teks buku pertama.")));
}

}  // namespace
