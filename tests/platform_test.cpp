/*
 * Pins down the exact bytes of JSON output, what parsing accepts, whole-file replacement on disk,
 * the log's line format, and the text rules for names, numbers, labels and times. Most tests feed
 * a table of inputs to one function and compare with literal results, so a change of a single
 * space or digit shows. File tests work on relative paths inside a temporary working directory.
 * The logger is state of the whole process: a test that configures it successfully must reset it
 * afterwards, because others rely on it being unconfigured. Captured standard error is read while
 * its capture object lives.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "platform/json_io.h"
#include "platform/logging.h"
#include "platform/text_utils.h"
#include "support/capture_output.h"
#include "support/file_size_limit.h"
#include "support/temp_workdir.h"

namespace {

// Holds what the layouts treat differently: an accented letter, a character beyond the BMP,
// nesting, and empty containers. The keys are not in alphabetical order, so sorted output would
// show.
Json sample() {
    Json doc = Json::object();
    doc["title"] = "Résumé 🚀";
    // A braced list of pairs that each begin with a string is read as an object. Json::array is
    // spelled out for the inner list to make its type certain.
    doc["nested"] = {{"n", 1}, {"list", Json::array({true, nullptr, 2.5})}};
    doc["empty_object"] = Json::object();
    doc["empty_list"] = Json::array();
    return doc;
}

}  // namespace

// ---------------------------------------------------------------- json_io

TEST(JsonDump, ThreeFormsHaveTheirExactLayout) {
    EXPECT_EQ(dump(sample(), json_io::Form::Settings),
              "{\n"
              "    \"title\": \"R\\u00e9sum\\u00e9 \\ud83d\\ude80\",\n"
              "    \"nested\": {\n"
              "        \"n\": 1,\n"
              "        \"list\": [\n"
              "            true,\n"
              "            null,\n"
              "            2.5\n"
              "        ]\n"
              "    },\n"
              "    \"empty_object\": {},\n"
              "    \"empty_list\": []\n"
              "}");
    // Working file form: the same indentation, but the characters are written as UTF-8.
    EXPECT_EQ(dump(sample(), json_io::Form::WorkingFile),
              "{\n"
              "    \"title\": \"Résumé 🚀\",\n"
              "    \"nested\": {\n"
              "        \"n\": 1,\n"
              "        \"list\": [\n"
              "            true,\n"
              "            null,\n"
              "            2.5\n"
              "        ]\n"
              "    },\n"
              "    \"empty_object\": {},\n"
              "    \"empty_list\": []\n"
              "}");
    // Library form: UTF-8 as well, with two spaces for each level.
    EXPECT_EQ(dump(sample(), json_io::Form::Library),
              "{\n"
              "  \"title\": \"Résumé 🚀\",\n"
              "  \"nested\": {\n"
              "    \"n\": 1,\n"
              "    \"list\": [\n"
              "      true,\n"
              "      null,\n"
              "      2.5\n"
              "    ]\n"
              "  },\n"
              "  \"empty_object\": {},\n"
              "  \"empty_list\": []\n"
              "}");
    EXPECT_EQ(dump(Json::object(), json_io::Form::Settings), "{}");
}

TEST(JsonDump, EscapesAndNumbers) {
    // The numbers sit on both sides of the switch to exponents: 1e15 is written out while 1e16 is
    // not, and 0.0001 is plain while 1e-05 is not. 1.0 keeps its ".0" so that it reads back as a
    // fraction type. The largest 64-bit integer would lose digits if it went through a double.
    const Json v = Json::array({"a\"b\\c/d\n\r\t\b\f\x01\x1f\x7f", 1.0, 0.7, 1e16, 1e15, 1e-05,
                                0.0001, -0.0, -42, std::numeric_limits<std::uint64_t>::max()});
    EXPECT_EQ(dump(v, json_io::Form::Library),
              "[\n"
              "  \"a\\\"b\\\\c/d\\n\\r\\t\\b\\f\\u0001\\u001f\x7f\",\n"
              "  1.0,\n  0.7,\n  1e+16,\n  1000000000000000.0,\n  1e-05,\n  0.0001,\n  -0.0,\n"
              "  -42,\n  18446744073709551615\n"
              "]");
    // The ASCII form escapes DEL too, as it does every character outside printable ASCII.
    EXPECT_EQ(dump(Json("\x7f"), json_io::Form::Settings), "\"\\u007f\"");
}

TEST(JsonDump, NeverThrowsOnBadStringsOrNonFiniteNumbers) {
    // 0xFF cannot occur in UTF-8, and 0xC3 starts a two-byte character whose second byte is
    // absent. One bad string is a key, as keys need the same care as values.
    const Json v = {{"bad\xff", "x\xc3"},
                    {"inf", std::numeric_limits<double>::infinity()},
                    {"nan", std::nan("")}};
    // Each bad byte becomes U+FFFD. JSON has no way to write infinity or NaN, so both become null
    // and the number is lost.
    EXPECT_EQ(dump(v, json_io::Form::Settings),
              "{\n    \"bad\\ufffd\": \"x\\ufffd\",\n    \"inf\": null,\n    \"nan\": null\n}");
    const QByteArray utf8 = dump(v, json_io::Form::WorkingFile);
    // EF BF BD is U+FFFD in UTF-8, the same replacement as in the ASCII form.
    EXPECT_TRUE(utf8.contains("\"bad\xEF\xBF\xBD\": \"x\xEF\xBF\xBD\""));
    // Whatever is written reads back.
    EXPECT_TRUE(json_io::parse(utf8, nullptr).has_value());
}

TEST(JsonParse, KeepsOrderAndSkipsByteOrderMark) {
    QString error;
    // Starts with the UTF-8 byte order mark EF BB BF. The keys z, a, m must come back in this
    // order, and 2.0 must not turn into 2.
    const auto v =
        json_io::parse("\xEF\xBB\xBF{\"z\": 1, \"a\": [2.0], \"m\": \"\\u00e9\"}", &error);
    ASSERT_TRUE(v.has_value()) << error.toStdString();
    EXPECT_EQ(dump(*v, json_io::Form::WorkingFile),
              "{\n    \"z\": 1,\n    \"a\": [\n        2.0\n    ],\n    \"m\": \"é\"\n}");
}

TEST(JsonParse, RejectsBadInputWithAReadableMessage) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message_part;
    };
    // 600 nested arrays are well-formed, so the depth limit alone can reject them. Such a limit
    // keeps hostile or broken input from exhausting the stack.
    const QByteArray deep = QByteArray(600, '[') + QByteArray(600, ']');
    // The parser quotes the whole string it was reading; the message keeps its head only.
    const QByteArray long_token = "{\"a\": \"" + QByteArray(100000, 'x') + "\x01\"}";
    const Case cases[] = {
        {"empty", "", "parse error at line 1, column 1"},
        {"truncated", "{\"model\": \"gpt", "parse error"},
        {"html page", "<html><body>502 Bad Gateway</body></html>", "parse error at line 1"},
        {"trailing garbage", "{} x", "parse error"},
        {"invalid utf-8", "{\"a\": \"\xff\"}", "parse error"},
        {"huge number", "{\"max_tokens_per_chapter\": 1e999}", "number overflow parsing '1e999'"},
        {"too deep", deep, "nested too deeply"},
        {"long token", long_token, "parse error at line 1"},
    };
    for (const auto& c : cases) {
        // A new string for each case, so a message left by an earlier one cannot pass.
        QString error;
        EXPECT_FALSE(json_io::parse(c.bytes, &error).has_value()) << c.name;
        // The bound holds for the long token too, which keeps one broken file from flooding a log
        // or a dialog.
        EXPECT_LE(error.size(), 301) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message_part)))
            << c.name << ": " << error.toStdString();
        // The JSON library's own messages open with a bracketed exception name; the reader should
        // not see that prefix.
        EXPECT_FALSE(error.startsWith(QLatin1Char('['))) << c.name;
    }
}

TEST(JsonFiles, WriteReplacesWholeFileAndReadReportsFailures) {
    TempWorkdir dir;
    QString error;
    ASSERT_TRUE(json_io::write_file(QStringLiteral("a.json"), "first, longer content", &error));
    // The second text is shorter on purpose: overwriting in place without truncating would leave
    // the tail of the first.
    ASSERT_TRUE(json_io::write_file(QStringLiteral("a.json"), "second", &error));
    EXPECT_EQ(read_all(QStringLiteral("a.json")), "second");
    EXPECT_EQ(json_io::read_file(QStringLiteral("a.json"), &error).value_or("?"), "second");
    // No temporary file may stay behind next to the target.
    EXPECT_EQ(QDir().entryList(QDir::Files), QStringList{QStringLiteral("a.json")});

    // A parent folder that does not exist is an error; the write does not create it.
    EXPECT_FALSE(json_io::write_file(QStringLiteral("missing/a.json"), "x", &error));
    EXPECT_FALSE(error.isEmpty());

    ASSERT_TRUE(QDir().mkdir(QStringLiteral("folder")));
    // Cleared so that the check below sees the message of this call and not that of the failed
    // write.
    error.clear();
    EXPECT_FALSE(json_io::read_file(QStringLiteral("folder"), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(json_io::read_file(QStringLiteral("none.json"), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
}

// A disk that fills part-way: the write fails with the reason and the earlier file stays whole, for
// a small file whose bytes would sit in a write buffer until the end as for a large one.
TEST(JsonFiles, AFullDiskFailsTheWriteAndKeepsTheEarlierFile) {
    TempWorkdir dir;
    QString error;
    // Both sizes exceed the limit of 4096 bytes. With 6000 the error may show up just when
    // buffered data is flushed, so a write that ignores the result of its last step would report
    // success.
    for (const qsizetype size : {6000, 200000}) {
        ASSERT_TRUE(json_io::write_file(QStringLiteral("a.json"), "earlier", &error));
        // Starts as true, so the false expected below has to come from the call.
        bool written = true;
        {
            // The limit applies inside this block; it must be lifted before the next round writes
            // "earlier" again.
            FileSizeLimit limit(4096);
            written = json_io::write_file(QStringLiteral("a.json"), QByteArray(size, 'x'), &error);
        }
        EXPECT_FALSE(written) << size;
        EXPECT_TRUE(error.contains(QStringLiteral("too large"), Qt::CaseInsensitive))
            << error.toStdString();
        EXPECT_EQ(read_all(QStringLiteral("a.json")), "earlier");
        // Hidden files are listed too, as a temporary file left by the failed write could have a
        // dotted name.
        EXPECT_EQ(QDir().entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("a.json")});
    }
}

TEST(JsonIo, StringOrFallsBackOnWrongTypes) {
    // Only a real string is returned. The number 3 is not converted to "3", null counts as absent,
    // and a value that is not an object gives the fallback instead of throwing.
    const Json o = {{"s", "yes"}, {"n", 3}, {"null", nullptr}};
    EXPECT_EQ(json_io::string_or(o, "s", QStringLiteral("d")), QStringLiteral("yes"));
    EXPECT_EQ(json_io::string_or(o, "n", QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(json_io::string_or(o, "null", QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(json_io::string_or(o, "absent", QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(json_io::string_or(Json::array(), "s", QStringLiteral("d")), QStringLiteral("d"));
}

// ---------------------------------------------------------------- logging

namespace {
// Group 1 is the level and group 2 the message. The dot does not match a line feed, so the pattern
// describes a record of one line.
const QRegularExpression kLine(
    QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} - (INFO|WARNING|ERROR) - (.*)$)"));
}

TEST(Logging, BeforeConfigureOnlyWarningsAndErrorsReachStandardErrorBare) {
    // Puts the logger into its unconfigured state, whatever ran before.
    logging::reset();
    std::vector<std::pair<logging::Level, QString>> seen;
    // The observer refers to the local vector, so it has to be removed by its id before the test
    // ends.
    const int id =
        logging::add_observer([&](logging::Level l, const QString& m) { seen.emplace_back(l, m); });
    CaptureOutput err(stderr);
    logging::info(QStringLiteral("AI Engine initialized with model: gpt-4o-mini"));
    logging::warning(QStringLiteral("OpenAI API key belum diatur"));
    logging::error(QStringLiteral("Error initializing AI Engine: boom"));
    logging::remove_observer(id);
    // Bare means the message and a line feed, without time or level. The INFO record is dropped
    // before the observers as well, which is why two records are seen and not three.
    EXPECT_EQ(err.text(), "OpenAI API key belum diatur\nError initializing AI Engine: boom\n");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, logging::Level::Warning);
    EXPECT_EQ(seen[1].first, logging::Level::Error);
}

TEST(Logging, ConfiguredLogAppendsLinesToFileAndStandardError) {
    TempWorkdir dir;
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("logs")));
    QString error;
    ASSERT_TRUE(logging::configure(QStringLiteral("logs/app.log"), &error));
    {
        CaptureOutput err(stderr);
        logging::info(QStringLiteral("Application started"));
        // A record may span lines: the prefix stands on the first one, and the others follow
        // exactly as given, with their indentation.
        logging::warning(QStringLiteral("Raw analysis:\nNICHE: Bisnis\n  indented é"));
        const QList<QByteArray> lines = err.text().split('\n');
        ASSERT_EQ(lines.size(), 5);  // two records, the second over three lines, final line feed
        EXPECT_TRUE(lines[4].isEmpty());
        const auto m = kLine.match(QString::fromUtf8(lines[0]));
        ASSERT_TRUE(m.hasMatch()) << lines[0].toStdString();
        EXPECT_EQ(m.captured(1), QStringLiteral("INFO"));
        EXPECT_EQ(m.captured(2), QStringLiteral("Application started"));
        EXPECT_TRUE(lines[1].endsWith(" - WARNING - Raw analysis:"));
        EXPECT_EQ(lines[2], "NICHE: Bisnis");
        EXPECT_EQ(lines[3], "  indented é");
    }
    // Ends the first run, so the file can be read as a finished log.
    logging::reset();
    const QByteArray first = read_all(QStringLiteral("logs/app.log"));

    // A second start appends; earlier lines stay.
    ASSERT_TRUE(logging::configure(QStringLiteral("logs/app.log"), &error));
    {
        CaptureOutput err(stderr);
        logging::error(QStringLiteral("second run"));
    }
    logging::reset();
    const QByteArray both = read_all(QStringLiteral("logs/app.log"));
    // The old content must be an exact prefix of the new, which rules out truncating as well as
    // rewriting.
    ASSERT_TRUE(both.startsWith(first));
    EXPECT_TRUE(both.mid(first.size()).endsWith(" - ERROR - second run\n"));
    // chopped(1) removes the line feed. A match from start to end shows that the second run added
    // one record and nothing else.
    EXPECT_TRUE(kLine.match(QString::fromUtf8(both.mid(first.size()).chopped(1))).hasMatch());
}

TEST(Logging, ConfigureFailsWhenTheFileCannotBeOpened) {
    TempWorkdir dir;
    // mkpath makes a folder called app.log, and a folder cannot be opened for writing as a file.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("logs/app.log")));
    QString error;
    EXPECT_FALSE(logging::configure(QStringLiteral("logs/app.log"), &error));
    EXPECT_FALSE(error.isEmpty());
    // Still unconfigured: INFO goes nowhere.
    CaptureOutput err(stderr);
    logging::info(QStringLiteral("nothing"));
    EXPECT_EQ(err.text(), "");
}

TEST(Logging, AClosedStandardErrorDoesNotStopTheProgram) {
    logging::reset();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);  // nobody reads: a write raises the broken-pipe signal
    // Sends pending output to the real standard error before descriptor 2 is redirected.
    std::fflush(stderr);
    // Keeps a copy of the real descriptor, since dup2 on the next line replaces it with the write
    // end of the pipe.
    const int saved = dup(2);
    dup2(fds[1], 2);
    // Unconfigured warnings go to standard error, here a pipe without a reader. SIGPIPE would end
    // the process by default, so reaching the lines below is the actual check.
    logging::warning(QStringLiteral("lost"));
    logging::error(QStringLiteral("lost too"));
    // Restored before the test finishes, so that later output has somewhere to go.
    dup2(saved, 2);
    close(saved);
    close(fds[1]);
    SUCCEED();  // still running
}

TEST(Logging, RecordsFromManyThreadsStayWhole) {
    TempWorkdir dir;
    QString error;
    ASSERT_TRUE(logging::configure(QStringLiteral("app.log"), &error));
    {
        // Keeps 800 records out of the test output. It must outlive the threads, which the joins
        // at the end of this block ensure.
        CaptureOutput err(stderr);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([t] {
                // The padding of 50 characters makes records longer, so pieces of two threads
                // mixed together are more likely to break the pattern.
                for (int i = 0; i < 200; ++i)
                    logging::info(QStringLiteral("thread %1 record %2 %3")
                                      .arg(t)
                                      .arg(i)
                                      .arg(QString(50, QLatin1Char('x'))));
            });
        for (auto& th : threads) th.join();
    }
    logging::reset();
    const QList<QByteArray> lines = read_all(QStringLiteral("app.log")).split('\n');
    // 4 threads times 200 records gives 800 lines, plus the empty piece after the last line feed.
    // The count reveals lost records, the pattern broken ones.
    ASSERT_EQ(lines.size(), 801);
    for (int i = 0; i < 800; ++i)
        ASSERT_TRUE(kLine.match(QString::fromUtf8(lines[i])).hasMatch()) << lines[i].toStdString();
}

// ---------------------------------------------------------------- text rules

TEST(Text, SafeName) {
    // Letters, digits, "_" and "-" stay, other signs go, and each inner space becomes "_", so two
    // spaces give two. Trimming comes after the removal: "🚀 Launch 🚀" first becomes " Launch ",
    // then "Launch". Callers must expect an empty result, as "!!!" gives.
    const std::pair<const char*, const char*> cases[] = {
        {"Cara Sukses: Bisnis Online!", "Cara_Sukses_Bisnis_Online"},
        {"  Ide  Baru ", "Ide__Baru"},
        {"Résumé Ω", "Résumé_Ω"},
        {"a-b_c/..\\d", "a-b_cd"},
        {"日本語 ١٢٣ 𝔸", "日本語_١٢٣_𝔸"},  // letters and digits of any script, beyond the BMP too
        {"🚀 Launch 🚀", "Launch"},
        {"e\u0301", "e"},  // a combining mark is neither letter nor digit
        {"!!!", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(text::safe_name(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(Text, CodePoints) {
    // Five code points in seven QChars, because 🚀 and 𝔸 take two each. Taking 2 must therefore
    // return three units; cutting by size() would split the rocket.
    const QString s = QString::fromUtf8("a🚀é𝔸b");
    EXPECT_EQ(text::code_point_count(s), 5);
    EXPECT_EQ(text::code_point_count(QString()), 0);
    EXPECT_EQ(text::left_code_points(s, 2), QString::fromUtf8("a🚀"));
    EXPECT_EQ(text::left_code_points(s, 4), QString::fromUtf8("a🚀é𝔸"));
    // A count beyond the end returns the whole text.
    EXPECT_EQ(text::left_code_points(s, 99), s);
    EXPECT_EQ(text::left_code_points(s, 0), QString());
    // A lone surrogate still counts as one.
    EXPECT_EQ(text::code_point_count(QString(QChar(0xD800)) + QLatin1Char('x')), 2);
}

TEST(Text, ShortestDouble) {
    // The shortest digits that read back as the same double: 0.7 needs one, while 0.1 + 0.2 needs
    // seventeen. Exponents have a sign and at least two digits. The sign of negative zero is kept,
    // and 5e-324 is the smallest positive double.
    const std::pair<double, const char*> cases[] = {
        {0.7, "0.7"},
        {1.0, "1.0"},
        {1e-05, "1e-05"},
        {0.0001, "0.0001"},
        {1e16, "1e+16"},
        {1e15, "1000000000000000.0"},
        {3.6, "3.6"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-0.0, "-0.0"},
        {-2.5, "-2.5"},
        {1.5e300, "1.5e+300"},
        {2.5e-7, "2.5e-07"},
        {123456.789, "123456.789"},
        {5e-324, "5e-324"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(text::shortest_double(value), QString::fromLatin1(expected)) << expected;
}

TEST(Text, Grouped) {
    // The smallest qint64 is the hard case: its magnitude is one more than the largest positive
    // value, so negating it before grouping would overflow.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {58875, "58,875"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {std::numeric_limits<qint64>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(text::grouped(value), QString::fromLatin1(expected)) << expected;
}

TEST(Text, ChapterLabels) {
    // The title may contain a colon itself, so a reader of the label has to stop at the first one.
    EXPECT_EQ(text::chapter_label(3, QStringLiteral("Pemasaran: Dasar")),
              QStringLiteral("Bab 3: Pemasaran: Dasar"));
    EXPECT_EQ(text::chapter_label(5000000000LL, QStringLiteral("Jauh")),
              QStringLiteral("Bab 5000000000: Jauh"));
    // The number is what remains before the first colon once "Bab" is deleted, even twice, and
    // spaces are trimmed. All of it must be a number, so "3a" gives nothing. Values outside qint64
    // are refused: 18446744073709551617 is 2^64 + 1 and would wrap to chapter 1.
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"Bab 3: Pemasaran: Dasar", 3},
        {"Bab 12:", 12},
        {"  Bab  7  : x", 7},
        {"7", 7},
        {"BabBab 4: x", 4},
        {"Bab x: y", std::nullopt},
        {"Bab : y", std::nullopt},
        {"Bab 3a: y", std::nullopt},
        {"bab 3: y", std::nullopt},  // only "Bab" is deleted
        {"Bab 99999999999: y", 99999999999LL},
        {"Bab 9223372036854775807: y", std::numeric_limits<qint64>::max()},
        {"Bab -9223372036854775808: y", std::numeric_limits<qint64>::min()},
        {"Bab 9223372036854775808: y", std::nullopt},  // one past the range: no wrap
        {"Bab 18446744073709551617: y", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [label, expected] : cases)
        EXPECT_EQ(text::chapter_number_from_label(QString::fromUtf8(label)), expected) << label;
}

TEST(Text, TimeStamps) {
    text::Timestamp t;
    t.local = QDateTime(QDate(2025, 1, 31), QTime(14, 5, 9));
    // The fraction has six digits: 42 becomes ".000042", since "42" unpadded would read as 420,000
    // microseconds. At zero, the fraction and its point are left out altogether.
    t.microsecond = 123456;
    EXPECT_EQ(text::iso_format(t), QStringLiteral("2025-01-31T14:05:09.123456"));
    t.microsecond = 42;
    EXPECT_EQ(text::iso_format(t), QStringLiteral("2025-01-31T14:05:09.000042"));
    t.microsecond = 0;
    EXPECT_EQ(text::iso_format(t), QStringLiteral("2025-01-31T14:05:09"));
    EXPECT_EQ(text::compact_format(t), QStringLiteral("20250131_140509"));

    // The clock reading carries real microseconds, not milliseconds times a thousand.
    bool finer_than_ms = false;
    // A true microsecond clock lands on a whole millisecond about once in a thousand readings, so
    // one reading could mislead. Over up to 50 readings, a clock with mere milliseconds fails each
    // time and a finer one passes almost at once.
    for (int i = 0; i < 50 && !finer_than_ms; ++i) {
        const text::Timestamp n = text::now();
        ASSERT_GE(n.microsecond, 0);
        ASSERT_LT(n.microsecond, 1000000);
        ASSERT_EQ(n.local.timeSpec(), Qt::LocalTime);
        finer_than_ms = n.microsecond % 1000 != 0;
        std::this_thread::sleep_for(std::chrono::microseconds(37));
    }
    EXPECT_TRUE(finer_than_ms);
}

TEST(Text, UiTextDoublesAmpersands) {
    // Qt takes a single "&" in a label as the mark of a shortcut key and shows "&&" as one.
    EXPECT_EQ(text::ui_text(QStringLiteral("✅ Pilih Judul & Analisis")),
              QStringLiteral("✅ Pilih Judul && Analisis"));
    // Every ampersand is doubled, also in text that has pairs already, so the function must be
    // applied just once to a text.
    EXPECT_EQ(text::ui_text(QStringLiteral("a&&b")), QStringLiteral("a&&&&b"));
    EXPECT_EQ(text::ui_text(QStringLiteral("none")), QStringLiteral("none"));
}

// Long lines are broken for display only: removing the inserted line ends gives the text back.
TEST(TextUtils, BreakLongLinesBreaksAtSpacesOrHardAndKeepsEveryCharacter) {
    const QString emoji = QStringLiteral("😀");  // a surrogate pair
    // The limit is 5 units. A break goes after the last space that fits, so "aa bb cc dd" gives
    // "aa ", "bb " and "cc dd". Without a space the word is cut hard. In "abcd😀e" a hard cut at 5
    // would split the surrogate pair, so the line ends after 4. Line ends already in the text
    // start a new count.
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("short\nlines"), QStringLiteral("short\nlines")},
        {QStringLiteral("aa bb cc dd"), QStringLiteral("aa \nbb \ncc dd")},
        {QStringLiteral("abcdefghij"), QStringLiteral("abcde\nfghij")},
        {QStringLiteral("x\nabcdefg h"), QStringLiteral("x\nabcde\nfg h")},
        {QStringLiteral("abcd") + emoji + QStringLiteral("e"),
         QStringLiteral("abcd\n") + emoji + QStringLiteral("e")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        const QString out = text::break_long_lines(c.in, 5);
        EXPECT_EQ(out, c.out) << c.in.toStdString();
        // Measured in QChars, so a character beyond the BMP counts as two.
        for (const QString& line : out.split('\n')) EXPECT_LE(line.size(), 5);
    }
    // A long word after many short words costs no rescans: linear, and all of it kept.
    const QString big = QStringLiteral("a ").repeated(1000) + QString(2'000'000, 'z');
    const QString broken = text::break_long_lines(big, 10000);
    // The input has no line feed of its own, so removing them all must restore it exactly.
    EXPECT_EQ(QString(broken).remove('\n'), big);
    for (const QString& line : broken.split('\n')) EXPECT_LE(line.size(), 10000);
}
