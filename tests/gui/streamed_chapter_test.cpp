// Streamed replies through the window: the chapter grows in the preview while step 4 writes it, a
// model still thinking is shown as such, and what is stored is the reply a whole answer gives.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTextEdit>

#include "app/services.h"
#include "modules/generation/ebook_project.h"
#include "support/preview_fixture.h"
#include "support/step4_book.h"
#include "ui/main_window.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using preview_fixture::q;
using Kind = UserDialogs::Kind;

// Long enough to arrive in many pieces; Markdown, a line break of each kind, and a pair of
// surrogates.
QString long_chapter(qint64 n) {
    QString text = q("## Bab %1\n\n").arg(n);
    for (int line = 1; line <= 30; ++line)
        text += q("Kalimat %1 dari bab %2 é 😀 ditulis perlahan.%3")
                    .arg(line)
                    .arg(n)
                    .arg(line % 7 == 0 ? q("\r\n") : q("\n"));
    return text;
}

class StreamedChapterTest : public preview_fixture::PreviewTest {
  protected:
    void SetUp() override {
        app.start(AppFixture::test_key, Json{{"stream_replies", true}});
        app.window->show();
        app.service.set_responder([](const FakeService::Request& request) {
            return long_chapter(step4_book::chapter_of(request));
        });
    }

    std::shared_ptr<EbookProject> project_of(int chapters) {
        auto project = app.services->ebook_generator.create_new_project(q("Ide buku yang panjang"));
        project->table_of_contents = step4_book::table_of(chapters);
        project->save_project();
        return project;
    }

    // Starts step 4 and, until it has ended, notes every text the view shows.
    QStringList run_step4_watching() {
        QStringList shown;
        button("btn_generate_chapters")->setEnabled(true);
        app.dialogs.expect(Kind::Question, q("yes"));
        app.dialogs.expect(Kind::Information);
        const size_t before = app.dialogs.records.size();
        button("btn_generate_chapters")->click();
        EXPECT_TRUE(spin_until(
            [&] {
                const QString now = view()->toPlainText();
                if (shown.isEmpty() || shown.back() != now) shown << now;
                return app.dialogs.records.size() >= before + 2;
            },
            60000));
        return shown;
    }
};

TEST_F(StreamedChapterTest, TheChapterGrowsInThePreviewAndIsStoredAsAWholeReplyWouldBe) {
    auto project = project_of(2);
    app.service.set_streaming(FakeService::Streaming{40, 12, 0, -1, 600});

    const QStringList shown = run_step4_watching();
    EXPECT_EQ(app.dialogs.records.back().title, q("✅ Generation Complete!"));

    // While chapter 1 was written the view showed the model thinking, then ever longer beginnings
    // of the chapter; the box then followed chapter 2.
    EXPECT_TRUE(shown.contains(q("Model sedang berpikir… (0 detik)")));
    const QString first = long_chapter(1);
    const QString second = long_chapter(2);
    QSet<qsizetype> growing;
    for (const QString& text : shown) {
        // The view shows line breaks as it lays them out: compared without the CRs.
        const QString plain = QString(first).remove(QLatin1Char('\r'));
        if (!text.isEmpty() && text.size() < plain.size() && plain.startsWith(text))
            growing.insert(text.size());
    }
    EXPECT_GE(growing.size(), 2) << shown.join(q("\n----\n")).toStdString();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                            [&](const QString& text) { return text.startsWith(q("## Bab 2")); }));

    // Stored byte for byte as the service's text, asked for as a stream.
    const Json disk = read_json(working_file(*project));
    EXPECT_EQ(disk["chapters_content"],
              (Json{{"1", first.toStdString()}, {"2", second.toStdString()}}));
    for (const auto& request : app.service.step_requests()) {
        if (request.path != "/v1/chat/completions") continue;
        EXPECT_EQ(request.json["stream"], true);
        EXPECT_EQ(request.json["stream_options"], (Json{{"include_usage", true}}));
    }
    // After the run the preview is as without streaming: the first chapter, as stored.
    EXPECT_EQ(chapter_box::chosen(combo()), 0);
    EXPECT_EQ(view()->toPlainText(), QString(first).remove(QLatin1Char('\r')));
}

TEST_F(StreamedChapterTest, AChapterChosenWhileStepFourRunsStaysChosen) {
    project_of(3);
    app.service.set_streaming(FakeService::Streaming{40, 12, 0, -1, 0});
    button("btn_generate_chapters")->setEnabled(true);
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect(Kind::Information);
    const size_t before = app.dialogs.records.size();
    button("btn_generate_chapters")->click();
    // The box lists the whole table at once.
    ASSERT_EQ(chapter_box::count(combo()), 3);
    ASSERT_TRUE(spin_until([&] { return view()->toPlainText().startsWith(q("## Bab 1")); }));
    choose_entry(2);  // not written yet: no warning, no going back
    EXPECT_EQ(view()->toPlainText(), q("(Bab ini belum digenerate)"));
    EXPECT_EQ(app.dialogs.records.size(), before + 1);  // only the question so far
    // Chapter 3 grows once its turn comes; the box never leaves it.
    ASSERT_TRUE(spin_until([&] {
        EXPECT_EQ(chapter_box::chosen(combo()), 2);
        return view()->toPlainText().startsWith(q("## Bab 3")) ||
               app.dialogs.records.size() >= before + 2;
    }));
    ASSERT_TRUE(wait_for_records(before + 2));
    EXPECT_EQ(app.dialogs.records.back().title, q("✅ Generation Complete!"));
}

// "📕 Sampul" chosen while step 4 writes: the cover stays in view, drawn from what the book was
// called when the run began, and the box does not follow the writing away from it.
TEST_F(StreamedChapterTest, TheCoverChosenWhileStepFourRunsStaysInView) {
    auto project = project_of(2);
    project->metadata["title"] = "Kopi Rumahan";
    app.service.set_streaming(FakeService::Streaming{40, 12, 0, -1, 0});
    button("btn_generate_chapters")->setEnabled(true);
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect(Kind::Information);
    const size_t before = app.dialogs.records.size();
    button("btn_generate_chapters")->click();
    ASSERT_TRUE(spin_until([&] { return view()->toPlainText().startsWith(q("## Bab 1")); }));
    auto* cover = app.find<QLabel>(q("preview_cover"));
    auto* pages = qobject_cast<QStackedWidget*>(cover->parentWidget());
    ASSERT_TRUE(pages);
    chapter_box::choose_cover(combo());
    EXPECT_EQ(pages->currentWidget(), cover);
    EXPECT_FALSE(cover->pixmap().isNull());
    EXPECT_EQ(app.dialogs.records.size(), before + 1);  // no warning
    ASSERT_TRUE(spin_until([&] {
        if (app.dialogs.records.size() >= before + 2) return true;
        EXPECT_EQ(chapter_box::chosen(combo()), -1);
        EXPECT_EQ(pages->currentWidget(), cover);
        return false;
    }));
    EXPECT_EQ(app.dialogs.records.back().title, q("✅ Generation Complete!"));
    // Refilled after the run: the first chapter, as stored.
    EXPECT_EQ(chapter_box::chosen(combo()), 0);
    EXPECT_EQ(pages->currentWidget(), view());
}

TEST_F(StreamedChapterTest, StopInTheMiddleKeepsTheTextThatCameMarkedAsCut) {
    auto project = project_of(2);
    app.service.set_streaming(FakeService::Streaming{10, 12, 0, -1, 0});
    button("btn_generate_chapters")->setEnabled(true);
    app.dialogs.expect(Kind::Question, q("yes"));
    button("btn_generate_chapters")->click();
    ASSERT_TRUE(spin_until([&] { return view()->toPlainText().size() > 30; }));

    const size_t before = app.dialogs.records.size();
    app.dialogs.expect(Kind::Information);
    button("btn_stop")->click();
    ASSERT_TRUE(wait_for_records(before + 1));
    EXPECT_EQ(app.dialogs.records.back().title, q("⏹ Dihentikan"));

    // What came is kept, marked, and never passed off as the whole chapter.
    const QString whole = long_chapter(1);
    const Json disk = read_json(working_file(*project));
    ASSERT_TRUE(disk["chapters_content"].contains("1"));
    const QString kept = json_io::qstr(disk["chapters_content"]["1"].get<std::string>());
    EXPECT_TRUE(whole.startsWith(kept)) << kept.toStdString();
    EXPECT_GT(kept.size(), 30);
    EXPECT_LT(kept.size(), whole.size());
    EXPECT_FALSE(disk["chapters_content"].contains("2"));
    EXPECT_EQ(disk["chapter_notes"], Json::parse(R"({"1": {"cut": true}})"));
    EXPECT_EQ(labels().value(0), q("Bab 1: Judul bab 1 ✂ terpotong"));
    EXPECT_EQ(view()->toPlainText(), QString(kept).remove(QLatin1Char('\r')));
    EXPECT_EQ(app.service.step_request_count(), 1u);
}

TEST_F(StreamedChapterTest, ADroppedStreamKeepsItsTextMarkedAndTheOthersGoOn) {
    app.services->app_settings.set(q("parallel_chapters"), 2);
    auto project = project_of(3);
    app.service.set_streaming(FakeService::Streaming{0, 12, 0, -1, 0});
    app.service.set_answerer([](const FakeService::Request& request) {
        const qint64 n = step4_book::chapter_of(request);
        FakeService::Answer answer =
            FakeService::Answer::with(200, FakeService::completion_body(long_chapter(n)));
        if (n == 2) {
            // The role, then four pieces of text, then the connection goes.
            answer.pieces = FakeService::stream_events(answer.body, 12);
            answer.content_type = "text/event-stream";
            answer.drop_after_pieces = 5;
        }
        return answer;
    });
    const QStringList shown = run_step4_watching();
    EXPECT_EQ(app.dialogs.records.back().title, q("✅ Generation Complete!"));

    const Json disk = read_json(working_file(*project));
    EXPECT_EQ(disk["chapters_content"]["1"], long_chapter(1).toStdString());
    EXPECT_EQ(disk["chapters_content"]["2"], long_chapter(2).left(48).toStdString());
    EXPECT_EQ(disk["chapters_content"]["3"], long_chapter(3).toStdString());
    EXPECT_EQ(disk["chapter_notes"], Json::parse(R"({"2": {"cut": true}})"));
    // Sent once: a second request would have written the beginning twice.
    int asked_for_two = 0;
    for (const auto& request : app.service.step_requests())
        asked_for_two += step4_book::chapter_of(request) == 2 ? 1 : 0;
    EXPECT_EQ(asked_for_two, 1);
}

TEST_F(StreamedChapterTest, ARegenerationGrowsInThePreviewAndOneThatBreaksOffChangesNothing) {
    auto project = make_project({{1, "Awal"}}, {{"1", "Teks lama bab satu."}});
    refill();
    const QString fresh = long_chapter(1);
    struct Case {
        const char* name;
        int chunks_per_second;
        int drop_after_pieces;
        const char* title;
    };
    const Case cases[] = {
        {"whole", 40, -1, "Sukses"},
        // Slow enough for the view to show some of it before the connection goes.
        {"broken off", 8, 8, "Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.service.set_streaming(
            FakeService::Streaming{c.chunks_per_second, 12, 0, c.drop_after_pieces, 0});
        const QString before_text = json_io::string_or(project->chapters_content, "1", QString());
        const size_t before = app.dialogs.records.size();
        app.dialogs.expect(Kind::Question, q("yes"));
        app.dialogs.expect(c.drop_after_pieces < 0 ? Kind::Information : Kind::Critical);
        button("btn_regenerate_chapter")->click();
        QStringList shown;
        ASSERT_TRUE(spin_until([&] {
            const QString now = view()->toPlainText();
            if (shown.isEmpty() || shown.back() != now) shown << now;
            return app.dialogs.records.size() >= before + 2;
        }));
        EXPECT_EQ(app.dialogs.records.back().title, q(c.title));
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const QString& text) {
            return text.startsWith(q("## Bab 1")) && text.size() < fresh.size() - 30;
        })) << shown.join(q("\n----\n")).toStdString();
        // Whole: the new text; broken off: the old one stays, unmarked.
        const QString expected = c.drop_after_pieces < 0 ? fresh : before_text;
        EXPECT_EQ(read_json(working_file(*project))["chapters_content"]["1"],
                  expected.toStdString());
        EXPECT_FALSE(read_json(working_file(*project)).contains("chapter_notes"));
        EXPECT_EQ(view()->toPlainText(), QString(expected).remove(QLatin1Char('\r')));
    }
}

TEST_F(StreamedChapterTest, TheSettingIsWrittenOnlyWhenOn) {
    auto* box = app.find<QCheckBox>(q("checkbox_stream_replies"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isChecked());
    const auto settings_file = [] { return read_json(q("config/settings.json")); };
    app.dialogs.allow(Kind::Information, 2);
    box->setChecked(false);
    button("btn_save_settings")->click();
    EXPECT_FALSE(settings_file().contains("stream_replies"));
    EXPECT_FALSE(app.services->ai_engine.snapshot().stream);
    box->setChecked(true);
    button("btn_save_settings")->click();
    EXPECT_EQ(settings_file()["stream_replies"], true);
    EXPECT_TRUE(app.services->ai_engine.snapshot().stream);
}

}  // namespace

namespace {

// A model that thinks in a <think> block after its first line, slowly: the preview says it is
// thinking and never shows the reasoning; the chapter stored is the text without the block.
TEST_F(StreamedChapterTest, AThinkBlockShowsTheModelThinkingAndNeverItsReasoning) {
    auto project = project_of(1);
    app.service.set_responder([](const FakeService::Request& request) {
        // Some text first: the view has something to show when the model starts to think.
        return q("## Pembuka\n\n<think>\n") +
               q("RAHASIA-PENALARAN: menimbang isi bab. ").repeated(50) + q("\n</think>\n\n") +
               long_chapter(step4_book::chapter_of(request));
    });
    app.service.set_streaming(FakeService::Streaming{200, 12, 0, -1, 0});
    const QStringList shown = run_step4_watching();
    EXPECT_EQ(app.dialogs.records.back().title, q("✅ Generation Complete!"));
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString& text) {
        return text.startsWith(q("Model sedang berpikir…"));
    }));
    for (const QString& text : shown)
        EXPECT_FALSE(text.contains(q("RAHASIA"))) << text.toStdString();
    EXPECT_EQ(read_json(working_file(*project))["chapters_content"]["1"],
              (q("## Pembuka\n\n\n\n") + long_chapter(1)).toStdString());
}

}  // namespace
