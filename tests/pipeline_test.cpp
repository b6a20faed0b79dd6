// The generation pipeline: project creation, loading, steps 1-4 against a fake service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "config/settings.h"
#include "modules/generation/ai_engine.h"
#include "modules/generation/ebook_generator.h"
#include "platform/logging.h"
#include "support/engine_fixture.h"
#include "support/fake_service.h"
#include "support/memory_credential_store.h"
#include "support/temp_workdir.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The Json values and log lines compared here hold std::string while the generator takes and gives
// QString. The conversion writes UTF-8, so an idea such as "Bisnis kopi ☕" keeps its symbol.
std::string s(const QString& q) { return q.toStdString(); }

// Entries keep the order given and their numbers need not start at 1 or follow each other.
// Starting from Json::array() makes an empty list come out as [] rather than null.
Json toc_of(const std::vector<std::pair<int, QString>>& entries) {
    Json toc = Json::array();
    for (const auto& [n, title] : entries)
        toc.push_back(Json{{"chapter_number", n}, {"chapter_title", s(title)}});
    return toc;
}

// Parsing throws on text that is not JSON, so a broken file ends the test with an exception
// instead of passing for an empty project.
Json read_json(const QString& path) { return Json::parse(read_all(path).toStdString()); }

// A test queues the service's replies, runs steps on the generator, then compares what came back,
// the log lines and the project.json on disk. Queued replies are used up in the order the steps
// ask for them, so they must be queued before the call that needs them. Requests and log lines
// pile up over a test; one that compares them exactly has to clear them first.
class PipelineTest : public EngineTest {
  protected:
    void SetUp() override { start(Json::object(), true); }

    // The user message of every request, in order.
    std::vector<std::string> prompts() const {
        // Takes the last message of each request, whatever stands before it. The list covers all
        // requests since the last clearing, so back() is the prompt of the newest one.
        std::vector<std::string> out;
        for (const auto& r : fake.step_requests())
            out.push_back(r.json["messages"].back()["content"].get<std::string>());
        return out;
    }

    // A current project whose table of contents and chapter texts are given.
    EbookProject& project_with(const Json& toc, const Json& chapters = Json::object()) {
        // Contents and chapters are set in memory only: the file on disk still shows the new,
        // empty project until something saves it. The log is cleared so that the lines written by
        // the creation do not disturb exact comparisons. The reference is to the generator's
        // current project, so take what you need from it before another project is created or
        // loaded.
        auto p = generator->create_new_project(QStringLiteral("Ide"));
        p->table_of_contents = toc;
        p->chapters_content = chapters;
        log.lines.clear();
        return *p;
    }

    // Needs a current project with its path set. The path is relative ("output/..."), so it holds
    // only while the working directory stays the same.
    QString working_file() const {
        return *generator->current_project->project_path + "/project.json";
    }
};

// A missing, empty or blank idea gets the placeholder. Any other idea is stored as typed, with its
// outer spaces: trimming decides only whether it is blank.
TEST_F(PipelineTest, CreateNewProjectStoresTheIdea) {
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, QStringLiteral("Untitled Idea")},
        {QString(), QStringLiteral("Untitled Idea")},
        {QStringLiteral(" \t "), QStringLiteral("Untitled Idea")},
        {QStringLiteral("  Bisnis kopi ☕ "), QStringLiteral("  Bisnis kopi ☕ ")},
    };
    for (const auto& [idea, stored] : cases) {
        // ElementsAre below compares the whole log, so lines of the previous case must be gone.
        log.lines.clear();
        auto p = generator->create_new_project(idea);
        ASSERT_EQ(generator->current_project, p);
        const QString name = p->project_name();
        // The number at the end is optional because these cases may well run within one second,
        // where only the first project gets the bare name.
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^ebook_\d{8}_\d{6}(_\d+)?$)"))
                        .match(name)
                        .hasMatch())
            << s(name);
        EXPECT_EQ(*p->project_path, "output/" + name);
        EXPECT_EQ(read_json(working_file())["metadata"]["idea"], s(stored));
        EXPECT_THAT(log.lines, ElementsAre("INFO - Project saved: output/" + s(name),
                                           "INFO - New project created: " + s(name) +
                                               " (Idea: " + s(stored) + ")"));
    }
}

TEST_F(PipelineTest, ProjectsCreatedInOneSecondGetTheirOwnFolders) {
    // A folder is "ebook_{yyyyMMdd_HHmmss}" and, when that second's name is taken, "_{n}" after it.
    const qsizetype stem_size = QStringLiteral("ebook_20240101_120000").size();
    // Cuts the last path section to the 21 characters of "ebook_20240101_120000", which drops a
    // number after it.
    const auto stem = [&](const QString& path) { return path.section('/', -1).left(stem_size); };
    // A bare name counts as 1 and "ebook_20240101_120000_2" leaves "_2", which gives 2. So the
    // second project of a second is always one above the first, even when the first already
    // carries a number.
    const auto number = [&](const QString& path) {
        const QString rest = path.section('/', -1).mid(stem_size);
        return rest.isEmpty() ? 1 : rest.mid(1).toInt();
    };
    // Retry until two creations fall into the same second (nearly always the first pair); earlier
    // creations of that second may have taken its first numbers already.
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto first = generator->create_new_project(QStringLiteral("satu"));
        auto second = generator->create_new_project(QStringLiteral("dua"));
        const QString a = *first->project_path, b = *second->project_path;
        // The clock moved on between the two, so their numbers say nothing about each other.
        if (stem(a) != stem(b)) continue;
        EXPECT_EQ(number(b), number(a) + 1) << b.toStdString();
        auto third = generator->create_new_project(QStringLiteral("tiga"));
        // The third may already fall into the next second; its number is checked only when it does
        // not.
        if (stem(*third->project_path) == stem(a)) {
            EXPECT_EQ(number(*third->project_path), number(a) + 2);
        }
        // Read after the later projects were saved, so a shared folder would show here as an
        // overwritten idea.
        EXPECT_EQ(read_json(a + "/project.json")["metadata"]["idea"], "satu");
        EXPECT_EQ(read_json(b + "/project.json")["metadata"]["idea"], "dua");
        return;
    }
    // Reached only when all five pairs straddled a second. Failing here keeps the test from
    // passing without having compared anything.
    FAIL() << "never created two projects within one second";
}

TEST_F(PipelineTest, StepsReportTheirFailures) {
    // A failing step must do two things with the same message: throw it as a PipelineError and log
    // it under its step number. A step that does not throw is recorded as a failure and the checks
    // go on, while an exception of another type ends the test.
    auto expect_failure = [&](int step, const std::function<void()>& run,
                              const std::string& message) {
        log.lines.clear();
        try {
            run();
            ADD_FAILURE() << "step" << step << " did not throw";
        } catch (const PipelineError& e) {
            EXPECT_EQ(e.what(), message);
        }
        EXPECT_THAT(log.lines,
                    Contains("ERROR - Error in step" + std::to_string(step) + ": " + message));
    };
    auto& g = *generator;
    expect_failure(
        1, [&] { g.step1_generate_titles(); }, "No active project");
    expect_failure(
        2, [&] { g.step2_set_title_and_analyze("T"); }, "No active project");
    expect_failure(
        3, [&] { g.step3_generate_toc(); }, "No active project");
    expect_failure(
        4, [&] { g.step4_generate_content(); }, "No active project");
    // Without a project each step must stop before it asks the service for anything.
    EXPECT_EQ(fake.step_request_count(), 0u);

    // The idea is changed in memory from here on: empty text, a missing key and null must all end
    // in the same message.
    auto p = g.create_new_project(QStringLiteral("Ide"));
    p->metadata["idea"] = "";
    expect_failure(
        1, [&] { g.step1_generate_titles(); }, "Idea tidak ada");
    p->metadata.erase("idea");
    expect_failure(
        1, [&] { g.step1_generate_titles(); }, "Idea tidak ada");
    p->metadata["idea"] = nullptr;
    expect_failure(
        1, [&] { g.step1_generate_titles(); }, "Idea tidak ada");
    p->metadata["idea"] = "Ide";
    fake.reply_text(QString());
    expect_failure(
        1, [&] { g.step1_generate_titles(); }, "Gagal generate titles");
    // Neither "1. Pengantar" nor "BAB 2: Isi" is taken as a chapter, although "Bab 1: Awal" is
    // elsewhere in these tests. With no entry found, the step fails rather than storing an empty
    // list.
    fake.reply_text(QStringLiteral("Daftar isi:\n1. Pengantar\nBAB 2: Isi"));
    expect_failure(
        3, [&] { g.step3_generate_toc(); }, "Gagal generate TOC");
    // Depends on the failure just above: the project still has no contents for step 4 to work
    // through.
    expect_failure(
        4, [&] { g.step4_generate_content(); }, "TOC belum di-generate");
    // The failed attempts must not have marked the step as done in the saved file.
    EXPECT_FALSE(read_json(working_file())["generation_status"]["titles_generated"].get<bool>());
}

TEST_F(PipelineTest, StepsOneToThreeRecordTheirResults) {
    settings->set(QStringLiteral("writing_style"), "casual");
    auto p = generator->create_new_project(QStringLiteral("Bisnis online"));

    // The heading and the blank line are not titles, and of the seven that follow only the five
    // asked for are returned.
    fake.reply_text(QStringLiteral("## Judul\n\nA\nB\nC\nD\nE\nF\nG"));
    EXPECT_EQ(generator->step1_generate_titles(5), (QStringList{"A", "B", "C", "D", "E"}));
    Json file = read_json(working_file());
    EXPECT_TRUE(file["generation_status"]["titles_generated"].get<bool>());
    EXPECT_EQ(file["metadata"]["title"], "");  // titles are not stored

    // The reply is read by its labels: the bullets become a list without their dashes, and the
    // keywords are split at the commas and trimmed.
    fake.reply_text(
        QStringLiteral("NICHE UTAMA: Digital Marketing\n\nSUB-NICHE:\n- SEO\n- Ads\n- Konten\n\n"
                       "TARGET AUDIENCE: Pemula.\n\nSEO KEYWORDS: a, b"));
    const Json info = generator->step2_set_title_and_analyze(QStringLiteral("Sukses Online"));
    EXPECT_EQ(info,
              Json::parse(R"({"niche": "Digital Marketing", "sub_niches": ["SEO", "Ads", "Konten"],
                                    "target_audience": "Pemula.", "seo_keywords": ["a", "b"]})"));
    file = read_json(working_file());
    EXPECT_EQ(file["metadata"]["title"], "Sukses Online");
    EXPECT_EQ(file["metadata"]["niche"], "Digital Marketing");
    EXPECT_EQ(file["metadata"]["seo_keywords"], Json::parse(R"(["a", "b"])"));
    // The style set before the project was created has to reach its saved metadata.
    EXPECT_EQ(file["metadata"]["writing_style"], "casual");
    EXPECT_TRUE(file["generation_status"]["niche_analyzed"].get<bool>());

    // Step 3 asked for 10 gets 12; a chapter text written earlier stays.
    p->chapters_content["2"] = "sudah ada";
    // This opening sentence has no chapter number and must not become an entry, which is why
    // exactly 12 are expected.
    QString reply = QStringLiteral("Berikut daftar isinya:\n");
    for (int i = 1; i <= 12; ++i) reply += QStringLiteral("Bab %1: Judul %1\n").arg(i);
    fake.reply_text(reply);
    const Json toc = generator->step3_generate_toc(10);
    EXPECT_EQ(toc.size(), 12u);
    file = read_json(working_file());
    EXPECT_EQ(file["table_of_contents"], toc);
    // The count follows the list that came back, not the 10 asked for.
    EXPECT_EQ(file["metadata"]["num_chapters"], 12);
    EXPECT_EQ(file["generation_status"]["total_chapters"], 12);
    EXPECT_TRUE(file["generation_status"]["toc_generated"].get<bool>());
    EXPECT_EQ(file["chapters_content"]["2"], "sudah ada");
    // Step 3 builds its prompt from what step 2 recorded, so the title and niche must be in the
    // project before it runs.
    EXPECT_THAT(prompts().back(), HasSubstr("JUDUL: Sukses Online\nNICHE: Digital Marketing\n"
                                            "TARGET AUDIENCE: Pemula.\n"));

    EXPECT_THAT(log.lines, Contains("INFO - Generated 5 titles"));
    EXPECT_THAT(log.lines, Contains("INFO - Niche analyzed for: Sukses Online"));
    EXPECT_THAT(log.lines, Contains("INFO - Generated TOC with 12 chapters"));

    const Json summary = *generator->get_project_summary();
    EXPECT_EQ(summary["title"], "Sukses Online");
    EXPECT_EQ(summary["niche"], "Digital Marketing");
    EXPECT_EQ(summary["num_chapters"], 12);
    EXPECT_EQ(summary["status"], p->generation_status);
}

// A contents list may number a chapter past 2^31: step 3 keeps it and step 4 writes it under that
// number, like any other.
TEST_F(PipelineTest, AChapterNumberPastTwoToTheThirtyFirstIsWritten) {
    // The contents come from a reply because toc_of takes an int, which cannot hold 2147483648.
    project_with(Json::array());
    fake.reply_text(QStringLiteral("Bab 1: Awal\nBab 2147483648: Besar\n"));
    const Json toc = generator->step3_generate_toc(2);
    EXPECT_EQ(toc, Json::parse(R"([{"chapter_number": 1, "chapter_title": "Awal"},
                                    {"chapter_number": 2147483648, "chapter_title": "Besar"}])"));
    fake.reply_text(QStringLiteral("satu"));
    fake.reply_text(QStringLiteral("besar"));
    EXPECT_TRUE(generator->step4_generate_content());
    EXPECT_THAT(prompts().back(), HasSubstr("BAB 2147483648: Besar\n"));
    // Chapter texts are keyed by the number as decimal text. Narrowed to 32 bits, 2147483648 would
    // turn negative and the text would land under another key.
    EXPECT_EQ(read_json(working_file())["chapters_content"],
              (Json{{"1", "satu"}, {"2147483648", "besar"}}));
}

TEST_F(PipelineTest, StepFourWritesOnlyMissingChaptersWithProgress) {
    // Chapters 1 and 3 have text and are skipped. Chapter 4 has an entry but an empty text, which
    // counts as missing, so three replies are enough.
    auto& p = project_with(toc_of({{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}, {5, "E"}}),
                           Json{{"1", "satu"}, {"3", "tiga"}, {"4", ""}});
    std::vector<std::pair<std::string, int>> progress;
    generator->set_progress_callback(
        [&](const QString& m, int percent) { progress.emplace_back(s(m), percent); });
    std::vector<std::tuple<int, int, std::string>> per_call;
    fake.reply_text(QStringLiteral("dua"));
    fake.reply_text(QStringLiteral("empat"));
    fake.reply_text(QStringLiteral("lima"));

    EXPECT_TRUE(generator->step4_generate_content(
        [&](int i, int n, const QString& t) { per_call.emplace_back(i, n, s(t)); }, true, true));

    // Progress follows the position in the contents, not the number of chapters written in this
    // run: the first one written is 2 of 5, hence 40. Skipped chapters report nothing.
    EXPECT_THAT(progress,
                ElementsAre(std::pair<std::string, int>{"Generating chapter 2/5: B", 40},
                            std::pair<std::string, int>{"Generating chapter 4/5: D", 80},
                            std::pair<std::string, int>{"Generating chapter 5/5: E", 100}));
    EXPECT_THAT(per_call, ElementsAre(std::make_tuple(2, 5, "B"), std::make_tuple(4, 5, "D"),
                                      std::make_tuple(5, 5, "E")));
    const auto sent = prompts();
    ASSERT_EQ(sent.size(), 3u);
    const char* chapters[] = {"BAB 2: B\n", "BAB 4: D\n", "BAB 5: E\n"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_THAT(sent[i], HasSubstr(chapters[i]));
        // The two flags passed as true add the lines on tables and quotations, in this order, at
        // the end of the list in the prompt.
        EXPECT_THAT(sent[i], HasSubstr("readable\n- Tambahkan tabel atau data jika relevan\n"
                                       "- Tambahkan kutipan inspiratif jika sesuai\n\n"));
    }

    // The empty text of chapter 4 keeps its place; new chapters go to the end.
    const Json file = read_json(working_file());
    // Compared as text because the order of the keys is part of what is checked.
    EXPECT_EQ(file["chapters_content"].dump(),
              R"({"1":"satu","3":"tiga","4":"empat","2":"dua","5":"lima"})");
    EXPECT_TRUE(file["generation_status"]["content_generated"].get<bool>());
    EXPECT_EQ(file["generation_status"]["current_chapter"], 5);
    // The project in memory and the saved file must agree once the step is over.
    EXPECT_EQ(p.chapters_content, file["chapters_content"]);
    EXPECT_THAT(log.lines, Contains("INFO - Generated chapter 4: D"));
    EXPECT_EQ(log.lines.back(), "INFO - All chapters generated successfully");
}

TEST_F(PipelineTest, StepFourWithoutOptionsSendsThePlainPrompt) {
    project_with(toc_of({{1, "A"}}));
    // A default reply answers however many requests come, so none has to be queued per call.
    fake.set_default_text(QStringLiteral("teks"));
    generator->step4_generate_content();
    // Without emptying the chapters the second call would find chapter 1 written and send nothing
    // to compare.
    generator->current_project->chapters_content = Json::object();
    generator->step4_generate_content(nullptr, false, false);
    const auto sent = fake.step_requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].json, sent[1].json);
    // In dumped JSON a line break is the two characters \n, which the raw string spells out. The
    // prompt goes straight from the list to its closing line, with no table or quotation line
    // between.
    EXPECT_THAT(sent[0].json.dump(), HasSubstr(R"(readable\n\nTulis konten sekarang:)"));
}

TEST_F(PipelineTest, StepFourPercentages) {
    struct Case {
        int n, i, percent;
    };
    // 29 of 50 is expected as 57, not 58: in doubles 29 / 50 * 100 comes to 57.99... and the
    // fraction is cut. Whole-number arithmetic, 2900 / 50, would give 58 and fail this case. 1 of
    // 3 is cut from 33.3 to 33, and a last chapter must reach exactly 100.
    for (const Case c : {Case{50, 29, 57}, Case{3, 1, 33}, Case{3, 3, 100}, Case{7, 7, 100}}) {
        std::vector<std::pair<int, QString>> entries;
        Json chapters = Json::object();
        for (int k = 1; k <= c.n; ++k) {
            entries.emplace_back(k, QStringLiteral("T%1").arg(k));
            // Every chapter but the one under test has text, so each case makes one request and
            // one progress report.
            if (k != c.i) chapters[std::to_string(k)] = "ada";
        }
        project_with(toc_of(entries), chapters);
        std::vector<std::pair<QString, int>> progress;
        // The callback refers to this round's vector, so it has to be set anew in each round
        // before step 4 runs.
        generator->set_progress_callback(
            [&](const QString& m, int pc) { progress.emplace_back(m, pc); });
        fake.reply_text(QStringLiteral("baru"));
        EXPECT_TRUE(generator->step4_generate_content());
        ASSERT_EQ(progress.size(), 1u);
        EXPECT_EQ(progress[0].first,
                  QStringLiteral("Generating chapter %1/%2: T%1").arg(c.i).arg(c.n));
        EXPECT_EQ(progress[0].second, c.percent) << c.i << " of " << c.n;
    }
}

TEST_F(PipelineTest, StepFourFailsWhenChaptersStayEmptyAndResumesLater) {
    project_with(toc_of({{1, "A"}, {2, "B"}, {3, "C"}}));
    const QString folder = *generator->current_project->project_path;
    fake.reply_text(QStringLiteral("satu"));
    // Chapter 2 gets a reply without content. The step must note the failure and still go on to
    // chapter 3.
    fake.reply_null_content();
    fake.reply_text(QStringLiteral("tiga"));
    // What the working file holds as each chapter starts: every chapter is saved once written.
    std::vector<Json> on_disk;
    // Called before each chapter is requested, so each snapshot shows what an interruption at that
    // moment would leave. The third equals the second because chapter 2 brought nothing to save.
    generator->set_progress_callback([&](const QString&, int) {
        on_disk.push_back(read_json(folder + "/project.json")["chapters_content"]);
    });

    // A chapter that fails makes the step return false; it throws only when it cannot start, as
    // without contents.
    EXPECT_FALSE(generator->step4_generate_content());
    EXPECT_EQ(on_disk,
              (std::vector<Json>{Json::object(), Json{{"1", "satu"}}, Json{{"1", "satu"}}}));
    EXPECT_THAT(log.lines, Contains("ERROR - Failed to generate chapter 2"));
    EXPECT_EQ(log.lines.back(), "ERROR - 1 of 3 chapters failed");
    EXPECT_THAT(log.lines, Not(Contains("INFO - All chapters generated successfully")));
    Json file = read_json(folder + "/project.json");
    EXPECT_EQ(file["chapters_content"], Json::parse(R"({"1": "satu", "3": "tiga"})"));
    EXPECT_FALSE(file["generation_status"]["content_generated"].get<bool>());

    // A fresh start (another process after an interruption) writes only the missing chapter.
    EbookGenerator restarted(*settings, *engine);
    // The new generator shares the settings and the engine but knows the project only through its
    // folder, so what it resumes from is what was saved.
    ASSERT_NE(restarted.load_project(folder), nullptr);
    // Drops the three requests of the first run, so that prompts() holds only those of the
    // restart.
    fake.clear_requests();
    fake.reply_text(QStringLiteral("dua"));
    EXPECT_TRUE(restarted.step4_generate_content());
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_THAT(prompts()[0], HasSubstr("BAB 2: B\n"));
    file = read_json(folder + "/project.json");
    EXPECT_EQ(file["chapters_content"]["2"], "dua");
    // The flag turns true only now that no chapter is missing.
    EXPECT_TRUE(file["generation_status"]["content_generated"].get<bool>());
}

TEST_F(PipelineTest, LoadProjectAndReaders) {
    // With no current project the readers answer with nothing instead of failing.
    EXPECT_EQ(generator->get_chapter_content(3), std::nullopt);
    EXPECT_EQ(generator->get_project_summary(), std::nullopt);

    EXPECT_EQ(generator->load_project(QStringLiteral("output/missing")), nullptr);
    ASSERT_NE(generator->current_project, nullptr);  // the empty project stays current
    EXPECT_EQ(*generator->current_project->project_path, "output/missing");
    EXPECT_THAT(log.lines,
                ElementsAre("ERROR - Project file tidak ada: output/missing/project.json"));

    // project_with changes only the memory, so the save is needed for the load below to find the
    // chapter. The folder is copied out before the load replaces the current project.
    auto& p = project_with(toc_of({{3, "C"}}), Json{{"3", "teks tiga"}});
    p.save_project();
    const QString folder = *p.project_path;
    log.lines.clear();
    auto loaded = generator->load_project(folder);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(generator->current_project, loaded);
    EXPECT_EQ(generator->get_chapter_content(3), QStringLiteral("teks tiga"));
    EXPECT_EQ(generator->get_chapter_content(4), std::nullopt);
    // A single load writes this line twice, and the exact comparison expects both.
    EXPECT_THAT(log.lines, ElementsAre("INFO - Project loaded: " + s(folder),
                                       "INFO - Project loaded: " + s(folder)));
}

TEST_F(PipelineTest, HandEditedFileOfWrongTypesDoesNotCrash) {
    // QFile does not create missing folders, so the open below would fail without this.
    QDir().mkpath(QStringLiteral("output/hand"));
    QFile f(QStringLiteral("output/hand/project.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Every top-level value is of a wrong type or holds wrong entries: a list for the metadata and
    // the chapters, a number for the status, and four contents entries of which none has a whole
    // number as its chapter number.
    f.write(R"({"metadata": ["not", "a", "map"],
                "table_of_contents": [{"chapter_number": "2", "chapter_title": 5}, "junk",
                                      {"chapter_title": "tanpa nomor"}, {"chapter_number": 1.5}],
                "chapters_content": ["a", "b"],
                "generation_status": 3})");
    // Closing flushes the buffered text; before that the load could read an incomplete file.
    f.close();
    ASSERT_NE(generator->load_project(QStringLiteral("output/hand")), nullptr);

    EXPECT_EQ(generator->get_chapter_content(2), std::nullopt);
    // Entries are counted as they stand, so even "junk" is one of the four.
    EXPECT_EQ((*generator->get_project_summary())["num_chapters"], 4);
    // Each unusable value falls back on its own: the title to a placeholder, a chapter number to
    // "?", a missing title to nothing, while the title 5 is printed as text. Even "junk" keeps its
    // place as a chapter without a title.
    EXPECT_EQ(generator->get_all_chapters_text(),
              "Untitled Ebook\n==============\n\n"
              "\n\nBAB ?: 5\n" +
                  QString(50, '=') +
                  "\n\n(Chapter belum di-generate)\n"
                  "\n\nBAB ?: \n" +
                  QString(50, '=') +
                  "\n\n(Chapter belum di-generate)\n"
                  "\n\nBAB ?: tanpa nomor\n" +
                  QString(50, '=') +
                  "\n\n(Chapter belum di-generate)\n"
                  "\n\nBAB ?: \n" +
                  QString(50, '=') + "\n\n(Chapter belum di-generate)\n");

    // A chapter number is a JSON integer: the text "2" and the fraction 1.5 are none, so no entry
    // can be written and nothing is asked of the model.
    fake.set_default_text(QStringLiteral("isi"));
    EXPECT_FALSE(generator->step4_generate_content());
    EXPECT_EQ(fake.step_request_count(), 0u);
    EXPECT_EQ(generator->get_chapter_content(2), std::nullopt);
    // Unusable entries count as failed chapters rather than being passed over in silence.
    EXPECT_EQ(log.lines.back(), "ERROR - 4 of 4 chapters failed");
    // The metadata that is not a map is written back as it was.
    EXPECT_EQ(read_json(QStringLiteral("output/hand/project.json"))["metadata"],
              Json::parse(R"(["not", "a", "map"])"));
}

TEST(EbookGeneratorTest, ConstructorCreatesOutputOrFailsClearly) {
    TempWorkdir dir;
    // The settings refer to this store and the engine to the settings. Locals are destroyed in
    // reverse order, so each outlives what uses it.
    MemoryCredentialStore creds;
    Settings settings(creds);
    AIEngine engine(settings);
    {
        // A block of its own ends this generator before its folder is removed below.
        EbookGenerator generator(settings, engine);
        EXPECT_TRUE(QFileInfo(QStringLiteral("output")).isDir());
        EXPECT_EQ(generator.current_project, nullptr);
    }
    QDir(QStringLiteral("output")).removeRecursively();
    // A plain file of the same name makes it impossible to create the folder.
    QFile file(QStringLiteral("output"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    try {
        EbookGenerator generator(settings, engine);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        // The message has to name the folder, so that the user can tell what stands in the way.
        EXPECT_THAT(e.what(), HasSubstr("output"));
    }
}

}  // namespace
