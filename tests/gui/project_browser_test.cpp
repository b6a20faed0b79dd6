// The project browser on its own: listing, picking, deleting, and what it does with bad files.
#include "support/project_browser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>

#include "modules/workspace/project_manager.h"
#include "support/scripted_dialogs.h"
#include "support/temp_workdir.h"
#include "ui/project_dialog.h"

// Runs the project browser against files in projects/, with a ProjectManager as its library and
// scripted answers for its message boxes. run() builds a fresh dialog, lets a driver lambda work
// its widgets and returns whether it ended accepted; the test then reads the chosen path from the
// dialog. Boxes opened by the driver's clicks take their answers in the order given to run(). A
// dialog is recorded ahead of its boxes and records add up over several runs, which the index
// checks rely on. The date conversion and the layout are checked without running a dialog.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Kind = UserDialogs::Kind;
namespace browser = project_browser;

// Appears as an item in the list itself, so it turns up among the items although it stands for no
// file.
const QString kEmpty = QStringLiteral("Tidak ada proyek tersimpan");

// Creates the parent folder if needed and replaces an existing file. The QFile closes when it goes
// out of scope, so the bytes are written out before the browser reads them. A failing ASSERT_TRUE
// leaves just this helper.
void write_bytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A saved-project file with a title and, unless empty, a saved-at stamp.
void saved(const QString& name, const QString& title, const QString& saved_at) {
    // The empty array and object are spelled out because bare braces would not say which of the
    // two is meant.
    Json doc = {{"metadata", {{"title", title.toStdString()}}},
                {"table_of_contents", Json::array()},
                {"chapters_content", Json::object()}};
    // An empty stamp leaves the member out altogether instead of storing an empty string; the
    // browser then shows "Unknown" as the date.
    if (!saved_at.isEmpty()) doc["saved_at"] = saved_at.toStdString();
    write_bytes(QStringLiteral("projects/") + name, QByteArray::fromStdString(doc.dump()));
}

class BrowserTest : public ::testing::Test {
  protected:
    // Shows a fresh browser as run_dialog does and lets `driver` work it, answering the boxes it
    // opens from `boxes` (an answer for questions); returns whether it ended accepted.
    using Boxes = std::vector<std::pair<Kind, std::optional<QString>>>;
    // The dialog is kept in a member so that the chosen path and the parent of a box can be
    // checked after the run. It is queued before the boxes because it opens first; they appear
    // while the driver is working.
    bool run(const ScriptedDialogs::Driver& driver, const Boxes& boxes = {}) {
        dialog = std::make_unique<ProjectDialog>(library, dialogs);
        dialogs.expect_dialog(driver);
        for (const auto& [kind, answer] : boxes) dialogs.expect(kind, answer);
        return dialogs.run_dialog(dialog.get());
    }

    // Members are built in this order and destroyed in reverse: the working folder is in place
    // before the library exists, and the dialog goes before the library and the scripted dialogs
    // it was given.
    TempWorkdir dir;
    ProjectManager library;
    ScriptedDialogs dialogs;
    std::unique_ptr<ProjectDialog> dialog;
};

TEST(ProjectBrowserDate, EnglishMonthsWhateverTheLocaleAndRawTextOtherwise) {
    // A default-constructed QLocale holds the current default. It is put back at the end, because
    // the default applies to the whole process and would reach later tests.
    const QLocale previous;
    // Indonesian writes Mei, Agu, Okt and Des, so the May, August, October and December rows would
    // fail if the default locale were used for the month.
    QLocale::setDefault(QLocale(QLocale::Indonesian, QLocale::Indonesia));
    // Seconds and fractions are dropped, and a blank may stand in for the T. A day that does not
    // exist, hour 24, text after the stamp and digits other than ASCII make the text come back
    // unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"2025-03-07T14:05:09.123456", "07 Mar 2025, 14:05"},
        {"2025-03-07T14:05:09", "07 Mar 2025, 14:05"},
        {"2025-08-01T09:00:00.5", "01 Aug 2025, 09:00"},
        {"2024-12-31T23:59:59", "31 Dec 2024, 23:59"},
        {"2025-05-02 07:30", "02 May 2025, 07:30"},
        {"2025-10-10T22:15:00+07:00", "10 Oct 2025, 22:15"},  // shown as written, not converted
        {"Unknown", "Unknown"},
        {"", ""},
        {"5", "5"},
        {"2025-02-30T10:00:00", "2025-02-30T10:00:00"},
        {"2025-03-07T24:00:00", "2025-03-07T24:00:00"},
        {"2025-03-07T14:05:09 tambahan", "2025-03-07T14:05:09 tambahan"},
        {"٢٠٢٥-٠٣-٠٧T14:05:09", "٢٠٢٥-٠٣-٠٧T14:05:09"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so the locale is restored in that case too.
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(ProjectDialog::shown_date(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    }
    QLocale::setDefault(previous);
}

TEST_F(BrowserTest, LayoutTextsAndLook) {
    saved(QStringLiteral("a.json"), QStringLiteral("A"), QStringLiteral("2025-01-01T00:00:00"));
    // Not shown: the texts, fonts and styles are already set once the constructor has run.
    ProjectDialog d(library, dialogs);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Proyek Tersimpan"));
    EXPECT_EQ(d.minimumSize(), QSize(600, 400));
    // The indexes below count on the heading coming before the hint. The size is asserted first,
    // so that a missing label ends the test instead of being read out of range.
    const QList<QLabel*> labels = d.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("📂 Proyek Ebook Tersimpan"));
    // QFont::family() returns the family that was asked for, not the one found on the system, so
    // Arial need not be installed.
    EXPECT_EQ(labels[0]->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(labels[0]->font().pointSize(), 14);
    EXPECT_TRUE(labels[0]->font().bold());
    EXPECT_EQ(labels[1]->text(), QStringLiteral("Pilih proyek yang ingin dimuat:"));
    EXPECT_TRUE(labels[1]->styleSheet().contains(QStringLiteral("color: #7f8c8d")));
    QStringList buttons;
    for (QPushButton* b : d.findChildren<QPushButton*>()) buttons << b->text();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("🔄 Refresh"), QStringLiteral("🗑️ Hapus"),
                                    QStringLiteral("❌ Batal"), QStringLiteral("📂 Muat Proyek")}));
    const QString load_look = d.findChild<QPushButton*>(QStringLiteral("btn_load"))->styleSheet();
    EXPECT_TRUE(load_look.contains(QStringLiteral("background-color: #3498db")));
    EXPECT_TRUE(load_look.contains(QStringLiteral(":hover { background-color: #2980b9; }")));
    // The cancel button has no style of its own, unlike the load button with its colour and hover
    // rule.
    EXPECT_TRUE(d.findChild<QPushButton*>(QStringLiteral("btn_cancel"))->styleSheet().isEmpty());
    EXPECT_EQ(d.project_list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(d.project_list->styleSheet().contains(
        QStringLiteral("::item:selected { background-color: #3498db; color: white; }")));
}

TEST_F(BrowserTest, ListsNewestFirstWithTitleAndDateAndEachItemsFile) {
    saved(QStringLiteral("lama.json"), QStringLiteral("Buku Lama"),
          QStringLiteral("2025-01-02T08:09:10"));
    saved(QStringLiteral("baru.json"), QStringLiteral("Buku Baru"),
          QStringLiteral("2025-03-07T14:05:09.123456"));
    saved(QStringLiteral("tanpa.json"), QStringLiteral(""), QString());  // no saved_at, empty title
    ASSERT_FALSE(run([](QDialog& d) {
        // The file without a stamp comes ahead of the dated ones. Its empty title is kept, so the
        // item begins with the line break.
        EXPECT_EQ(browser::items(d),
                  (QStringList{QStringLiteral("\n📅 Unknown"),
                               QStringLiteral("Buku Baru\n📅 07 Mar 2025, 14:05"),
                               QStringLiteral("Buku Lama\n📅 02 Jan 2025, 08:09")}));
        // The same order as the items above, which ties each row to its own file.
        EXPECT_EQ(browser::paths(d), (QStringList{QStringLiteral("projects/tanpa.json"),
                                                  QStringLiteral("projects/baru.json"),
                                                  QStringLiteral("projects/lama.json")}));
        // Refresh shows what is on disk now.
        QFile::remove(QStringLiteral("projects/lama.json"));
        saved(QStringLiteral("terbaru.json"), QStringLiteral("Terbaru"),
              QStringLiteral("2025-04-01T10:00:00"));
        // The list is read again on this click: lama.json has gone, and terbaru.json of 1 April
        // lands between the undated file and baru.json of 7 March.
        browser::click(d, "btn_refresh");
        EXPECT_EQ(browser::paths(d), (QStringList{QStringLiteral("projects/tanpa.json"),
                                                  QStringLiteral("projects/terbaru.json"),
                                                  QStringLiteral("projects/baru.json")}));
        browser::click(d, "btn_cancel");
    }));
    EXPECT_FALSE(dialog->get_selected_project());
    EXPECT_TRUE(dialogs.all_expectations_met());
}

TEST_F(BrowserTest, PickingByButtonOrDoubleClickAndCancelling) {
    saved(QStringLiteral("a.json"), QStringLiteral("A"), QStringLiteral("2025-01-01T00:00:00"));
    saved(QStringLiteral("b.json"), QStringLiteral("B"), QStringLiteral("2025-01-02T00:00:00"));
    EXPECT_TRUE(run(browser::pick(QStringLiteral("projects/a.json"))));
    EXPECT_EQ(dialog->get_selected_project(), QStringLiteral("projects/a.json"));

    // A double-click selects and accepts in one step, without the load button.
    EXPECT_TRUE(
        run([](QDialog& d) { browser::double_click(d, QStringLiteral("projects/b.json")); }));
    EXPECT_EQ(dialog->get_selected_project(), QStringLiteral("projects/b.json"));

    // Muat Proyek with nothing selected warns and keeps the dialog open; Batal then rejects.
    EXPECT_FALSE(run(
        [](QDialog& d) {
            browser::click(d, "btn_load");
            EXPECT_TRUE(d.isVisible());
            // Something is selected before the cancel, so the empty result after the run shows
            // that cancelling discards a selection.
            browser::select(d, QStringLiteral("projects/a.json"));
            browser::click(d, "btn_cancel");
        },
        {{Kind::Warning, std::nullopt}}));
    EXPECT_FALSE(dialog->get_selected_project());
    // Three runs give three dialogs, at indexes 0 to 2. The warning was opened inside the third
    // and follows it at index 3.
    ASSERT_EQ(dialogs.records.size(), 4u);
    EXPECT_EQ(dialogs.records[3].title, QStringLiteral("Tidak Ada Pilihan"));
    EXPECT_EQ(dialogs.records[3].text, QStringLiteral("Pilih proyek yang ingin dimuat!"));
    EXPECT_EQ(dialogs.records[3].parent, dialog.get());
    EXPECT_TRUE(dialogs.all_expectations_met());
}

TEST_F(BrowserTest, EmptyLibraryShowsAnItemThatCannotBeChosen) {
    EXPECT_FALSE(run(
        [](QDialog& d) {
            EXPECT_EQ(browser::items(d), QStringList{kEmpty});
            auto* list = d.findChild<QListWidget*>(QStringLiteral("project_list"));
            // Without flags the item is neither enabled nor selectable, which is why the attempt
            // to select its row leaves the selection empty.
            EXPECT_EQ(list->item(0)->flags(), Qt::NoItemFlags);
            browser::select_row(d, 0);
            EXPECT_TRUE(list->selectedItems().isEmpty());
            // A double-click on it chooses nothing either.
            emit list->itemDoubleClicked(list->item(0));
            // An accepted double-click would have changed the result to Accepted.
            EXPECT_EQ(d.result(), QDialog::Rejected);
            // Both buttons find no selection and warn with a text of their own, hence the two
            // warnings queued for this run.
            browser::click(d, "btn_load");
            browser::click(d, "btn_delete");
            EXPECT_TRUE(d.isVisible());
            browser::click(d, "btn_cancel");
        },
        {{Kind::Warning, std::nullopt}, {Kind::Warning, std::nullopt}}));
    EXPECT_FALSE(dialog->get_selected_project());
    ASSERT_EQ(dialogs.records.size(), 3u);
    EXPECT_EQ(dialogs.records[1].text, QStringLiteral("Pilih proyek yang ingin dimuat!"));
    EXPECT_EQ(dialogs.records[2].title, QStringLiteral("Tidak Ada Pilihan"));
    EXPECT_EQ(dialogs.records[2].text, QStringLiteral("Pilih proyek yang ingin dihapus!"));
}

TEST_F(BrowserTest, DeletingAsksRemovesWithTheBackupAndRefills) {
    saved(QStringLiteral("My_Book.json"), QStringLiteral("Buku"),
          QStringLiteral("2025-01-01T00:00:00"));
    // Carries the book's name with _backup added. It has to vanish together with the book although
    // it is not selected itself.
    write_bytes(QStringLiteral("projects/My_Book_backup.json"), "{}");
    saved(QStringLiteral("Lain.json"), QStringLiteral("Lain"),
          QStringLiteral("2025-01-02T00:00:00"));
    const QString book = QStringLiteral("projects/My_Book.json");
    const QString other = QStringLiteral("projects/Lain.json");

    // The No takes one answer, and each of the two confirmed deletions takes a question and a
    // success message: 1 + 2 + 2 = 5 boxes.
    const Boxes boxes = {{Kind::Question, QStringLiteral("no")},
                         {Kind::Question, QStringLiteral("yes")},
                         {Kind::Information, std::nullopt},
                         {Kind::Question, QStringLiteral("yes")},
                         {Kind::Information, std::nullopt}};
    EXPECT_FALSE(run(
        [&](QDialog& d) {
            browser::select(d, book);
            browser::click(d, "btn_delete");  // No: nothing happens
            EXPECT_TRUE(QFile::exists(book));
            browser::click(d, "btn_delete");  // Yes
            EXPECT_FALSE(QFile::exists(book));
            EXPECT_FALSE(QFile::exists(QStringLiteral("projects/My_Book_backup.json")));
            // The deletion refills the list by itself; the refresh button is not used.
            EXPECT_EQ(browser::paths(d), QStringList{other});
            // The last one: the list falls back to its placeholder, and the dialog stays open.
            browser::select(d, other);
            browser::click(d, "btn_delete");
            EXPECT_EQ(browser::items(d), QStringList{kEmpty});
            EXPECT_TRUE(d.isVisible());
            browser::click(d, "btn_cancel");
        },
        boxes));
    const QString ask =
        QStringLiteral("Hapus proyek ini?\n\nFile: %1\n\nTindakan ini tidak bisa dibatalkan!");
    // The dialog and its five boxes. Index 1 is the refused question, 2 and 3 belong to the first
    // deletion, 4 and 5 to the second.
    ASSERT_EQ(dialogs.records.size(), 6u);
    EXPECT_EQ(dialogs.records[1].title, QStringLiteral("Konfirmasi Hapus"));
    EXPECT_EQ(dialogs.records[1].text, ask.arg(QStringLiteral("My_Book.json")));
    EXPECT_EQ(dialogs.records[3].title, QStringLiteral("Sukses"));
    EXPECT_EQ(dialogs.records[3].text, QStringLiteral("Proyek berhasil dihapus!"));
    EXPECT_EQ(dialogs.records[4].text, ask.arg(QStringLiteral("Lain.json")));
    EXPECT_TRUE(dialogs.all_expectations_met());
}

TEST_F(BrowserTest, ADeletionThatFailsIsShownAndTheListStays) {
    saved(QStringLiteral("a.json"), QStringLiteral("A"), QStringLiteral("2025-01-01T00:00:00"));
    EXPECT_FALSE(run(
        [](QDialog& d) {
            browser::select(d, QStringLiteral("projects/a.json"));
            QFile::remove(QStringLiteral("projects/a.json"));  // gone since the listing
            browser::click(d, "btn_delete");
            // A failed deletion does not refill the list, so the entry stays although its file has
            // gone.
            EXPECT_EQ(browser::paths(d), QStringList{QStringLiteral("projects/a.json")});
            browser::click(d, "btn_cancel");
        },
        {{Kind::Question, QStringLiteral("yes")}, {Kind::Critical, std::nullopt}}));
    ASSERT_EQ(dialogs.records.size(), 3u);
    EXPECT_EQ(dialogs.records[2].title, QStringLiteral("Error"));
    EXPECT_EQ(dialogs.records[2].text,
              QStringLiteral("Gagal menghapus proyek:\nFile tidak ditemukan"));
}

// What is not a saved project is left out of the list; a huge book is listed like any other.
TEST_F(BrowserTest, BadFilesAreLeftOutAndAHugeBookIsListed) {
    saved(QStringLiteral("baik.json"), QStringLiteral("Baik"),
          QStringLiteral("2025-01-01T00:00:00"));
    write_bytes(QStringLiteral("projects/rusak.json"), "ini bukan JSON");
    // A folder whose name ends like a project file, so the suffix alone must not decide what is
    // listed.
    QDir().mkpath(QStringLiteral("projects/folder.json"));
    // Has no table of contents, yet it is expected in the list when it can be read. Its stamp of 3
    // January would put it first.
    write_bytes(QStringLiteral("projects/terkunci.json"),
                R"({"metadata": {"title": "Terkunci"}, "saved_at": "2025-01-03T00:00:00"})");
    QFile::setPermissions(QStringLiteral("projects/terkunci.json"), QFileDevice::Permissions());
    // Asks the system whether the file is really unreadable, because clearing the permissions does
    // not stop every user.
    const bool locked = !QFileInfo(QStringLiteral("projects/terkunci.json")).isReadable();
    constexpr qsizetype kSize = 50 * 1024 * 1024;
    // The head opens the text of chapter 1 and the tail closes it. The stamp stands behind that
    // text, so the date lies at the far end of the file.
    const QByteArray head(R"({"metadata": {"title": "Besar"}, "table_of_contents": [], )"
                          R"("chapters_content": {"1": ")");
    const QByteArray tail(R"("}, "saved_at": "2025-01-02T00:00:00"})");
    // The filler takes what head and tail leave over, which makes the file exactly 50 * 1024 *
    // 1024 = 52428800 bytes long.
    write_bytes(QStringLiteral("projects/besar.json"),
                head + QByteArray(kSize - head.size() - tail.size(), 'a') + tail);

    // Newest first: 2 January, then 1 January. The text that is not JSON and the folder are
    // expected in neither case.
    QStringList expected = {QStringLiteral("projects/besar.json"),
                            QStringLiteral("projects/baik.json")};
    // Run as root, the permission cannot lock the file: it is then an ordinary project.
    if (!locked) expected.prepend(QStringLiteral("projects/terkunci.json"));
    EXPECT_FALSE(run([&](QDialog& d) {
        EXPECT_EQ(browser::paths(d), expected);
        browser::click(d, "btn_cancel");
    }));
}

}  // namespace
