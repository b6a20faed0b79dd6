// The texts changes replaced: kept with their time and cause, bounded, restored byte for byte,
// written to the working file and the library file only when there are some.
#include "modules/generation/chapter_versions.h"

#include <gtest/gtest.h>

#include <QFile>

#include "modules/generation/book_usage.h"
#include "modules/workspace/project_manager.h"
#include "support/engine_fixture.h"
#include "support/step4_book.h"
#include "support/temp_workdir.h"

namespace {

namespace cv = chapter_versions;
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

std::vector<std::string> texts(const EbookProject& p, const char* key) {
    std::vector<std::string> out;
    for (const auto& v : cv::versions(p, q(key))) out.push_back(v.text.toStdString());
    return out;
}

TEST(ChapterVersionsTest, AReplacedTextIsKeptNewestFirstAndBounded) {
    TempWorkdir dir;
    EbookProject p(QStringLiteral("output/ebook_20250101_093000"));
    p.chapters_content["1"] = "Asli";
    cv::replace_text(p, 1, q("Diedit"), cv::cause::edit);
    p.set_chapter_cut(q("1"), true);
    cv::replace_text(p, 1, q("Enhanced"), cv::cause::enhance, false);
    // The same text again, or a chapter without text, keeps nothing.
    cv::replace_text(p, 1, q("Enhanced"), cv::cause::improve);
    cv::replace_text(p, 2, q("Bab dua pertama"), cv::cause::regenerate);

    const auto versions = cv::versions(p, q("1"));
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].text, q("Diedit"));
    EXPECT_EQ(versions[0].cause, q("enhance"));
    EXPECT_TRUE(versions[0].cut);
    EXPECT_EQ(versions[1].text, q("Asli"));
    EXPECT_EQ(versions[1].cause, q("edit"));
    EXPECT_FALSE(versions[1].cut);
    EXPECT_FALSE(versions[0].saved_at.isEmpty());
    EXPECT_TRUE(cv::versions(p, q("2")).empty());
    EXPECT_EQ(p.chapters_content["1"], "Enhanced");
    EXPECT_FALSE(p.is_chapter_cut(q("1")));

    for (int i = 0; i < 12; ++i) cv::replace_text(p, 1, QString::number(i), cv::cause::edit);
    const auto bounded = texts(p, "1");
    ASSERT_EQ(bounded.size(), size_t(cv::kMostVersions));
    EXPECT_EQ(bounded.front(), "10");
    EXPECT_EQ(bounded.back(), "1");
}

TEST(ChapterVersionsTest, RestoreBringsTheTextBackByteForByteAndKeepsTheCurrentOne) {
    TempWorkdir dir;
    EbookProject p(QStringLiteral("output/ebook_20250101_093000"));
    const QString edited = q("Baris tulisan tangan.\r\n\tDengan spasi  akhir  \n\n✍️ ");
    p.chapters_content["3"] = "Awal";
    p.set_chapter_cut(q("3"), true);
    cv::replace_text(p, 3, edited, cv::cause::edit, false);
    cv::replace_text(p, 3, q("Hasil enhance"), cv::cause::enhance);

    ASSERT_TRUE(cv::restore(p, 3, 0));
    EXPECT_EQ(json_io::qstr(p.chapters_content["3"].get<std::string>()), edited);
    EXPECT_EQ(texts(p, "3"), (std::vector<std::string>{"Hasil enhance", "Awal"}));
    EXPECT_EQ(cv::versions(p, q("3"))[0].cause, q("restore"));
    // An older one brings its cut mark back with it.
    ASSERT_TRUE(cv::restore(p, 3, 1));
    EXPECT_EQ(p.chapters_content["3"], "Awal");
    EXPECT_TRUE(p.is_chapter_cut(q("3")));
    EXPECT_FALSE(cv::restore(p, 3, 5));
    EXPECT_FALSE(cv::restore(p, 4, 0));
}

TEST(ChapterVersionsTest, TheFilesCarryThemOnlyWhenThereAreSome) {
    TempWorkdir dir;
    ProjectManager library;
    EbookProject p(QStringLiteral("output/ebook_20250101_093000"));
    p.metadata["title"] = "Buku Versi";
    p.chapters_content["1"] = "Asli";
    ASSERT_TRUE(p.save_project());
    EXPECT_FALSE(p.to_document().contains("chapter_versions"));
    cv::replace_text(p, 1, q("Baru"), cv::cause::edit);
    ASSERT_TRUE(p.save_project());
    const auto saved = library.save_project(p);
    ASSERT_TRUE(saved.success);
    for (const QString& path : {*p.project_path + q("/project.json"), *saved.path}) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const Json doc = Json::parse(file.readAll().toStdString());
        ASSERT_TRUE(doc.contains("chapter_versions"));
        EbookProject back;
        back.set_from_document(doc);
        EXPECT_EQ(texts(back, "1"), std::vector<std::string>{"Asli"});
    }
}

// A hand-edited member that reads badly counts as no version and is written back as it was.
TEST(ChapterVersionsTest, BadValuesReadAsNoneAndAreKept) {
    const Json bad[] = {Json("teks"), Json::parse(R"({"1": "bukan daftar"})"),
                        Json::parse(R"({"1": [3, {"cause": "edit"}, {"text": 7}]})")};
    for (const Json& member : bad) {
        SCOPED_TRACE(member.dump());
        EbookProject p;
        p.set_from_document(
            Json{{"chapters_content", {{"1", "Kini"}}}, {"chapter_versions", member}});
        EXPECT_TRUE(cv::versions(p, q("1")).empty());
        EXPECT_FALSE(cv::restore(p, 1, 0));
        EXPECT_EQ(p.to_document()["chapter_versions"], member);
    }
    // Readable versions beside unreadable ones are listed; the unreadable ones stay.
    EbookProject p;
    p.set_from_document(Json::parse(
        R"({"chapters_content": {"1": "Kini"}, "chapter_versions": {"1": [3, {"text": "Dulu"}]}})"));
    EXPECT_EQ(texts(p, "1"), std::vector<std::string>{"Dulu"});
    cv::replace_text(p, 1, q("Nanti"), cv::cause::edit);
    EXPECT_EQ(p.chapter_versions["1"][0], 3);
}

class RegenerationTest : public EngineTest {};

// Regenerate writes the chapter as it was written (its options), keeps the old text as a version
// and counts what it spent.
TEST_F(RegenerationTest, TheOldTextBecomesAVersion) {
    start(Json::object(), true);
    auto project = generator->create_new_project(q("Ide buku regenerasi"));
    project->table_of_contents = step4_book::table_of(2);
    project->chapters_content["2"] = "Teks lama bab dua.";
    project->set_chapter_options(q("2"), {true, false});
    fake.push(FakeService::Answer::with(200, FakeService::completion_body(q("Teks baru."), 30)));

    const auto result = generator->regenerate_chapter(*project, 2);
    EXPECT_EQ(result.outcome, EbookGenerator::Regeneration::Outcome::Written);
    EXPECT_TRUE(result.save_error.isEmpty());
    EXPECT_EQ(project->chapters_content["2"], "Teks baru.");
    EXPECT_EQ(texts(*project, "2"), std::vector<std::string>{"Teks lama bab dua."});
    EXPECT_EQ(cv::versions(*project, q("2"))[0].cause, q("regenerate"));
    ASSERT_EQ(fake.request_count(), 1u);
    const std::string prompt =
        fake.requests()[0].json["messages"].back()["content"].get<std::string>();
    EXPECT_NE(prompt.find("- Tambahkan tabel atau data jika relevan"), std::string::npos) << prompt;
    const book_usage::TokenCount spent =
        book_usage::of_step(*project, book_usage::step::regenerate);
    EXPECT_EQ(spent.prompt_tokens + spent.completion_tokens, 30);
    EXPECT_EQ(book_usage::of_chapter(*project, q("2")).requests, 1);

    // A failed request changes no text and keeps no version.
    fake.reply_server_error();
    fake.reply_server_error();
    fake.reply_server_error();
    EXPECT_EQ(generator->regenerate_chapter(*project, 2).outcome,
              EbookGenerator::Regeneration::Outcome::Failed);
    EXPECT_EQ(project->chapters_content["2"], "Teks baru.");
    EXPECT_EQ(cv::versions(*project, q("2")).size(), 1u);
    EXPECT_EQ(generator->regenerate_chapter(*project, 7).outcome,
              EbookGenerator::Regeneration::Outcome::NotFound);
}

}  // namespace
