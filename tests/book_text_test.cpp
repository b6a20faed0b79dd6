// The book text, compilation into output/ and the two project checks.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "config/settings.h"
#include "modules/checks/validator.h"
#include "modules/generation/ai_engine.h"
#include "modules/generation/ebook_generator.h"
#include "platform/logging.h"
#include "platform/text_utils.h"
#include "support/book_readback.h"
#include "support/log_capture.h"
#include "support/memory_credential_store.h"
#include "support/temp_workdir.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

std::string s(const QString& q) { return q.toStdString(); }

using LogCapture = LogFileCapture<std::string>;

// A generator without a key: nothing here talks to the service.
class BookTest : public ::testing::Test {
  protected:
    // The initializers pass on objects in the order they become ready: settings gets creds, engine
    // gets settings, and generator gets both settings and engine.
    BookTest() : settings(creds), engine(settings), generator(settings, engine) {}

    // Installs a fresh project as the generator's current one, so a test can start from any state
    // without running the earlier steps. A title of nullopt removes the key, while an empty
    // QString stores an empty title; the two give different book texts and file names. The
    // returned reference points into the project held by generator.current_project, and the next
    // call replaces that pointer.
    EbookProject& current(const std::optional<QString>& title, const Json& toc,
                          const Json& chapters) {
        generator.current_project = std::make_shared<EbookProject>();
        auto& p = *generator.current_project;
        if (title)
            p.metadata["title"] = s(*title);
        else
            p.metadata.erase("title");
        p.table_of_contents = toc;
        p.chapters_content = chapters;
        return p;
    }

    // Gives the message of a PipelineError as a plain string for comparison; an exception of
    // another type passes through and fails the test. The success value is a visible text and not
    // an empty string, so that an error with an empty message can still be told from no error.
    std::string compile_error(const QString& format) {
        try {
            generator.step5_compile_ebook(format);
        } catch (const PipelineError& e) {
            return e.what();
        }
        return "<no error>";
    }

    // Declaration order is construction order, and each later object is built from earlier ones,
    // so these members cannot be reordered freely. dir comes first and is therefore also destroyed
    // last, after the objects that were used inside it.
    TempWorkdir dir;
    MemoryCredentialStore creds;
    Settings settings;
    AIEngine engine;
    EbookGenerator generator;
};

const Json kOneChapter = Json::parse(R"([{"chapter_number": 1, "chapter_title": "Intro"}])");
// The line under a chapter heading is 50 signs long whatever the heading, unlike the line under
// the book title, which follows the title's length.
const QString kRule = QString(50, QLatin1Char('='));

TEST_F(BookTest, BookText) {
    struct Case {
        // Printed with a failed comparison, since the loop runs all cases through the same
        // EXPECT_EQ.
        const char* name;
        std::optional<QString> title;
        Json toc;
        Json chapters;
        QString expected;
    };
    // Each text is the title, one '=' per code point of it, three blank lines, then the chapters.
    // An empty title still takes its two lines, which is why that case begins with five line
    // breaks. In the emoji case the picture, the space, the letter and the selector make 4 signs,
    // where counting UTF-16 units would give 5. Chapters follow the table of contents and not
    // their numbers, so 12 stands before 3.
    const Case cases[] = {
        {"title Ab", QStringLiteral("Ab"), kOneChapter, Json{{"1", "Text"}},
         "Ab\n==\n\n\n\nBAB 1: Intro\n" + kRule + "\n\nText\n"},
        {"no text", QStringLiteral("Ab"), kOneChapter, Json::object(),
         "Ab\n==\n\n\n\nBAB 1: Intro\n" + kRule + "\n\n(Chapter belum di-generate)\n"},
        {"empty text", QStringLiteral("Ab"), kOneChapter, Json{{"1", ""}},
         "Ab\n==\n\n\n\nBAB 1: Intro\n" + kRule + "\n\n(Chapter belum di-generate)\n"},
        {"no toc", QStringLiteral("Ab"), Json::array(), Json{{"1", "Text"}}, QString()},
        {"no title key", std::nullopt, kOneChapter, Json{{"1", "T"}},
         "Untitled Ebook\n==============\n\n\n\nBAB 1: Intro\n" + kRule + "\n\nT\n"},
        {"empty title", QString(), kOneChapter, Json{{"1", "T"}},
         "\n\n\n\n\nBAB 1: Intro\n" + kRule + "\n\nT\n"},
        // Code points: 📚 is one, ✍️ is two (letter and variation selector).
        {"emoji", QStringLiteral("📚 ✍️"), kOneChapter, Json{{"1", "T"}},
         QStringLiteral("📚 ✍️\n====\n\n\n\nBAB 1: Intro\n") + kRule + "\n\nT\n"},
        {"book order, multi-line text", QStringLiteral("B"),
         Json::parse(R"([{"chapter_number": 12, "chapter_title": "Dua belas"},
                         {"chapter_number": 3, "chapter_title": "Tiga: lagi"}])"),
         Json{{"3", "a\nb"}, {"12", "x"}},
         "B\n=\n\n\n\nBAB 12: Dua belas\n" + kRule + "\n\nx\n\n\nBAB 3: Tiga: lagi\n" + kRule +
             "\n\na\nb\n"},
    };
    for (const auto& c : cases) {
        current(c.title, c.toc, c.chapters);
        EXPECT_EQ(generator.get_all_chapters_text(), c.expected) << c.name;
    }
    // Having no project gives an empty text here, while step5_compile_ebook treats the same state
    // as an error. Qt compares a null and an empty QString as equal, so this check accepts either.
    generator.current_project.reset();
    EXPECT_EQ(generator.get_all_chapters_text(), QString());
}

// The file name is the cleaned title, an underscore, the date and time, and the extension.
// Punctuation and emoji disappear, spaces become underscores, and accented or Greek letters stay.
// A title with nothing usable in it leaves just the underscore.
TEST_F(BookTest, CompiledFileNames) {
    LogCapture log;
    struct Case {
        std::optional<QString> title;
        QString format;
        QString prefix;
    };
    // The two cut lengths follow from the 255 bytes. For pdf, 235 letters, the underscore, 15
    // bytes of date and time and 4 of ".pdf" make 255. For docx the extension takes 5, which
    // leaves 234 bytes, and as "é" is two bytes in UTF-8 that is 117 letters.
    const Case cases[] = {
        {QStringLiteral("Buku: Hebat! Sekali"), QStringLiteral("pdf"),
         QStringLiteral("Buku_Hebat_Sekali_")},
        {QStringLiteral("?!:"), QStringLiteral("pdf"), QStringLiteral("_")},
        {std::nullopt, QStringLiteral("docx"), QStringLiteral("Untitled_Ebook_")},
        {QString(), QStringLiteral("docx"), QStringLiteral("_")},
        {QStringLiteral("Résumé Ω"), QStringLiteral("docx"), QStringLiteral("Résumé_Ω_")},
        // A file name holds at most 255 bytes: a long title is cut, in whole characters.
        {QString(300, 'a'), QStringLiteral("pdf"), QString(235, 'a') + '_'},
        {QStringLiteral("é").repeated(200), QStringLiteral("docx"),
         QStringLiteral("é").repeated(117) + '_'},
        {QStringLiteral("Buku <Rahasia> & 📚"), QStringLiteral("epub"),
         QStringLiteral("Buku_Rahasia_")},
    };
    for (const auto& c : cases) {
        // One chapter text out of ten is enough to compile.
        Json toc = Json::array();
        for (int i = 1; i <= 10; ++i)
            toc.push_back(Json{{"chapter_number", i}, {"chapter_title", "Bab"}});
        current(c.title, toc, Json{{"4", "# Empat\n\nIsi **tebal**."}});
        // ElementsAre below demands exactly these lines in this order, so lines from the previous
        // case have to go first.
        log.lines.clear();
        const QString path = generator.step5_compile_ebook(c.format);
        // The pattern is anchored at both ends and leaves only the digits of the date and time
        // open, so a stray character between title and timestamp fails the match. The path is
        // relative to the working directory.
        const QRegularExpression form("^output/" + QRegularExpression::escape(c.prefix) +
                                      R"(\d{8}_\d{6}\.)" + c.format + "$");
        EXPECT_TRUE(form.match(path).hasMatch()) << s(path);
        EXPECT_GT(QFileInfo(path).size(), 0) << s(path);
        // The nine chapters without text are left out of the book, and the log names them.
        EXPECT_THAT(log.lines, ElementsAre("WARNING - Belum ditulis, tidak dimasukkan: Bab 1, Bab "
                                           "2, Bab 3, Bab 5, Bab 6, Bab 7, Bab 8, Bab 9, Bab 10",
                                           "INFO - Ebook compiled to: " + s(path)));
        // The same generator compiles every case, so a steady 9 also shows that the list is
        // rebuilt for each compilation and does not grow.
        EXPECT_EQ(generator.compiled_left_out().size(), 9);
    }
    // The first bytes show that the content has the promised format and not just the extension: a
    // PDF starts with its own marker, and a DOCX is a ZIP archive, which starts with "PK".
    EXPECT_TRUE(
        read_all(QDir("output").entryInfoList({"*.pdf"}).value(0).filePath()).startsWith("%PDF"));
    EXPECT_TRUE(
        read_all(QDir("output").entryInfoList({"*.docx"}).value(0).filePath()).startsWith("PK"));
    // A ZIP entry has a fixed header of 30 bytes, followed by its name and then its data. Finding
    // the 8 letters of "mimetype" and the 20 of the type right there, 28 in all, proves that this
    // entry is first, uncompressed and without an extra field, as EPUB requires.
    EXPECT_EQ(read_all(QDir("output").entryInfoList({"*.epub"}).value(0).filePath()).mid(30, 28),
              "mimetypeapplication/epub+zip");
}

TEST_F(BookTest, CompileFailures) {
    LogCapture log;
    // A failure has to be seen twice with the same wording: in the exception and in a single log
    // line that adds the step's prefix.
    auto expect_error = [&](const QString& format, const std::string& message) {
        log.lines.clear();
        EXPECT_EQ(compile_error(format), message);
        EXPECT_THAT(log.lines, ElementsAre("ERROR - Error in step5: " + message));
    };
    // Each call supplies what the one before it lacked: a project, then a table of contents, then
    // chapter text, until only the format is wrong. Format names are matched exactly, so capitals
    // or a leading space are refused and quoted back unchanged.
    expect_error(QStringLiteral("pdf"), "No active project");
    current(QStringLiteral("T"), Json::array(), Json{{"1", "x"}});
    expect_error(QStringLiteral("pdf"), "TOC belum di-generate");
    current(QStringLiteral("T"), kOneChapter, Json::object());
    expect_error(QStringLiteral("pdf"), "Chapters belum di-generate");
    auto& p = current(QStringLiteral("T"), kOneChapter, Json{{"1", "x"}});
    expect_error(QStringLiteral("PDF"), "Unsupported format: PDF");
    expect_error(QStringLiteral(" docx"), "Unsupported format:  docx");

    // A renderer that cannot write its file: folders stand where the next few files would go.
    const auto now = text::now();
    // File names carry whole seconds, and the compilation below picks its own time a moment after
    // now was read. Blocking that second and the four after it makes the chosen name hit a folder,
    // which cannot be opened as a file.
    for (int i = 0; i < 5; ++i) {
        text::Timestamp t = now;
        t.local = now.local.addSecs(i);
        QDir().mkpath("output/T_" + text::compact_format(t) + ".pdf");
    }
    // Taken before the failing call, to show at the end that a failed compilation leaves the
    // project's document as it was.
    const Json before = p.to_document();
    log.lines.clear();
    const std::string error = compile_error(QStringLiteral("pdf"));
    // The wording here depends on the renderer, so the test asks only for some message, and for
    // the same one in the log.
    EXPECT_NE(error, "<no error>");
    EXPECT_FALSE(error.empty());
    EXPECT_THAT(log.lines, ElementsAre("ERROR - Error in step5: " + error));
    EXPECT_EQ(p.to_document(), before);
}

// Makes a folder refuse new files while it lives: no write permission, and for root, whom
// permissions do not stop, the immutable attribute as well.
class FolderRefusingFiles {
  public:
    // The folder must already exist. Permissions are changed first because an immutable folder
    // would refuse that change; immutable_ records whether the attribute was really set, as not
    // every file system supports it.
    explicit FolderRefusingFiles(const QString& path) : path_(path) {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (geteuid() == 0) immutable_ = set_immutable(true);
    }
    // Undoes the constructor in reverse: the attribute has to be cleared before the permissions
    // can be given back. Without this the folder could not be emptied or deleted afterwards.
    ~FolderRefusingFiles() {
        if (immutable_) set_immutable(false);
        QFile::setPermissions(
            path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Finds out by creating a file, since neither the permissions nor the attribute is sure to
    // work on every system. A probe that succeeds is removed again, so the folder stays empty.
    bool refuses() const {
        QFile probe(path_ + QStringLiteral("/probe"));
        if (!probe.open(QIODevice::WriteOnly)) return true;
        probe.remove();
        return false;
    }

  private:
    // Reads the folder's attributes, changes one bit and writes them back, so the other attributes
    // survive. If the read fails, the short-circuit in the second step prevents writing flags that
    // were never loaded. Returns true only when open, read and write all succeeded.
    bool set_immutable(bool on) {
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }

    QString path_;
    bool immutable_ = false;
};

// An output folder that takes no files: every format fails with the reason and leaves nothing.
TEST_F(BookTest, AnOutputFolderThatTakesNoFilesFailsEveryFormatCleanly) {
    current(QStringLiteral("Buku"), kOneChapter, Json{{"1", "Isi bab satu."}});
    ASSERT_TRUE(QDir().mkpath("output"));
    // Being a local object, it gives the folder back on every way out of the test, including the
    // skip on the next line.
    FolderRefusingFiles refusing(QStringLiteral("output"));
    if (!refusing.refuses()) GTEST_SKIP() << "this system lets the test write anywhere";
    for (const char* format : {"pdf", "docx", "epub"}) {
        LogCapture log;
        const std::string error = compile_error(QString::fromLatin1(format));
        // MatchesRegex compares the whole message, and the closing ".+" insists on a reason after
        // the file name.
        EXPECT_THAT(error, ::testing::MatchesRegex(std::string("Cannot write output/Buku_[0-9]{8}_"
                                                               "[0-9]{6}\\.") +
                                                   format + ": .+"));
        EXPECT_THAT(log.lines, ElementsAre("ERROR - Error in step5: " + error));
    }
    // Hidden and system entries are listed too, so a leftover temporary file whose name starts
    // with a dot would also be noticed.
    EXPECT_EQ(QDir("output").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                       QDir::System),
              QStringList());
}

// Every compilation of one project carries one EPUB identifier, whatever its title becomes; another
// project gets another.
TEST_F(BookTest, EpubIdentifierStaysWithTheProject) {
    // Compiles an EPUB and reads the identifier out of its package document. The file is deleted
    // afterwards, because names differ only by title and second, and two quick compilations could
    // otherwise meet the same name.
    const auto identifier = [&] {
        const QString path = generator.step5_compile_ebook(QStringLiteral("epub"));
        const QByteArray opf = unzip(path)[QStringLiteral("OEBPS/content.opf")];
        QFile::remove(path);
        return QRegularExpression(QStringLiteral("<dc:identifier id=\"book-id\">([^<]+)<"))
            .match(QString::fromUtf8(opf))
            .captured(1);
    };
    auto& p = current(QStringLiteral("Judul Awal"), kOneChapter, Json{{"1", "Isi."}});
    p.metadata["idea"] = "ide buku berkebun";
    p.metadata["created_at"] = "2025-01-31T14:05:09.123456";
    const QString first = identifier();
    EXPECT_TRUE(first.startsWith(QStringLiteral("urn:uuid:"))) << s(first);
    p.metadata["title"] = "Judul Baru";
    p.chapters_content["1"] = "Isi yang lain.";
    EXPECT_EQ(identifier(), first);
    // The creation time moves by less than a second and nothing else changes, yet the identifier
    // must differ: it follows from the project's data, and is not fixed by the first compilation.
    p.metadata["created_at"] = "2025-01-31T14:05:10";
    EXPECT_NE(identifier(), first);
}

// The compiled book names a chapter by the number stored for it, however large.
TEST_F(BookTest, CompiledBookKeepsLargeChapterNumbers) {
    // 5000000000 does not fit in 32 bits, so passing the number through an int anywhere on the way
    // would change the heading or lose the text stored under that key.
    current(QStringLiteral("Besar"),
            Json::parse(R"([{"chapter_number": 5000000000, "chapter_title": "Jauh"}])"),
            Json{{"5000000000", "Isi bab jauh."}});
    const QString path = generator.step5_compile_ebook(QStringLiteral("pdf"));
    QProcess pdftotext;
    // The "-" sends the extracted text to standard output. If the program is not installed or runs
    // longer than a minute, the wait returns false and the test stops there.
    pdftotext.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Bab 5000000000: Jauh"))) << s(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Isi bab jauh.")));
}

// A new book starts with the settings' author and language; the compiled book takes the book's
// own data, its language over the setting's, and its front and back matter; the book text stays
// what it always was.
TEST_F(BookTest, CompiledBookTakesTheBooksOwnData) {
    // Returns a copy of the metadata, so what it gives back does not depend on how long the
    // project lives.
    const auto new_metadata = [&] {
        return generator.create_new_project(QStringLiteral("ide"))->metadata;
    };
    Json metadata = new_metadata();
    EXPECT_FALSE(metadata.contains("author"));
    EXPECT_FALSE(metadata.contains("language"));  // the default language: none recorded
    settings.set(QStringLiteral("default_author"), "Rina Kusuma");
    settings.set(QStringLiteral("book_language"), "en");
    metadata = new_metadata();
    EXPECT_EQ(metadata["author"], "Rina Kusuma");
    EXPECT_EQ(metadata["language"], "en");

    // This project comes from current() and not from create_new_project, so its author and
    // language are those set on the book below. The setting still says "en" while the book says
    // "de", which lets the EPUB show which one wins.
    auto& p = current(QStringLiteral("Judul"), kOneChapter, Json{{"1", "Isi bab."}});
    const QString plain_text = generator.get_all_chapters_text();
    p.set_author(QStringLiteral("Rina Kusuma"));
    p.set_subtitle(QStringLiteral("Sub judul"));
    p.set_language(QStringLiteral("de"));
    p.set_introduction(QStringLiteral("Teks pembuka."));
    p.set_conclusion(QStringLiteral("Teks penutup."));
    settings.set(QStringLiteral("chapters_on_right_page"), true);
    EXPECT_EQ(generator.get_all_chapters_text(), plain_text);

    const auto parts = unzip(generator.step5_compile_ebook(QStringLiteral("epub")));
    const QByteArray opf = parts.at(QStringLiteral("OEBPS/content.opf"));
    EXPECT_TRUE(opf.contains("<dc:creator id=\"author\">Rina Kusuma</dc:creator>"));
    EXPECT_TRUE(opf.contains("<dc:title id=\"subtitle\">Sub judul</dc:title>"));
    EXPECT_TRUE(opf.contains("<dc:language>de</dc:language>"));
    EXPECT_TRUE(opf.contains("<dc:date>" + QDate::currentDate().toString(Qt::ISODate).toLatin1() +
                             "</dc:date>"));
    // The book's language also chooses the fixed words, here German ones, while the chapter's own
    // title stays "Intro". indexOf gives -1 for a missing text, so a first position of at least 0
    // followed by strictly rising ones proves that all three are present and in order.
    const QByteArray nav = parts.at(QStringLiteral("OEBPS/nav.xhtml"));
    const qsizetype intro = nav.indexOf("Einleitung");
    const qsizetype chapter = nav.indexOf("Kapitel 1: Intro");
    const qsizetype end = nav.indexOf("Schluss");
    EXPECT_TRUE(intro >= 0 && intro < chapter && chapter < end) << nav.toStdString();
    EXPECT_TRUE(generator.compiled_left_out().isEmpty());
}

TEST(ProjectChecksTest, ValidateProjectData) {
    const EbookProject fresh;
    // The result pairs a verdict with the names of the missing parts, in a fixed order that the
    // comparison relies on.
    EXPECT_EQ(Validator::validate_project_data(fresh),
              std::make_pair(false, QStringList{"Judul ebook", "Niche/kategori", "Daftar isi (TOC)",
                                                "Konten bab"}));
    EbookProject full;
    full.metadata["title"] = "T";
    full.metadata["niche"] = "N";
    full.table_of_contents = kOneChapter;
    full.chapters_content["1"] = "x";
    EXPECT_EQ(Validator::validate_project_data(full), std::make_pair(true, QStringList{}));

    // Absent keys and sections of the wrong type (a hand-edited file) count as missing.
    EbookProject odd;
    // The list expected below has no "Konten bab": a string in place of the chapters is not
    // reported as missing, while the array and the object in the other two places are.
    odd.metadata = Json::array();
    odd.table_of_contents = Json::object();
    odd.chapters_content = "teks";
    EXPECT_EQ(
        Validator::validate_project_data(odd),
        std::make_pair(false, QStringList{"Judul ebook", "Niche/kategori", "Daftar isi (TOC)"}));
}

TEST(ProjectChecksTest, ValidateChapterContent) {
    const QString too_short = QStringLiteral("Konten terlalu pendek (minimal 100 karakter)");
    // Emptiness is judged before trimming, so five spaces are too short and not empty. Length is
    // judged after trimming: the padded case has 104 characters, of which 99 count. Exactly 100 is
    // enough.
    const std::pair<std::optional<QString>, Validator::Check> cases[] = {
        {std::nullopt, {false, QStringLiteral("Konten kosong")}},
        {QString(), {false, QStringLiteral("Konten kosong")}},
        {QStringLiteral("     "), {false, too_short}},
        {QString(99, 'a'), {false, too_short}},
        {QString(100, 'a'), {true, QStringLiteral("Konten valid")}},
        {"  \n" + QString(99, 'a') + "\t ", {false, too_short}},
        // 99 emoji are 198 UTF-16 units but 99 characters.
        {QStringLiteral("📚").repeated(99), {false, too_short}},
        {QStringLiteral("📚").repeated(100), {true, QStringLiteral("Konten valid")}},
    };
    for (const auto& [content, expected] : cases)
        EXPECT_EQ(Validator::validate_chapter_content(content), expected)
            << s(content.value_or("<none>")).substr(0, 20);
}

}  // namespace
