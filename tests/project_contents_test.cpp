// Shaping the table of contents by hand: the chapters are numbered in the table's order after
// every change, and what each keeps under its number follows its entry into the working file.
#include "modules/generation/project_contents.h"

#include <gtest/gtest.h>

#include <QFile>

#include "modules/generation/book_usage.h"
#include "modules/generation/chapter_versions.h"
#include "modules/generation/ebook_project.h"
#include "support/engine_fixture.h"
#include "support/step4_book.h"
#include "support/temp_workdir.h"

namespace {

namespace pc = project_contents;
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

Json working_file(const EbookProject& p) {
    QFile file(*p.project_path + QStringLiteral("/project.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return Json::parse(file.readAll().toStdString());
}

// Three chapters: A with text, B with a cut text and a version, C without text.
EbookProject three_chapters() {
    EbookProject p(QStringLiteral("output/ebook_20250101_093000"));
    p.table_of_contents = Json::parse(R"([{"chapter_number": 1, "chapter_title": "A"},
        {"chapter_number": 2, "chapter_title": "B"}, {"chapter_number": 3, "chapter_title": "C"}])");
    p.chapters_content = Json::parse(R"({"1": "Teks A", "2": "Teks B baru"})");
    p.set_chapter_cut(q("2"), true);
    p.chapter_versions =
        Json::parse(R"({"2": [{"saved_at": "t", "cause": "edit", "text": "B lama"}]})");
    book_usage::Usage spent;
    spent.by_model[q("m")] = {10, 20, 0, 1, 0};
    book_usage::add(p, book_usage::step::chapters, q("2"), spent);
    return p;
}

// (title, text or "", cut) of each chapter in table order, read through the numbers.
struct Shown {
    std::string title;
    std::string text;
    bool cut;
    bool operator==(const Shown&) const = default;
};
std::vector<Shown> shown(const EbookProject& p) {
    std::vector<Shown> out;
    int expected = 0;
    for (const Json& entry : p.table_of_contents) {
        EXPECT_EQ(entry["chapter_number"], ++expected);
        const std::string key = std::to_string(expected);
        out.push_back({entry["chapter_title"].get<std::string>(),
                       p.chapters_content.value(key, std::string()),
                       p.is_chapter_cut(QString::fromStdString(key))});
    }
    return out;
}

TEST(ProjectContentsTest, EachChangeRenumbersAndEverythingFollowsItsEntry) {
    TempWorkdir dir;
    EbookProject p = three_chapters();
    struct Step {
        const char* what;
        std::function<pc::Result(EbookProject&)> change;
        int position;
        std::vector<Shown> after;
    };
    const Step steps[] = {
        {"add after A",
         [](EbookProject& e) { return pc::add(e, 0, q("  Baru ")); },
         1,
         {{"A", "Teks A", false},
          {"Baru", "", false},
          {"B", "Teks B baru", true},
          {"C", "", false}}},
        {"move B up",
         [](EbookProject& e) { return pc::move(e, 2, -1); },
         1,
         {{"A", "Teks A", false},
          {"B", "Teks B baru", true},
          {"Baru", "", false},
          {"C", "", false}}},
        {"rename A",
         [](EbookProject& e) { return pc::rename(e, 0, q("Awal")); },
         0,
         {{"Awal", "Teks A", false},
          {"B", "Teks B baru", true},
          {"Baru", "", false},
          {"C", "", false}}},
        {"add at the end",
         [](EbookProject& e) { return pc::add(e, std::nullopt, q("Akhir")); },
         4,
         {{"Awal", "Teks A", false},
          {"B", "Teks B baru", true},
          {"Baru", "", false},
          {"C", "", false},
          {"Akhir", "", false}}},
        {"remove Awal",
         [](EbookProject& e) { return pc::remove(e, 0); },
         0,
         {{"B", "Teks B baru", true}, {"Baru", "", false}, {"C", "", false}, {"Akhir", "", false}}},
        {"move B down",
         [](EbookProject& e) { return pc::move(e, 0, 1); },
         1,
         {{"Baru", "", false}, {"B", "Teks B baru", true}, {"C", "", false}, {"Akhir", "", false}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const pc::Result result = step.change(p);
        EXPECT_TRUE(result.changed);
        EXPECT_EQ(result.position, step.position);
        EXPECT_TRUE(result.save_error.isEmpty()) << result.save_error.toStdString();
        EXPECT_EQ(shown(p), step.after);
        // The working file is the project as it now stands.
        EXPECT_EQ(working_file(p), p.to_document());
        EXPECT_EQ(p.metadata["num_chapters"], step.after.size());
        EXPECT_EQ(p.generation_status["total_chapters"], step.after.size());
    }
    // B's version and usage moved with it to number 2.
    ASSERT_EQ(chapter_versions::versions(p, q("2")).size(), 1u);
    EXPECT_EQ(chapter_versions::versions(p, q("2"))[0].text, q("B lama"));
    EXPECT_EQ(book_usage::of_chapter(p, q("2")).completion_tokens, 20);
    EXPECT_TRUE(chapter_versions::versions(p, q("1")).empty());
    // Removing a chapter takes its text and notes along; what was spent stays in the book's sum.
    ASSERT_TRUE(pc::remove(p, 1).changed);
    EXPECT_EQ(p.chapters_content, Json::object());
    EXPECT_EQ(p.chapter_notes, Json::object());
    EXPECT_EQ(p.chapter_versions, Json::object());
    EXPECT_EQ(book_usage::of_book(p).total().completion_tokens, 20);
}

TEST(ProjectContentsTest, ChangesThatCannotBeMadeChangeNothing) {
    TempWorkdir dir;
    EbookProject p = three_chapters();
    const Json before = p.to_document();
    for (const pc::Result& r :
         {pc::rename(p, 3, q("X")), pc::rename(p, 0, q("   ")), pc::add(p, 0, q("")),
          pc::remove(p, -1), pc::move(p, 0, -1), pc::move(p, 2, 1), pc::move(p, 5, -1)}) {
        EXPECT_FALSE(r.changed);
    }
    EXPECT_EQ(p.to_document(), before);
    EXPECT_TRUE(pc::has_text(p, 0));
    EXPECT_FALSE(pc::has_text(p, 2));
    EXPECT_FALSE(pc::has_text(p, 7));
}

// A text of an older table, kept under a number the table no longer names, is never picked up by
// a chapter that takes that number.
TEST(ProjectContentsTest, AnOldTextIsNotPickedUpByANewNumber) {
    TempWorkdir dir;
    EbookProject p = three_chapters();
    p.chapters_content["4"] = "Teks dari daftar isi lama";
    p.chapters_content["9"] = "Juga lama";
    ASSERT_TRUE(pc::add(p, std::nullopt, q("Baru")).changed);
    EXPECT_FALSE(p.chapters_content.contains("4"));
    EXPECT_EQ(p.chapters_content["9"], "Juga lama");
    EXPECT_EQ(p.chapters_content["10"], "Teks dari daftar isi lama");
}

TEST(ProjectContentsTest, AFailedSaveIsReportedAndTheChangeStaysInMemory) {
    TempWorkdir dir;
    QFile blocker(QStringLiteral("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EbookProject p = three_chapters();
    p.project_path = QStringLiteral("blocked/ebook");
    const pc::Result r = pc::rename(p, 0, q("Judul baru"));
    EXPECT_TRUE(r.changed);
    EXPECT_FALSE(r.save_error.isEmpty());
    EXPECT_EQ(p.table_of_contents[0]["chapter_title"], "Judul baru");
    // Without a working folder the book lives in memory by design: nothing to report.
    p.project_path.reset();
    EXPECT_TRUE(pc::rename(p, 0, q("Lagi")).save_error.isEmpty());
}

class ContentsThenStepFourTest : public EngineTest {};

// Step 4 after the table was shaped writes the chapters without text, with the titles and numbers
// as they now stand.
TEST_F(ContentsThenStepFourTest, StepFourWritesTheShapedTable) {
    start(Json::object(), true);
    auto project = generator->create_new_project(q("Ide buku yang dibentuk"));
    project->table_of_contents = step4_book::table_of(3);
    project->chapters_content = Json::parse(R"({"2": "Bab dua sudah ditulis."})");
    ASSERT_TRUE(pc::rename(*project, 0, q("Pembuka baru")).changed);
    ASSERT_TRUE(pc::move(*project, 1, -1).changed);  // the written chapter first
    ASSERT_TRUE(pc::add(*project, 0, q("Sisipan")).changed);
    ASSERT_TRUE(pc::remove(*project, 3).changed);  // "Judul bab 3"
    fake.set_answerer([](const FakeService::Request& r) {
        return step4_book::chapter_answer(step4_book::chapter_of(r));
    });
    EXPECT_TRUE(generator->step4_generate_content());
    std::vector<std::string> asked;
    for (const auto& request : fake.step_requests())
        asked.push_back(request.json["messages"].back()["content"].get<std::string>());
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find("BAB 2: Sisipan"), std::string::npos) << asked[0];
    EXPECT_NE(asked[1].find("BAB 3: Pembuka baru"), std::string::npos) << asked[1];
    EXPECT_EQ(project->chapters_content["1"], "Bab dua sudah ditulis.");
    EXPECT_EQ(project->chapters_content["2"], step4_book::chapter_text(2).toStdString());
    EXPECT_EQ(project->chapters_content["3"], step4_book::chapter_text(3).toStdString());
}

}  // namespace
