// The saved-project library in projects/.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <csignal>
#include <map>

#include "modules/generation/ebook_generator.h"
#include "modules/workspace/project_manager.h"
#include "platform/logging.h"
#include "support/temp_workdir.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Gives the UTF-8 bytes of a QString as std::string, the form that gmock's string matchers and the
// listing tuples compare.
std::string s(const QString& q) { return q.toStdString(); }

// Writes exactly these bytes, replacing any earlier content, and makes the parent folders first,
// so a name like sub/x.json works. The file is closed on return, so code under test sees it whole.
// A failed ASSERT in here only leaves this helper; the calling test runs on with the failure
// recorded.
void write_bytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A project made without a working folder, so its own name has to come from the title. Tests that
// need the folder's name instead build EbookProject with an output/ path.
EbookProject titled(const QString& title) {
    EbookProject p;
    p.metadata["title"] = s(title);
    return p;
}

// Lowers this process's file-size limit while it lives: a write past it fails as on a full disk,
// for root too.
class FileSizeLimit {
  public:
    // SIGXFSZ ends the process by default when a write passes the limit. Ignoring it first, before
    // the limit drops, turns such a write into an ordinary error the code under test can report.
    explicit FileSizeLimit(rlim_t bytes) : previous_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit lowered = previous_;
        // Only the soft limit is lowered. The hard limit stays, because an unprivileged process
        // could not raise it again in the destructor.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        // The limit goes back up before the old signal handler returns; the other way round, a
        // write between the two steps could kill the test run.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_handler_);
    }

  private:
    void (*previous_handler_)(int);
    rlimit previous_{};
};

// Flattens the listing to path, title and saved_at, so that one vector comparison checks both the
// content and the order of the entries.
std::vector<std::tuple<std::string, std::string, std::string>> listing(const ProjectManager& pm) {
    std::vector<std::tuple<std::string, std::string, std::string>> out;
    for (const auto& e : pm.get_all_projects())
        out.emplace_back(s(e.path), s(e.title), s(e.saved_at));
    return out;
}

TEST(ProjectLibraryTest, ConstructorCreatesTheFolderOrFailsClearly) {
    {
        // This block ends the first working folder before the second begins, leaving the name
        // projects free for the plain file written below.
        TempWorkdir dir;
        ProjectManager pm;
        EXPECT_TRUE(QFileInfo(QStringLiteral("projects")).isDir());
        ProjectManager again;  // an existing folder is fine
    }
    TempWorkdir dir;
    write_bytes(QStringLiteral("projects"), "in the way");
    try {
        ProjectManager pm;
        // FAIL returns from the test at once, so a constructor that accepts the blocked path
        // cannot pass. The catch takes std::runtime_error only; any other exception type also
        // fails the test.
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("projects"));
    }
}

TEST(ProjectLibraryTest, SavedFileForm) {
    TempWorkdir dir;
    ProjectManager pm;
    EbookProject project;
    project.metadata = Json::parse(R"({"title": "Résumé Ω", "sub_niches": []})");
    project.table_of_contents = Json::parse(R"([{"chapter_number": 1, "chapter_title": "Awal"}])");
    project.chapters_content["1"] = s(QStringLiteral("Teks 📚"));
    // An explicit empty object, so the expected text can hold "generation_status": {} whatever a
    // new project starts with.
    project.generation_status = Json::object();
    // Snapshot for the check after saving: saved_at and version belong to the written file and
    // must not leak into the project, which is passed on unchanged.
    const Json before = project.to_document();

    const auto result = pm.save_project(project);
    ASSERT_TRUE(result.success) << s(result.message);
    EXPECT_EQ(result.message, QStringLiteral("Proyek berhasil disimpan"));
    EXPECT_EQ(result.path, QStringLiteral("projects/Résumé_Ω.json"));
    EXPECT_EQ(project.to_document(), before);  // saving changes nothing, updated_at included

    const QByteArray bytes = read_all(QStringLiteral("projects/Résumé_Ω.json"));
    // The save time cannot be known beforehand, so it is read out of the file and put into the
    // expected text. Everything around it is still compared byte for byte.
    const auto m = QRegularExpression(QStringLiteral(R"re("saved_at": "([^"]+)")re"))
                       .match(QString::fromUtf8(bytes));
    ASSERT_TRUE(m.hasMatch());
    // The exact form on disk: two-space indent, members in insertion order rather than sorted
    // (title before sub_niches), non-ASCII text as raw UTF-8 instead of escapes, empty containers
    // on one line, saved_at and version last, and no newline at the end.
    const std::string expected = s(QStringLiteral(R"({
  "metadata": {
    "title": "Résumé Ω",
    "sub_niches": []
  },
  "table_of_contents": [
    {
      "chapter_number": 1,
      "chapter_title": "Awal"
    }
  ],
  "chapters_content": {
    "1": "Teks 📚"
  },
  "generation_status": {},
  "saved_at": ")")) + s(m.captured(1)) +
                                 "\",\n  \"version\": \"1.0\"\n}";
    EXPECT_EQ(bytes.toStdString(), expected);
}

TEST(ProjectLibraryTest, FileNamesFromTheSafeName) {
    TempWorkdir dir;
    ProjectManager pm;
    struct Case {
        std::optional<QString> custom;
        EbookProject project;
        QString path;
    };
    // The rules behind the paths: outer spaces are trimmed, punctuation is dropped, and each inner
    // space becomes its own underscore, so "  A  B " gives A__B. A custom name of punctuation
    // alone leaves an empty stem and is still used. "Catatan backup" would end in _backup, the
    // ending the listing skips, so it gets _1 appended.
    const Case cases[] = {
        {QStringLiteral("Buku: Panduan Sukses 2025!"), titled(QStringLiteral("x")),
         QStringLiteral("projects/Buku_Panduan_Sukses_2025.json")},
        {QStringLiteral("  A  B "), titled(QStringLiteral("x")),
         QStringLiteral("projects/A__B.json")},
        {QStringLiteral("?!"), titled(QStringLiteral("x")), QStringLiteral("projects/.json")},
        {QStringLiteral("Catatan backup"), titled(QStringLiteral("x")),
         QStringLiteral("projects/Catatan_backup_1.json")},
        // No custom name (or an empty one): the project's own name.
        {std::nullopt, EbookProject(QStringLiteral("output/ebook_20250101_093000")),
         QStringLiteral("projects/ebook_20250101_093000.json")},
        {QString(), titled(QStringLiteral("Judul: Saya")),
         QStringLiteral("projects/Judul_Saya.json")},
        {std::nullopt, titled(QStringLiteral("")),
         QStringLiteral("projects/untitled_project.json")},
    };
    // All cases save into the same folder, and their paths differ, so no save replaces another and
    // the listing below can be compared with the full set.
    for (const auto& c : cases) {
        const auto r = pm.save_project(c.project, c.custom);
        EXPECT_TRUE(r.success) << s(r.message);
        EXPECT_EQ(r.path, c.path);
        EXPECT_TRUE(QFileInfo(c.path).isFile()) << s(c.path);
    }
    // Every saved file is listed, the empty safe name and the mended backup-like name included.
    QStringList listed;
    // Both lists are sorted because the saves follow each other too closely for their time order
    // to be relied on. The file named just .json counts as hidden on Unix, so the listing has to
    // include hidden files.
    for (const auto& e : pm.get_all_projects()) listed << e.path;
    listed.sort();
    QStringList all;
    for (const auto& c : cases) all << c.path;
    all.sort();
    EXPECT_EQ(listed, all);
}

TEST(ProjectLibraryTest, BackupFromDraftsAndDeleteWithIt) {
    TempWorkdir dir;
    ProjectManager pm;
    // Not a valid project, and not even valid JSON because of the two bytes after the newline. The
    // backup can only match if the draft is copied as raw bytes, without parsing.
    const QByteArray draft("{\"any\": \"bytes\"}\n\xc3\xa9");
    write_bytes(QStringLiteral("drafts/Judul_Saya/project.json"), draft);
    const EbookProject project = titled(QStringLiteral("Judul: Saya"));

    // The draft is found by the project's own name, the backup named after the saved file.
    auto r = pm.save_project(project, QStringLiteral("Nama Lain"));
    ASSERT_TRUE(r.success);
    EXPECT_EQ(read_all(QStringLiteral("projects/Nama_Lain_backup.json")), draft);
    // The third argument switches the backup off, even though the draft is there to copy. That
    // Tanpa.json itself was written shows further down, where deleting it succeeds.
    EXPECT_FALSE(pm.save_project(project, QStringLiteral("Tanpa"), false).message.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("projects/Tanpa_backup.json")));

    // Deleting takes the path of the saved file and finds the backup beside it by name:
    // Nama_Lain.json takes Nama_Lain_backup.json with it.
    auto d = pm.delete_project(QStringLiteral("projects/Nama_Lain.json"));
    EXPECT_TRUE(d.success);
    EXPECT_EQ(d.message, QStringLiteral("Proyek berhasil dihapus"));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("projects/Nama_Lain.json")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("projects/Nama_Lain_backup.json")));

    EXPECT_TRUE(pm.delete_project(QStringLiteral("projects/Tanpa.json")).success);  // no backup
    // The same path a second time: a missing backup was no error above, but a missing project file
    // is.
    d = pm.delete_project(QStringLiteral("projects/Tanpa.json"));
    EXPECT_FALSE(d.success);
    EXPECT_EQ(d.message, QStringLiteral("File tidak ditemukan"));
}

TEST(ProjectLibraryTest, SaveFailureIsReported) {
    TempWorkdir dir;
    ProjectManager pm;
    QDir().mkpath(QStringLiteral("projects/Judul.json"));  // a folder where the file should go
    const auto r = pm.save_project(titled(QStringLiteral("Judul")));
    EXPECT_FALSE(r.success);
    // Only the prefix is checked, since what follows it describes the particular failure. The path
    // stays unset, so a caller cannot take a failed save for a written file.
    EXPECT_THAT(s(r.message), StartsWith("Error saving project: "));
    EXPECT_FALSE(r.path.has_value());
}

TEST(ProjectLibraryTest, FailedWritesKeepThePreviousFiles) {
    TempWorkdir dir;
    ProjectManager pm;
    // One name ties the files together: the last part of this folder is also the draft's folder,
    // the stem of the saved file and the stem of its backup.
    EbookProject project(QStringLiteral("output/ebook_20250101_093000"));
    project.chapters_content["1"] = "lama";
    // The draft has to exist before the first library save, or there would be no earlier backup to
    // compare with later.
    write_bytes(QStringLiteral("drafts/ebook_20250101_093000/project.json"), "draft lama");
    ASSERT_TRUE(project.save_project());
    ASSERT_TRUE(pm.save_project(project).success);
    const QStringList files = {QStringLiteral("output/ebook_20250101_093000/project.json"),
                               QStringLiteral("projects/ebook_20250101_093000.json"),
                               QStringLiteral("projects/ebook_20250101_093000_backup.json")};
    std::vector<QByteArray> before;
    for (const QString& f : files) before.push_back(read_all(f));

    // Every write now runs out of room part-way.
    project.chapters_content["1"] = std::string(1 << 20, 'x');
    // The draft grows before the limit is lowered, as this write would fail under it too. At 1 MiB
    // it is sixteen times the 64 KiB allowed below.
    write_bytes(QStringLiteral("drafts/ebook_20250101_093000/project.json"),
                QByteArray(1 << 20, 'y'));
    {
        // The limit covers the whole process, so it lives only in this block; the reads and checks
        // afterwards run with the old limit restored.
        FileSizeLimit full_disk(64 * 1024);
        EXPECT_FALSE(project.save_project());
        const auto r = pm.save_project(project);
        EXPECT_FALSE(r.success);
        EXPECT_THAT(s(r.message), StartsWith("Error saving project: "));
        // The saved-project file fits; the copy of the big draft does not.
        project.chapters_content["1"] = "baru";
        // The saved file and its backup are two separate steps. With the short chapter the first
        // fits and replaces the old file, then copying the 1 MiB draft fails, so the save reports
        // failure although the project file is already new.
        EXPECT_FALSE(pm.save_project(project).success);
    }
    EXPECT_EQ(read_all(files[0]), before[0]);
    EXPECT_NE(read_all(files[1]), before[1]);  // written before the copy failed
    EXPECT_EQ(read_all(files[2]), before[2]);
    EXPECT_EQ(pm.load_project(files[1]).data->at("chapters_content")["1"], "baru");
    // No half-written temporary file is left behind.
    const auto all_files = QDir::Files | QDir::Hidden;
    // Hidden files are asked for explicitly, because QDir leaves them out by default and a
    // leftover temporary file with a leading dot would go unnoticed.
    EXPECT_EQ(QDir(QStringLiteral("output/ebook_20250101_093000")).entryList(all_files),
              QStringList{QStringLiteral("project.json")});
    EXPECT_EQ(QDir(QStringLiteral("projects")).entryList(all_files),
              (QStringList{QStringLiteral("ebook_20250101_093000.json"),
                           QStringLiteral("ebook_20250101_093000_backup.json")}));
}

TEST(ProjectLibraryTest, HugeFilesGiveClearResults) {
    TempWorkdir dir;
    ProjectManager pm;
    constexpr qsizetype kSize = 50 * 1024 * 1024;
    // A real book of 50 MB loads and is listed.
    const QByteArray head(R"({"metadata": {"title": "Besar"}, "table_of_contents": [], )"
                          R"("chapters_content": {"1": ")");
    const QByteArray tail(R"("}, "saved_at": "2025-01-01T00:00:00"})");
    // The filler makes up whatever head and tail leave, so the file is exactly 50 * 1024 * 1024 =
    // 52428800 bytes.
    write_bytes(QStringLiteral("projects/big.json"),
                head + QByteArray(kSize - head.size() - tail.size(), 'a') + tail);
    // 50 MB of nesting, the kind of input that overflows a recursive reader's stack.
    write_bytes(QStringLiteral("projects/deep.json"), QByteArray(kSize, '['));

    auto r = pm.load_project(QStringLiteral("projects/big.json"));
    ASSERT_TRUE(r.success) << s(r.message);
    // get_ref reads the chapter's length in place, without another copy of some 50 MB.
    EXPECT_EQ(r.data->at("chapters_content")["1"].get_ref<const std::string&>().size(),
              static_cast<size_t>(kSize - head.size() - tail.size()));
    r = pm.load_project(QStringLiteral("projects/deep.json"));
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, QStringLiteral("File rusak atau bukan format JSON valid"));

    using T = std::tuple<std::string, std::string, std::string>;
    // The listing meets deep.json as well and has to pass over it without failing, leaving the one
    // real book.
    EXPECT_EQ(listing(pm), (std::vector<T>{{"projects/big.json", "Besar", "2025-01-01T00:00:00"}}));
}

TEST(ProjectLibraryTest, LoadChecksInOrder) {
    TempWorkdir dir;
    ProjectManager pm;
    struct Case {
        const char* file;
        std::optional<QByteArray> bytes;
        bool success;
        std::string message;  // a prefix
    };
    // Several files have more than one fault, and the message shows which check comes first.
    // latin1.json also lacks sections, yet its bad encoding is reported; partial.json lacks
    // chapters_content too, but table_of_contents is named; nometa.json lacks both metadata and
    // chapters_content, and metadata wins. A byte order mark counts as broken JSON, and a
    // top-level list as having no metadata.
    const Case cases[] = {
        {"gone.json", std::nullopt, false, "File tidak ditemukan"},
        {"broken.json", QByteArray("{\"metadata\": {"), false,
         "File rusak atau bukan format JSON valid"},
        {"bom.json",
         QByteArray(
             "\xEF\xBB\xBF{\"metadata\": {}, \"table_of_contents\": [], \"chapters_content\": {}}"),
         false, "File rusak atau bukan format JSON valid"},
        {"latin1.json", QByteArray("{\"metadata\": {\"title\": \"caf\xe9\"}}"), false,
         "Error loading project: "},
        {"partial.json", QByteArray(R"({"metadata": {}, "generation_status": {}})"), false,
         "Data tidak lengkap: table_of_contents tidak ada"},
        {"nometa.json", QByteArray(R"({"table_of_contents": []})"), false,
         "Data tidak lengkap: metadata tidak ada"},
        {"list.json", QByteArray("[]"), false, "Data tidak lengkap: metadata tidak ada"},
        // No generation_status, sections of odd shapes: still handed back as they are.
        {"ok.json",
         QByteArray(R"({"metadata": {}, "table_of_contents": {}, "chapters_content": [], "x": 1})"),
         true, "Proyek berhasil dimuat"},
    };
    for (const auto& c : cases) {
        const QString path = QStringLiteral("projects/") + QString::fromLatin1(c.file);
        // A case without bytes writes no file, which is how gone.json comes to be missing.
        if (c.bytes) write_bytes(path, *c.bytes);
        const auto r = pm.load_project(path);
        EXPECT_EQ(r.success, c.success) << c.file;
        EXPECT_THAT(s(r.message), StartsWith(c.message)) << c.file;
        EXPECT_EQ(r.data.has_value(), c.success) << c.file;
        if (c.success) {
            // The document comes back whole: members the program does not know, like x, are
            // neither dropped nor changed.
            EXPECT_EQ(*r.data, Json::parse(*c.bytes)) << c.file;
        }
    }
}

TEST(ProjectLibraryTest, ListingNewestFirstAndSkippingWhatIsNotAProject) {
    TempWorkdir dir;
    ProjectManager pm;
    const std::pair<const char*, QByteArray> files[] = {
        {"a.json", R"({"metadata": {"title": "A"}, "saved_at": "2025-01-02T10:00:00"})"},
        {"b.json", R"({"metadata": {"title": ""}, "saved_at": "2025-01-03T10:00:00.000001"})"},
        {"c.json", R"({"metadata": {"title": "C"}, "saved_at": "2025-01-02T10:00:00"})"},
        {"d.json", R"({"metadata": {"title": "D"}})"},
        {"e.json", R"({"saved_at": "2025-01-01T00:00:00"})"},
        {"f.json", R"({"metadata": {"title": 7}, "saved_at": 5})"},
        // Sorting compares code points: U+1F600 is above U+FFFD, though not in UTF-16 units.
        {"g.json", "{\"metadata\": {}, \"saved_at\": \"\xef\xbf\xbd\"}"},
        {"h.json", "{\"metadata\": {}, \"saved_at\": \"\xf0\x9f\x98\x80\"}"},
        // Deeper than the listing's fast reader goes, not deeper than the reader: listed.
        {"nested.json",
         R"({"metadata": {"title": "N"}, "saved_at": "2025-01-01T00:00:00.5", "x": )" +
             QByteArray("[").repeated(300) + QByteArray("]").repeated(300) + "}"},
        // Not listed:
        // Deeper than the reader goes (loading it says the file is broken).
        {"too_deep.json", R"({"metadata": {"title": "T"}, "x": )" + QByteArray("[").repeated(600) +
                              QByteArray("]").repeated(600) + "}"},
        {"a_backup.json", R"({"metadata": {"title": "backup"}, "saved_at": "9"})"},
        {"bom.json", "\xEF\xBB\xBF{\"metadata\": {}}"},
        {"broken.json", "{"},
        {"meta_list.json", R"({"metadata": []})"},
        {"top_list.json", "[]"},
        {"notes.txt", R"({"metadata": {}})"},
        {"upper.JSON", R"({"metadata": {}})"},
        {"sub/x.json", R"({"metadata": {}})"},
    };
    for (const auto& [name, bytes] : files) write_bytes(QStringLiteral("projects/") + name, bytes);

    using T = std::tuple<std::string, std::string, std::string>;
    // Newest first means descending text order of saved_at, whatever the text is. A missing stamp
    // becomes "Unknown", and since U sorts above digits, d.json precedes every dated book; the
    // number 5 becomes "5" and beats "2025". The stamp ending in .5 beats the same one without it,
    // and the equal stamps of a and c leave them in name order. A missing title reads "Unknown",
    // an empty one stays empty, and the number 7 becomes "7".
    EXPECT_EQ(listing(pm), (std::vector<T>{
                               {"projects/h.json", "Unknown", "😀"},
                               {"projects/g.json", "Unknown", "\xef\xbf\xbd"},
                               {"projects/d.json", "D", "Unknown"},
                               {"projects/f.json", "7", "5"},
                               {"projects/b.json", "", "2025-01-03T10:00:00.000001"},
                               {"projects/a.json", "A", "2025-01-02T10:00:00"},
                               {"projects/c.json", "C", "2025-01-02T10:00:00"},
                               {"projects/nested.json", "N", "2025-01-01T00:00:00.5"},
                               {"projects/e.json", "Unknown", "2025-01-01T00:00:00"},
                           }));
    EXPECT_EQ(pm.load_project(QStringLiteral("projects/too_deep.json")).message,
              QStringLiteral("File rusak atau bukan format JSON valid"));
    // The same entries in the same order, each as a JSON array of path, title and saved_at.
    const auto triples = pm.list_projects();
    ASSERT_EQ(triples.size(), 9u);
    EXPECT_EQ(triples[2], Json::parse(R"(["projects/d.json", "D", "Unknown"])"));
}

TEST(ProjectLibraryTest, SavingAgainOverwritesAndAutoSaveIsSilent) {
    TempWorkdir dir;
    ProjectManager pm;
    const EbookProject project(QStringLiteral("output/ebook_20250101_093000"));
    ASSERT_TRUE(pm.auto_save_project(project));
    const QString path = QStringLiteral("projects/ebook_20250101_093000.json");
    auto first = pm.load_project(path);
    ASSERT_TRUE(first.success);
    // Same-second saves give equal stamps: force an older one to see the later one win.
    Json older = *first.data;
    older["saved_at"] = "2000-01-01T00:00:00";
    write_bytes(path, QByteArray::fromStdString(older.dump()));
    ASSERT_TRUE(pm.save_project(project).success);
    EXPECT_GT(pm.load_project(path).data->at("saved_at").get<std::string>(), "2000");
    // The automatic and the ordinary save both took the name from the working folder, so they
    // wrote the same file and the library holds one entry.
    EXPECT_EQ(pm.get_all_projects().size(), 1u);

    // A failing automatic save reports nothing and writes no log line.
    std::vector<QString> lines;
    // The observer writes into the local vector by reference, so it has to be removed before the
    // test ends.
    const int id =
        logging::add_observer([&](logging::Level, const QString& m) { lines.push_back(m); });
    // The file must go first, as mkpath cannot create a folder where a file exists. The folder
    // then blocks the save.
    QFile::remove(path);
    QDir().mkpath(path);
    EXPECT_FALSE(pm.auto_save_project(project));
    logging::remove_observer(id);
    EXPECT_TRUE(lines.empty());
}

}  // namespace

namespace {

// The listing names each file as it was saved, and tells a book's automatic save (named after its
// working folder, before it was given a name) from the ones the user named.
TEST(LibraryListingTest, EntriesCarryTheNameGivenAndMarkAutomaticSaves) {
    TempWorkdir dir;
    ProjectManager pm;
    EbookProject book(QStringLiteral("output/ebook_20250101_093000"));
    // The title is set before the automatic save, which still names its file after the working
    // folder; only the save with a custom name below uses other words.
    book.metadata["title"] = "Kopi Rumahan";
    ASSERT_TRUE(pm.auto_save_project(book));
    ASSERT_TRUE(pm.save_project(book, QStringLiteral("Kopi Rumahan v1")).success);
    EbookProject second(QStringLiteral("output/ebook_20250101_093000_2"));
    ASSERT_TRUE(pm.auto_save_project(second));

    // Keyed by name, so entries saved within the same second compare equal in whatever order they
    // are listed.
    std::map<std::string, bool> listed;
    for (const auto& e : pm.get_all_projects()) {
        // The name is the file's stem, as made by the safe-name step: "Kopi Rumahan v1" is listed
        // as Kopi_Rumahan_v1.
        EXPECT_EQ(e.path, QStringLiteral("projects/") + e.name + QStringLiteral(".json"));
        listed[s(e.name)] = e.automatic;
    }
    EXPECT_EQ(listed, (std::map<std::string, bool>{{"Kopi_Rumahan_v1", false},
                                                   {"ebook_20250101_093000", true},
                                                   {"ebook_20250101_093000_2", true}}));
    // Near misses, showing that the whole name must fit: a date cut short, a letter after the
    // time, something in front, and a trailing underscore without the number that makes
    // ebook_20250101_093000_2 count. A looser match would mark books the user named as automatic
    // saves.
    for (const char* name : {"ebook_2025", "ebook_20250101_093000x", "my_ebook_20250101_093000",
                             "ebook_20250101_093000_"})
        EXPECT_FALSE(ProjectManager::is_automatic_save_name(QString::fromLatin1(name))) << name;
}

}  // namespace
