// The project record and its working file project.json.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include "modules/generation/ebook_generator.h"
#include "modules/workspace/project_manager.h"
#include "platform/logging.h"
#include "support/log_capture.h"
#include "support/temp_workdir.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using LogCapture = LogFileCapture<QString>;

// Json strings are UTF-8 std::string while Qt hands out UTF-16, so text crosses between the two
// here; gtest can also print the result readably.
std::string s(const QString& q) { return q.toStdString(); }
// The key must exist, because operator[] on a const Json cannot insert a missing one. get throws
// if the value is not a string, which fails the calling test.
std::string stamp_of(const Json& metadata, const char* key) {
    return metadata[key].get<std::string>();
}

// Creates the parent folders, then replaces whatever the file held. The destructor of f flushes
// and closes it, so the bytes are on disk when the helper returns. A failed ASSERT leaves only
// this helper; the calling test runs on.
void write_bytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Pins the file byte for byte: member order, four-space indent, default values and the missing
// final newline all count. A new default member in the record must be added to the expected text
// too.
TEST(EbookProjectTest, NewProjectWritesTheDocumentForm) {
    TempWorkdir dir;
    LogCapture log;
    EbookProject project(QStringLiteral("output/ebook_20250101_093000"));
    ASSERT_TRUE(project.save_project());

    // Read the stamps after the save, since saving renews updated_at in memory as well as in the
    // file.
    const std::string created = stamp_of(project.metadata, "created_at");
    const std::string updated = stamp_of(project.metadata, "updated_at");
    // The fraction is either absent or exactly six digits: 2025-01-01T09:30:00 and
    // 2025-01-01T09:30:00.000123 match, while .123 or a zone suffix does not.
    const QRegularExpression iso(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?$)"));
    EXPECT_TRUE(iso.match(QString::fromStdString(created)).hasMatch()) << created;
    EXPECT_TRUE(iso.match(QString::fromStdString(updated)).hasMatch()) << updated;
    // Comparing as text works because the fields have fixed width and run from year to second. A
    // stamp without a fraction is a prefix of one in the same second that has it, so it still
    // sorts first.
    EXPECT_LE(created, updated);

    // The raw string is closed and reopened around the two stamps, which cannot be known
    // beforehand. Spaces and line breaks inside the parentheses are part of the expected file; the
    // indentation before a reopened R"( is not.
    const std::string expected = R"({
    "metadata": {
        "title": "",
        "idea": "",
        "niche": "",
        "sub_niches": [],
        "target_audience": "",
        "seo_keywords": [],
        "writing_style": "professional",
        "num_chapters": 10,
        "created_at": ")" + created +
                                 R"(",
        "updated_at": ")" + updated +
                                 R"("
    },
    "table_of_contents": [],
    "chapters_content": {},
    "generation_status": {
        "titles_generated": false,
        "niche_analyzed": false,
        "toc_generated": false,
        "content_generated": false,
        "current_chapter": 0,
        "total_chapters": 0
    }
})";
    EXPECT_EQ(read_all(QStringLiteral("output/ebook_20250101_093000/project.json")).toStdString(),
              expected);
    // Exactly one line is logged, and it names the folder as it was given, relative, without
    // project.json.
    EXPECT_THAT(log.lines, ElementsAre("INFO - Project saved: output/ebook_20250101_093000"));
}

TEST(EbookProjectTest, NonAsciiTextIsWrittenAsUtf8AndChaptersKeyedByNumber) {
    TempWorkdir dir;
    EbookProject project(QStringLiteral("output/p"));
    project.metadata["idea"] = s(QStringLiteral("Résumé 📚 \"kutip\" a/b\tc"));
    project.chapters_content["12"] = s(QStringLiteral("Bab dua belas ✍️"));
    ASSERT_TRUE(project.save_project());

    const QByteArray bytes = read_all(QStringLiteral("output/p/project.json"));
    // Only what JSON requires is escaped: the quotes and the tab. The slash stays bare, and the
    // accents and the emoji stand as raw UTF-8.
    EXPECT_THAT(bytes.toStdString(),
                HasSubstr(s(QStringLiteral("\"idea\": \"Résumé 📚 \\\"kutip\\\" a/b\\tc\""))));
    // The chapter number is a string key, and its line is indented eight spaces because it sits
    // two levels deep.
    EXPECT_THAT(bytes.toStdString(),
                HasSubstr(s(QStringLiteral("\"chapters_content\": {\n        \"12\": \"Bab dua "
                                           "belas ✍️\"\n    }"))));
    EXPECT_FALSE(bytes.contains("\\u"));
    EXPECT_FALSE(bytes.endsWith('\n'));
}

TEST(EbookProjectTest, ProjectName) {
    struct Case {
        std::optional<QString> path;
        std::optional<QString> title;  // nullopt: no title key at all
        QString expected;
    };
    // A working folder wins over the title and gives its last path part. Otherwise punctuation is
    // dropped, the ends are trimmed and each inner space becomes one underscore, so "  Ide  Baru "
    // gives Ide__Baru. A title with nothing left after that gives untitled, whereas an empty or
    // absent one gives untitled_project.
    const Case cases[] = {
        {QStringLiteral("output/ebook_20250101_093000"), QStringLiteral("Judul"),
         QStringLiteral("ebook_20250101_093000")},
        {std::nullopt, QStringLiteral("Cara Sukses: Bisnis Online!"),
         QStringLiteral("Cara_Sukses_Bisnis_Online")},
        {std::nullopt, QStringLiteral("  Ide  Baru "), QStringLiteral("Ide__Baru")},
        {std::nullopt, QStringLiteral("?!: ..."), QStringLiteral("untitled")},
        {std::nullopt, QStringLiteral(""), QStringLiteral("untitled_project")},
        {std::nullopt, std::nullopt, QStringLiteral("untitled_project")},
    };
    for (const auto& c : cases) {
        EbookProject project(c.path);
        // A new project already holds an empty title, so the absent case has to erase the key
        // rather than leave it alone.
        if (c.title)
            project.metadata["title"] = s(*c.title);
        else
            project.metadata.erase("title");
        EXPECT_EQ(project.project_name(), c.expected) << s(c.title.value_or("<none>"));
    }
    // An empty path is no working folder.
    EXPECT_FALSE(EbookProject(QString()).project_path.has_value());
}

TEST(EbookProjectTest, SaveWithoutWorkingFolderWritesNothing) {
    TempWorkdir dir;
    LogCapture log;
    EbookProject project;
    EXPECT_FALSE(project.save_project());
    EXPECT_FALSE(project.load_project());
    // Two calls failed but only one line is expected, so one of them reports its failure through
    // the return value alone.
    EXPECT_THAT(log.lines, ElementsAre("ERROR - Project path tidak ada"));
    // The walk covers the whole temporary directory, so a file written to an unexpected place
    // would show up too. The log is the one file allowed.
    QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) files << QDir(dir.path()).relativeFilePath(it.next());
    EXPECT_EQ(files, QStringList{QStringLiteral("logs/app.log")});
}

TEST(EbookProjectTest, SaveFailuresAreLogged) {
    TempWorkdir dir;
    LogCapture log;
    // The folder cannot be made: nothing changes.
    write_bytes(QStringLiteral("blocked"), "a file where the folder should be");
    // "blocked" is a plain file, so no folder can be created beneath it and the save stops before
    // it reaches the stamp.
    EbookProject blocked(QStringLiteral("blocked/ebook_x"));
    // A value no real stamp can equal, which makes it visible whether the save touched the field.
    blocked.metadata["updated_at"] = "old";
    EXPECT_FALSE(blocked.save_project());
    EXPECT_EQ(blocked.metadata["updated_at"], "old");
    // The file cannot be written: the new stamp stays.
    QDir().mkpath(QStringLiteral("output/p/project.json"));
    // A folder now sits at the path of project.json itself. The project folder therefore exists
    // and the first step passes, but the file cannot be opened for writing.
    EbookProject unwritable(QStringLiteral("output/p"));
    unwritable.metadata["updated_at"] = "old";
    EXPECT_FALSE(unwritable.save_project());
    // The stamp is renewed between making the folder and writing the file, and a failed write does
    // not roll it back.
    EXPECT_NE(unwritable.metadata["updated_at"], "old");
    // An ASSERT, because the lines below index the list and would read past its end if a message
    // were missing.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "ERROR - Error saving project: Cannot create folder blocked/ebook_x");
    // Only the prefix is compared; the reason after it is not pinned.
    EXPECT_THAT(s(log.lines[1]), StartsWith("ERROR - Error saving project: "));
}

TEST(EbookProjectTest, LoadReplacesSectionsAsTheFileHoldsThem) {
    TempWorkdir dir;
    LogCapture log;
    write_bytes(QStringLiteral("output/p/project.json"),
                R"({"metadata": {"title": "Only meta"}, "saved_at": "x"})");
    EbookProject project(QStringLiteral("output/p"));
    ASSERT_TRUE(project.load_project());
    // The whole section is compared, so defaults of a new project such as writing_style must not
    // be merged into what the file holds.
    EXPECT_EQ(project.metadata, Json::parse(R"({"title": "Only meta"})"));
    // Sections the file lacks become empty values of their own kind instead of keeping their
    // defaults: generation_status ends as {} and not as a set of false flags.
    EXPECT_EQ(project.table_of_contents, Json::array());
    EXPECT_EQ(project.chapters_content, Json::object());
    EXPECT_EQ(project.generation_status, Json::object());
    EXPECT_THAT(log.lines, ElementsAre("INFO - Project loaded: output/p"));

    // A save and a load give back the same document.
    project.table_of_contents = Json::parse(R"([{"chapter_number": 1, "chapter_title": "Ä"}])");
    project.chapters_content["1"] = "teks";
    ASSERT_TRUE(project.save_project());
    EbookProject again(QStringLiteral("output/p"));
    ASSERT_TRUE(again.load_project());
    // No allowance for the stamp is needed: the save put the same updated_at into this project's
    // memory as into the file.
    EXPECT_EQ(again.to_document(), project.to_document());
}

TEST(EbookProjectTest, FailedLoadsLeaveTheProjectAsItWas) {
    struct Case {
        const char* name;
        std::optional<QByteArray> bytes;  // nullopt: no file
        std::string log_prefix;
    };
    // Each case fails at a different point: no file, JSON that breaks off, valid JSON whose top
    // level is not an object, and a title holding the bytes FF FE, which cannot occur in UTF-8.
    const Case cases[] = {
        {"missing", std::nullopt, "ERROR - Project file tidak ada: output/p/project.json"},
        {"not json", QByteArray("{\"metadata\": "), "ERROR - Error loading project: "},
        {"array", QByteArray("[1, 2]"), "ERROR - Error loading project: "},
        {"bad utf-8", QByteArray("{\"metadata\": {\"title\": \"\xff\xfe\"}}"),
         "ERROR - Error loading project: "},
    };
    for (const auto& c : cases) {
        // A fresh directory and log for each case keep the count of one log line true and stop one
        // case's file from reaching the next.
        TempWorkdir dir;
        LogCapture log;
        // The folder exists even in the "missing" case, so what fails there is the absent file and
        // not an absent folder.
        QDir().mkpath(QStringLiteral("output/p"));
        if (c.bytes) write_bytes(QStringLiteral("output/p/project.json"), *c.bytes);
        EbookProject project(QStringLiteral("output/p"));
        project.metadata["title"] = "kept";
        // Taken after the title is changed, so a load that reset the project to its defaults
        // before failing would be caught.
        const Json before = project.to_document();
        EXPECT_FALSE(project.load_project()) << c.name;
        EXPECT_EQ(project.to_document(), before) << c.name;
        ASSERT_EQ(log.lines.size(), 1u) << c.name;
        EXPECT_THAT(s(log.lines[0]), StartsWith(c.log_prefix)) << c.name;
    }
}

// A chapter cut at the token limit keeps its mark through the working file and the library; a book
// without marks writes no trace of them, and a hand-edited mark of the wrong kind means "not cut".
TEST(EbookProjectTest, TheCutMarkTravelsWithTheBookAndOnlyWhereThereIsOne) {
    TempWorkdir dir;
    EbookProject project(QStringLiteral("output/p"));
    // Number 2 stands twice in the table on purpose: the count below must be 1, since a mark
    // belongs to a chapter number and not to a table row.
    project.table_of_contents = Json::parse(R"([{"chapter_number": 1, "chapter_title": "A"},
                        {"chapter_number": 2, "chapter_title": "B"},
                        {"chapter_number": 2, "chapter_title": "B again"}])");
    project.chapters_content = Json::parse(R"({"1": "Whole.", "2": "Stopped in the mid"})");
    ASSERT_TRUE(project.save_project());
    // Kept as the baseline for the comparison after the mark is cleared.
    const QByteArray unmarked = read_all(QStringLiteral("output/p/project.json"));
    EXPECT_FALSE(unmarked.contains("chapter_notes"));

    project.set_chapter_cut(QStringLiteral("2"), true);
    EXPECT_EQ(project.cut_chapter_count(), 1);
    ASSERT_TRUE(project.save_project());
    const Json file = Json::parse(read_all(QStringLiteral("output/p/project.json")).toStdString());
    EXPECT_EQ(file["chapter_notes"], Json::parse(R"({"2": {"cut": true}})"));

    EbookProject reloaded(QStringLiteral("output/p"));
    ASSERT_TRUE(reloaded.load_project());
    EXPECT_TRUE(reloaded.is_chapter_cut(QStringLiteral("2")));
    EXPECT_FALSE(reloaded.is_chapter_cut(QStringLiteral("1")));

    ProjectManager library;
    const auto saved = library.save_project(reloaded, QStringLiteral("Marked"));
    // saved.path is dereferenced next, so a failed save has to end the test here.
    ASSERT_TRUE(saved.success) << s(saved.message);
    const auto loaded = library.load_project(*saved.path);
    ASSERT_TRUE(loaded.data);
    // Has no working folder; everything it knows comes from the library's document, so a mark
    // dropped on that way would be lost here.
    EbookProject from_library;
    from_library.set_from_document(*loaded.data);
    EXPECT_TRUE(from_library.is_chapter_cut(QStringLiteral("2")));

    // Cleared, the book is written exactly as one never marked (the save stamp aside).
    project.set_chapter_cut(QStringLiteral("2"), false);
    // Clearing removes the chapter's whole entry. A leftover {"2": {}} would make the notes
    // non-empty and leave a trace in the file.
    EXPECT_EQ(project.chapter_notes, Json::object());
    project.metadata["updated_at"] = "t";
    ASSERT_TRUE(project.save_project());
    QByteArray cleared = read_all(QStringLiteral("output/p/project.json"));
    QByteArray before = unmarked;
    // Matches the whole member, name and value, and is cut from both texts, so that only
    // differences other than the save time remain.
    const QRegularExpression stamp(QStringLiteral(R"("updated_at": "[^"]*")"));
    EXPECT_EQ(QString::fromUtf8(cleared).replace(stamp, QString()),
              QString::fromUtf8(before).replace(stamp, QString()));

    // Hand-edited values: only a JSON true marks a chapter; the others are kept as they are
    // until a mark has to be written.
    const char* const not_cut[] = {R"("yes")",
                                   R"([])",
                                   R"({"2": "cut"})",
                                   R"({"2": {"cut": 1}})",
                                   R"({"2": {"cut": "true"}})",
                                   R"({"2": {"cut": null}})"};
    // The values go wrong at three depths: the notes are not an object, the chapter's entry is not
    // an object, or cut is not a boolean. For instance {"cut": 1} must not be taken as true.
    for (const char* notes : not_cut) {
        SCOPED_TRACE(notes);
        EbookProject edited;
        Json document = project.to_document();
        document["chapter_notes"] = Json::parse(notes);
        edited.set_from_document(document);
        EXPECT_FALSE(edited.is_chapter_cut(QStringLiteral("2")));
        EXPECT_EQ(edited.cut_chapter_count(), 0);
        // Reading must not tidy the value: opening and saving a book leaves the hand-edited notes
        // alone.
        EXPECT_EQ(edited.to_document()["chapter_notes"], Json::parse(notes));
        // Clearing comes first to show that it copes with the malformed value. Setting then has to
        // replace whatever is in the way: the string "yes" must give way to an object before it
        // can hold key 2.
        edited.set_chapter_cut(QStringLiteral("2"), false);
        edited.set_chapter_cut(QStringLiteral("2"), true);
        EXPECT_TRUE(edited.is_chapter_cut(QStringLiteral("2")));
    }
}

// The book's own data: members of ours, written only when set, through the working file and the
// library alike; a file without them reads as before, a hand-edited value of another type reads as
// absent and is kept until the user sets one.
TEST(EbookProjectTest, TheBooksOwnDataTravelsWithTheBookAndOnlyWhenSet) {
    TempWorkdir dir;
    EbookProject project(QStringLiteral("output/p"));
    ASSERT_TRUE(project.save_project());
    // Baseline for the comparison after all five members have been emptied again.
    const QByteArray bare = read_all(QStringLiteral("output/p/project.json"));
    for (const char* member : {"author", "subtitle", "language", "introduction", "conclusion"})
        EXPECT_FALSE(bare.contains(member)) << member;

    // The surrounding spaces are expected to be gone from the file: "Rina Kusuma".
    project.set_author(QStringLiteral("  Rina Kusuma "));
    project.set_subtitle(QStringLiteral("Langkah demi langkah"));
    project.set_language(QStringLiteral("en-GB"));
    project.set_introduction(QStringLiteral("# Pendahuluan\n\nMengapa buku ini ada."));
    project.set_conclusion(QStringLiteral("Akhir kata."));
    ASSERT_TRUE(project.save_project());
    const Json file = Json::parse(read_all(QStringLiteral("output/p/project.json")).toStdString());
    // Author, subtitle and language live inside metadata, while introduction and conclusion are
    // members of the document's top level.
    EXPECT_EQ(file["metadata"]["author"], "Rina Kusuma");
    EXPECT_EQ(file["metadata"]["subtitle"], "Langkah demi langkah");
    EXPECT_EQ(file["metadata"]["language"], "en-GB");
    EXPECT_EQ(file["introduction"], "# Pendahuluan\n\nMengapa buku ini ada.");
    EXPECT_EQ(file["conclusion"], "Akhir kata.");

    ProjectManager library;
    const auto saved = library.save_project(project, QStringLiteral("Milik"));
    ASSERT_TRUE(saved.success) << s(saved.message);
    const auto loaded = library.load_project(*saved.path);
    ASSERT_TRUE(loaded.data);
    EbookProject from_library;
    from_library.set_from_document(*loaded.data);
    EXPECT_EQ(from_library.author(), QStringLiteral("Rina Kusuma"));
    EXPECT_EQ(from_library.subtitle(), QStringLiteral("Langkah demi langkah"));
    EXPECT_EQ(from_library.language(), QStringLiteral("en-GB"));
    EXPECT_EQ(from_library.introduction_text(), project.introduction_text());
    EXPECT_EQ(from_library.conclusion_text(), QStringLiteral("Akhir kata."));

    // Emptied, each is gone and the book is written as one that never had them.
    project.set_author(QString());
    // Text of spaces or line breaks alone counts as empty, just like QString(), and removes the
    // member rather than storing a blank.
    project.set_subtitle(QStringLiteral("   "));
    project.set_language(QString());
    project.set_introduction(QStringLiteral("\n \n"));
    project.set_conclusion(QString());
    project.metadata["updated_at"] = "t";
    ASSERT_TRUE(project.save_project());
    const QRegularExpression stamp(QStringLiteral(R"("updated_at": "[^"]*")"));
    // Compared as text, not as parsed JSON, so a leftover member, even an empty one, or a changed
    // order would show.
    EXPECT_EQ(
        QString::fromUtf8(read_all(QStringLiteral("output/p/project.json"))).replace(stamp, {}),
        QString::fromUtf8(bare).replace(stamp, {}));

    // Hand-edited values of another kind (and a language that is no tag) read as absent and are
    // written back as they were.
    Json document = project.to_document();
    document["metadata"]["author"] = 7;
    document["metadata"]["subtitle"] = Json::array();
    // Of the right type but not a language tag, so the getter has to check the form as well as the
    // kind.
    document["metadata"]["language"] = "\"><x";
    document["introduction"] = Json::object();
    document["conclusion"] = false;
    EbookProject edited;
    edited.set_from_document(document);
    EXPECT_EQ(edited.author(), QString());
    EXPECT_EQ(edited.subtitle(), QString());
    EXPECT_EQ(edited.language(), QString());
    EXPECT_EQ(edited.introduction_text(), QString());
    EXPECT_EQ(edited.conclusion_text(), QString());
    // The getters hide the odd values while the record still carries them unchanged; comparing
    // whole documents also catches an added or dropped member.
    EXPECT_EQ(edited.to_document(), document);
    edited.set_introduction(QStringLiteral("Baru."));
    // Setting a text replaces the stored object outright.
    EXPECT_EQ(edited.to_document()["introduction"], "Baru.");
}

}  // namespace
