// The window in English: the translation file is whole and covers every text of the window's code,
// a whole road from an idea to a compiled book shows no Indonesian text, and "Bahasa antarmuka"
// is stored as other settings of our own and applies from the next start.
#include <QAbstractButton>
#include <QDialog>
#include <QDirIterator>
#include <QLibraryInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <set>

#include "app/run_app.h"
#include "platform/interface_translation.h"
#include "support/fixture_files.h"
#include "support/wizard_fixture.h"
#include "ui/core_texts.h"

using namespace wizard_fixture;

namespace {

// Goes two folders up from where fixture_files::path resolves, so the tests read the translation
// file and the sources straight from the source tree. Moving the fixtures to another depth breaks
// the paths built on this.
QString source_root() { return fixture_files::path(QStringLiteral("../..")); }

// One message element of a translation file, with the name of the context it stands in. A message
// counts as unfinished until read_ts has seen a usable translation for it.
struct Message {
    QString context;
    QString source;
    QString translation;
    bool finished = false;
};

// Streams through the file once, filling one Message at a time. The checks are EXPECT rather than
// ASSERT because ASSERT needs a function returning void. A file that cannot be opened therefore
// gives a failure and an empty list, not an early stop.
std::vector<Message> read_ts(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    std::vector<Message> messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message m;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"name") {
                // The name comes once, ahead of the messages of its context, so it is kept across
                // them and copied into each new Message.
                context = xml.readElementText();
            } else if (xml.name() == u"message") {
                // Starting from a fresh value keeps the text of the previous message out of one
                // that lacks a source or translation element.
                m = Message{context, {}, {}, false};
            } else if (xml.name() == u"source") {
                m.source = xml.readElementText();
            } else if (xml.name() == u"translation") {
                // The attribute must be read before readElementText(), which moves the reader on
                // to the end tag, where the attributes are gone.
                const QString type = xml.attributes().value(QStringLiteral("type")).toString();
                m.translation = xml.readElementText();
                // A type attribute marks an entry as unfinished, obsolete or vanished, so its mere
                // presence rules the entry out. An empty translation is ruled out too, even
                // without the mark.
                m.finished = type.isEmpty() && !m.translation.isEmpty();
            }
        } else if (xml.isEndElement() && xml.name() == u"message") {
            messages.push_back(m);
        }
    }
    // This also catches child elements inside a source or translation, such as plural forms:
    // readElementText() raises an error on them by default. Plural messages would need their own
    // branch above.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

// Gives the distinct markers in sorted order, so a translation may reorder or repeat them but not
// lose or add one: "%2 of %1, %1" gives %1 and %2. Only a percent sign followed by digits counts;
// "%n" and "%L1" are not seen.
QStringList placeholders(const QString& text) {
    static const QRegularExpression marker(QStringLiteral("%\\d+"));
    QStringList found;
    for (auto it = marker.globalMatch(text); it.hasNext();) found << it.next().captured();
    found.sort();
    found.removeDuplicates();
    return found;
}

// Every text of the translation has a finished translation that keeps its placeholders.
void expect_complete(const std::vector<Message>& messages) {
    // Without this an empty list, as from a file that could not be read, would pass the loop below
    // untested.
    EXPECT_FALSE(messages.empty());
    for (const Message& m : messages) {
        EXPECT_TRUE(m.finished) << "no English for " << m.context.toStdString() << ": "
                                << m.source.toStdString();
        // "Bab %1: %2" and "Chapter %1: %2" both give %1 and %2 and pass. A translation that
        // dropped %2 would lose a filled-in value in the window.
        EXPECT_EQ(placeholders(m.translation), placeholders(m.source)) << m.source.toStdString();
    }
}

// Looks only at the entries the file already has. A text that was never entered in it is found by
// the next test.
TEST(InterfaceTranslation, TheEnglishFileIsComplete) {
    expect_complete(read_ts(source_root() + QStringLiteral("/translations/liravon_en.ts")));
}

// lupdate over the window's code and the services' (their texts for the window) into a copy of the
// file: a text the code shows that the file lacks comes out unfinished.
TEST(InterfaceTranslation, TheEnglishFileCoversEveryTextOfTheWindowsCode) {
    QString lupdate;
    // Both Qt folders are tried and the later hit wins; the search path is asked only when neither
    // has the tool. A missing lupdate fails the test instead of skipping it.
    for (const auto where : {QLibraryInfo::LibraryExecutablesPath, QLibraryInfo::BinariesPath}) {
        const QString candidate = QLibraryInfo::path(where) + QStringLiteral("/lupdate");
        if (QFileInfo(candidate).isExecutable()) lupdate = candidate;
    }
    if (lupdate.isEmpty()) lupdate = QStandardPaths::findExecutable(QStringLiteral("lupdate"));
    ASSERT_FALSE(lupdate.isEmpty()) << "lupdate (qt6-l10n-tools) is needed";

    QStringList sources;
    // A new source folder with texts for the window has to be added here, or its texts go
    // unchecked. Of src/app only run_app.cpp is scanned, added below the loop.
    for (const char* folder : {"/src/ui", "/src/modules", "/src/platform", "/src/config"}) {
        for (QDirIterator it(source_root() + QString::fromLatin1(folder),
                             {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            sources << it.next();
    }
    sources << source_root() + QStringLiteral("/src/app/run_app.cpp");
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("liravon_en.ts"));
    ASSERT_TRUE(QFile::copy(source_root() + QStringLiteral("/translations/liravon_en.ts"), copy));
    // QFile::copy takes over the permissions of the source, so a copy from a read-only tree could
    // not be updated by lupdate.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QProcess run;
    // With -no-obsolete, entries whose text has left the code are dropped from the copy; kept,
    // they would carry a type mark and fail expect_complete. The original file is never passed to
    // lupdate, so the run leaves it alone.
    run.start(lupdate,
              sources + QStringList{QStringLiteral("-locations"), QStringLiteral("none"),
                                    QStringLiteral("-no-obsolete"), QStringLiteral("-ts"), copy});
    // Allows two minutes. The wait also returns false when the tool could not be started, so that
    // case stops here as well.
    ASSERT_TRUE(run.waitForFinished(120000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    expect_complete(read_ts(copy));
}

// Words that only an Indonesian text holds.
const std::set<QString>& indonesian_words() {
    // Built on the first call and then shared, as indonesian_in asks for it on each word it meets.
    static const std::set<QString> words = [] {
        std::set<QString> out;
        // Entries must be lower case, because the lookup lowers the word it searches for. A word
        // that is also English must stay out, or correct English texts would fail.
        for (const char* w :
             {"bab",        "judul",     "dan",       "yang",       "untuk",       "dengan",
              "tidak",      "berhasil",  "sedang",    "pilih",      "simpan",      "proyek",
              "buku",       "daftar",    "isi",       "semua",      "pengaturan",  "bahasa",
              "jumlah",     "masukkan",  "tambahkan", "kutipan",    "tabel",       "hasil",
              "lanjut",     "lanjutkan", "sukses",    "konfirmasi", "gagal",       "kompilasi",
              "analisis",   "sudah",     "belum",     "akan",       "muncul",      "dari",
              "atau",       "jika",      "contoh",    "biaya",      "harga",       "saldo",
              "terpotong",  "tampilkan", "gaya",      "penulisan",  "kata",        "halaman",
              "sampul",     "otomatis",  "konteks",   "antarbab",   "paralel",     "cadangan",
              "penalaran",  "hemat",     "estimasi",  "hitung",     "muat",        "hapus",
              "buat",       "baru",      "aktif",     "kosong",     "tersimpan",   "antarmuka",
              "menit",      "proses",    "pastikan",  "koneksi",    "cukup",       "waktu",
              "ditulis",    "dibuat",    "utama",     "audiens",    "kreativitas", "berhenti",
              "dihentikan", "batal",     "tutup",     "ini",        "di",          "ke",
              "anda",       "silakan",   "terlebih",  "dahulu",     "lengkap",     "tersedia",
              "siap",       "ebooknya",  "ide",       "terakhir",   "ada",         "perubahan"})
            out.insert(QString::fromLatin1(w));
        return out;
    }();
    return words;
}

// Compares whole runs of letters, ignoring case: "Bab 3: Harvest" gives "bab", while "edition"
// does not match "di". Digits, underscores and punctuation split words, so a file name such as
// "buku_1" is caught too. Repeated words are listed again.
QStringList indonesian_in(const QString& text) {
    static const QRegularExpression word(QStringLiteral("[\\p{L}]+"));
    QStringList found;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured().toLower();
        if (indonesian_words().count(w)) found << w;
    }
    return found;
}

// Every text a widget of `root` shows or would show: labels, buttons, boxes, tabs, menus, tool
// tips, placeholders, list and box items, text fields.
QStringList shown_texts(QWidget* root) {
    QStringList out;
    // Blank texts are dropped, but the others are kept untrimmed, since expect_english also
    // compares them with the translation sources character by character.
    const auto add = [&](const QString& text) {
        if (!text.trimmed().isEmpty()) out << text;
    };
    // findChildren searches the whole tree, hidden widgets included, but leaves out the root
    // itself, which is why it is put in front.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        add(w->windowTitle());
        add(w->toolTip());
        if (auto* label = qobject_cast<QLabel*>(w)) add(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) add(button->text());
        if (auto* group = qobject_cast<QGroupBox*>(w)) add(group->title());
        if (auto* line = qobject_cast<QLineEdit*>(w)) add(line->placeholderText());
        if (auto* edit = qobject_cast<QTextEdit*>(w)) {
            add(edit->placeholderText());
            add(edit->toPlainText());
        }
        // The book's languages are named in their own words, whatever the window's language.
        auto* combo = qobject_cast<QComboBox*>(w);
        if (combo && combo->objectName() != QLatin1String("book_language_combo")) {
            // Goes through the whole list, not just the current entry, so a choice nobody has
            // selected yet is checked as well.
            for (int i = 0; i < combo->count(); ++i) add(combo->itemText(i));
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) add(tabs->tabText(i));
        }
        if (auto* list = qobject_cast<QListWidget*>(w)) {
            for (int i = 0; i < list->count(); ++i) add(list->item(i)->text());
        }
        if (auto* menu = qobject_cast<QMenu*>(w)) add(menu->title());
        if (auto* bar = qobject_cast<QProgressBar*>(w)) add(bar->text());
        // Menu entries are actions rather than child widgets, so they are collected here. An
        // action without a tool tip of its own returns its text there, which only adds a harmless
        // duplicate.
        for (QAction* action : w->actions()) {
            add(action->text());
            add(action->toolTip());
        }
    }
    return out;
}

// Runs the window with both the interface and the book in English, so neither the window's texts
// nor the generated book's fixed words should be Indonesian.
class EnglishWindowTest : public WizardTest {
  protected:
    void SetUp() override {
        // The languages are passed to start() because the window takes its texts while it is
        // built; setting them afterwards would leave it in Indonesian.
        app.start(AppFixture::test_key, {{"interface_language", "en"}, {"book_language", "en"}});
        app.window->show();
    }

    // Fails on every text that holds an Indonesian word or that the translation has in
    // Indonesian but was shown untranslated.
    void expect_english(const QStringList& texts, const char* where) {
        // Sources whose English differs from them, read once for the whole run. Entries that are
        // the same in both languages are left out, as showing them is correct.
        static const std::set<QString> untranslated = [] {
            std::set<QString> out;
            for (const Message& m :
                 read_ts(source_root() + QStringLiteral("/translations/liravon_en.ts")))
                if (m.translation != m.source) out.insert(m.source);
            return out;
        }();
        for (const QString& text : texts) {
            // The two checks complement each other. The set finds a source shown word for word,
            // even if the word list knows none of its words. A filled-in text such as "Bab 3:
            // Harvest" no longer equals its source "Bab %1: %2", so only the word list finds it.
            EXPECT_TRUE(indonesian_in(text).isEmpty() && !untranslated.count(text))
                << where << ": " << text.toStdString() << " ["
                << indonesian_in(text).join(QLatin1Char(' ')).toStdString() << "]";
        }
    }
    void expect_window_english(const char* where) {
        expect_english(shown_texts(app.window.get()), where);
    }
    // Reads the records gathered since the start, so one call at the end of a test covers the
    // boxes of its earlier steps. Records of opened folders are passed over.
    void expect_boxes_english() {
        QStringList texts;
        for (const auto& record : app.dialogs.records) {
            if (record.kind == Kind::OpenFolder) continue;
            texts << record.title << record.text;
        }
        expect_english(texts, "dialog");
    }
};

TEST_F(EnglishWindowTest, TheWholeRoadFromIdeaToBookIsInEnglish) {
    // Without a translator the checks below would fail one after another; stopping here names the
    // real cause.
    ASSERT_TRUE(app.translator);
    expect_window_english("at start");
    EXPECT_EQ(app.window->tabs->tabText(2), QStringLiteral("⚙️ Settings"));
    EXPECT_EQ(button("btn_generate_titles")->text(), QStringLiteral("🤖 Generate Titles"));

    w<QLineEdit>("idea_input")->setText(QStringLiteral("Growing vegetables in a small garden"));
    // The reply and the expected box are queued before the click, because the click is what starts
    // the request.
    app.service.reply_text(
        QStringLiteral("Home Garden Guide\nA Mini Garden for Beginners\nHydroponics Made Easy"));
    app.dialogs.expect(Kind::Information);
    button("btn_generate_titles")->click();
    // Read straight after the click, before the test waits and lets the answer be handled; after
    // the wait the status already reports success.
    EXPECT_EQ(status(), QStringLiteral("🔄 Generating titles..."));
    ASSERT_TRUE(wait_for_boxes(1));
    EXPECT_EQ(status(), QStringLiteral("✅ Titles generated successfully!"));
    expect_window_english("after step 1");

    // Row 1 is the second title of the reply, "A Mini Garden for Beginners". The PDF's file name
    // is searched by it further down.
    w<QListWidget>("titles_list")->setCurrentRow(1);
    app.service.reply_text(QStringLiteral(
        "MAIN NICHE: Home Gardening\n\nSUB-NICHES:\n- Vegetables\n- Hydroponics\n- Compost\n\n"
        "TARGET AUDIENCE: Home owners without much land.\n\n"
        "SEO KEYWORDS: gardening, hydroponics, compost, vegetables, home"));
    button("btn_select_title")->click();
    // This step raises no box on success, so the status text is what the test waits for.
    ASSERT_TRUE(spin_until([&] { return status() == QStringLiteral("✅ Niche analysis done!"); }));
    EXPECT_TRUE(w<QTextEdit>("niche_result")
                    ->toPlainText()
                    .contains(QStringLiteral("Main Niche: Home Gardening")));
    expect_window_english("after step 2");

    // Five chapters are asked for but the reply names three, and the list follows the reply: three
    // rows, and later three chapter texts.
    w<QSpinBox>("num_chapters_spin")->setValue(5);
    app.service.reply_text(QStringLiteral(
        "Chapter 1: Knowing the Soil\nChapter 2: Choosing Seeds\nChapter 3: Harvest"));
    app.dialogs.expect(Kind::Information);
    button("btn_generate_toc")->click();
    ASSERT_TRUE(wait_for_boxes(2));
    auto* toc = w<QListWidget>("toc_list");
    ASSERT_EQ(toc->count(), 3);
    EXPECT_EQ(toc->item(2)->text(), QStringLiteral("Chapter 3: Harvest"));
    expect_window_english("after step 3");

    // Drops the requests of the earlier steps, so the loop over step_requests() below sees only
    // those for chapters.
    app.service.clear_requests();
    for (int i = 1; i <= 3; ++i)
        app.service.reply_text(QStringLiteral("## Part %1\n\nText of chapter %1.").arg(i));
    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    app.dialogs.expect(Kind::Information);
    button("btn_generate_chapters")->click();
    // The number is the total since the start: one box for the titles, one for the table of
    // contents, then the question and the closing message of this step.
    ASSERT_TRUE(wait_for_boxes(4));
    EXPECT_EQ(status(), QStringLiteral("✅ All chapters written successfully!"));
    // The English book's requests, and the chapter labels the preview reads back.
    for (const auto& request : app.service.step_requests()) {
        EXPECT_TRUE(QString::fromStdString(request.json["messages"].back()["content"])
                        .startsWith(QStringLiteral("\nWrite the complete content")));
    }
    auto* combo = w<QComboBox>("preview_chapter_combo");
    EXPECT_EQ(combo->currentText(), QStringLiteral("Chapter 1: Knowing the Soil"));
    const int third = combo->findText(QStringLiteral("Chapter 3: Harvest"));
    // An index of -1 would clear the selection instead of failing, so the hit is checked before it
    // is used.
    ASSERT_GE(third, 0);
    combo->setCurrentIndex(third);
    EXPECT_EQ(w<QTextEdit>("preview_text")->toPlainText(),
              QStringLiteral("## Part 3\n\nText of chapter 3."));
    expect_window_english("after step 4");

    // The preview's editor, as the chapter's text is looked at and left.
    app.dialogs.expect_dialog([&](QDialog& dialog) {
        expect_english(shown_texts(&dialog), "edit dialog");
        dialog.reject();
    });
    button("btn_edit_chapter")->click();

    app.dialogs.expect(Kind::Question, QStringLiteral("no"));
    button("btn_compile")->click();
    EXPECT_EQ(status(), QStringLiteral("📦 Compiling the ebook (PDF)..."));
    ASSERT_TRUE(spin_until([&] { return app.dialogs.records.size() >= 6; }));
    EXPECT_EQ(status(), QStringLiteral("✅ Ebook created successfully!"));
    const QString pdf = only_file(QStringLiteral("output"), QStringLiteral("A_Mini_Garden_*.pdf"));
    ASSERT_FALSE(pdf.isEmpty());
    // The English book's own fixed words.
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        // The final "-" sends the text to standard output, which ends up in out. Where pdftotext
        // is not installed these checks are skipped and the rest of the test goes on.
        const QString text = run_tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).out;
        EXPECT_TRUE(text.contains(QStringLiteral("Chapter 3: Harvest"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Contents")));
        EXPECT_FALSE(text.contains(QStringLiteral("Daftar Isi")));
        EXPECT_FALSE(text.contains(QStringLiteral("Bab ")));
    }
    expect_window_english("after step 5");

    // Tools › Generate Summary, its result dialog looked at and its result thrown away.
    app.service.reply_text(QStringLiteral("**KEY TAKEAWAYS:**\n- Harvest early."));
    app.dialogs.expect_dialog([&](QDialog& dialog) {
        expect_english(shown_texts(&dialog), "result dialog");
        dialog.reject();
    });
    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    app.find<QAction>(QStringLiteral("action_generate_summary"))->trigger();
    // The summary arrives after trigger() has returned, so the test waits until the dialog and the
    // question after it have both been met before reading the window.
    ASSERT_TRUE(spin_until([&] { return app.dialogs.all_expectations_met(); }));
    expect_window_english("after a summary");

    // File › Load Project: the project browser.
    app.dialogs.expect(Kind::Question, QStringLiteral("no"));
    // Answering no ends the action before the browser opens, so no dialog is expected this time.
    // The second trigger answers yes and reaches it.
    app.find<QAction>(QStringLiteral("action_load_project"))->trigger();
    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    app.dialogs.expect_dialog([&](QDialog& dialog) {
        expect_english(shown_texts(&dialog), "project browser");
        dialog.reject();
    });
    app.find<QAction>(QStringLiteral("action_load_project"))->trigger();

    // Help › About.
    app.dialogs.allow(Kind::About);
    app.find<QAction>(QStringLiteral("action_about"))->trigger();
    // Called last so that it takes in the boxes of the whole road.
    expect_boxes_english();
    EXPECT_TRUE(app.dialogs.all_expectations_met());
}

TEST_F(WizardTest, InterfaceLanguageIsSavedWhenNotTheDefaultAndAppliesAfterARestart) {
    auto* choice = w<QComboBox>("interface_language_combo");
    EXPECT_EQ(choice->currentText(), QStringLiteral("🌐 Bahasa antarmuka: Indonesia"));
    QStringList offered;
    for (int i = 0; i < choice->count(); ++i) offered << choice->itemData(i).toString();
    // The stored codes, not the labels, are what the settings file holds, and "id" stands for the
    // default.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("id"), QStringLiteral("en")}));

    // An unchanged save says nothing of a restart and writes no member.
    app.dialogs.expect(Kind::Information);
    button("btn_save_settings")->click();
    EXPECT_FALSE(read_json(QStringLiteral("config/settings.json")).contains("interface_language"));
    EXPECT_FALSE(app.dialogs.records.back().text.contains(QStringLiteral("dimulai ulang")));

    // Looked up by code, since the labels depend on the language the window is shown in.
    choice->setCurrentIndex(choice->findData(QStringLiteral("en")));
    app.dialogs.expect(Kind::Information);
    button("btn_save_settings")->click();
    EXPECT_EQ(read_json(QStringLiteral("config/settings.json"))["interface_language"], "en");
    EXPECT_EQ(
        app.dialogs.records.back().text,
        QStringLiteral("✅ Pengaturan berhasil disimpan!\n\n🤖 AI Engine siap digunakan!\n\n"
                       "🌐 Bahasa antarmuka yang baru berlaku setelah aplikasi dimulai "
                       "ulang."));
    // Still the window's own texts until the next start.
    EXPECT_EQ(button("btn_generate_titles")->text(), QStringLiteral("🤖 Generate Judul"));

    // The next start reads it.
    app.window.reset();
    // The restart is played out with the same services: the old window is gone, the translation is
    // installed, and only then is the new window built. The other way round the new window would
    // still take the Indonesian texts.
    app.translator = install_interface_translation(*app.services);
    ASSERT_TRUE(app.translator);
    app.window = std::make_unique<MainWindow>(*app.services, app.dialogs);
    EXPECT_EQ(button("btn_generate_titles")->text(), QStringLiteral("🤖 Generate Titles"));
    EXPECT_EQ(w<QComboBox>("interface_language_combo")->currentText(),
              QStringLiteral("🌐 Interface language: English"));

    // Back to the default: the member goes.
    auto* again = w<QComboBox>("interface_language_combo");
    // The box was looked up again because choice pointed into the window destroyed above.
    again->setCurrentIndex(again->findData(QStringLiteral("id")));
    app.dialogs.expect(Kind::Information);
    button("btn_save_settings")->click();
    EXPECT_FALSE(read_json(QStringLiteral("config/settings.json")).contains("interface_language"));
    // The message is in English even though Indonesian was just chosen: the change waits for the
    // next start, as it did in the other direction.
    EXPECT_TRUE(app.dialogs.records.back().text.endsWith(
        QStringLiteral("The new interface language applies after the application is restarted.")));
}

TEST(InterfaceTranslation, ALanguageWithoutATranslationKeepsTheWindowsOwnTexts) {
    QString error;
    // "id" is the language the window's texts are written in, so there is nothing to install and
    // no error. It must come before "xx", which fills the same error string.
    EXPECT_FALSE(interface_translation::install(QStringLiteral("id"), &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(interface_translation::install(QStringLiteral("xx"), &error));
    EXPECT_EQ(error, QStringLiteral("no translation of the window into \"xx\" (liravon_xx.qm)"));
    const auto english = interface_translation::install(QStringLiteral("en"));
    ASSERT_TRUE(english);
    // translate() only looks the text up, so the placeholders come back unfilled.
    EXPECT_EQ(QCoreApplication::translate("ChapterLabel", "Bab %1: %2"),
              QStringLiteral("Chapter %1: %2"));
}

// The services' texts shown in the window's language; their log lines stay as they are.
TEST(InterfaceTranslation, TheServicesTextsAreShownInTheWindowsLanguage) {
    // Each pair is a service's text and its English form. Both loops below use it: without a
    // translation the first text must come back unchanged, with one it must become the second.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Gagal generate TOC", "Failed to generate the TOC"},
        {"Menunggu batas laju: 12 s", "Waiting for the rate limit: 12 s"},
        // What was filled in stays as it is, placeholders and all.
        {"Generating chapter 2/5: Soil %1 & %2", "Generating chapter 2/5: Soil %1 & %2"},
        {"Data tidak lengkap: metadata tidak ada", "Incomplete data: metadata is missing"},
        {"a service's own error", "a service's own error"},
        // A step's failure and the cause under it: the fixed words translated, the service's
        // message as it is, even where it reads like one of our texts.
        {"Gagal generate TOC\nPesan layanan: Dihentikan\nTOC belum di-generate",
         "Failed to generate the TOC\nThe service's message: Dihentikan\nTOC belum di-generate"},
        {"Idea tidak ada\nno idea\nGagal generate titles",
         "There is no idea\nno idea\nFailed to generate titles"},
        {"Model hanya menulis penalaran (reasoning) dan tidak menulis teks apa pun. Naikkan "
         "\"Cadangan token penalaran\" di tab Settings, lalu coba lagi.",
         "The model wrote only reasoning and no text at all. Raise \"Reasoning token allowance\" "
         "on the Settings tab, then try again."},
    };
    // Has to run before the English is installed, and would also fail if an earlier test left its
    // translator in place.
    for (const auto& [text, own] : cases)
        EXPECT_EQ(core_texts::shown(QString::fromUtf8(text)), QString::fromUtf8(text)) << text;
    const auto english = interface_translation::install(QStringLiteral("en"));
    ASSERT_TRUE(english);
    for (const auto& [text, translated] : cases)
        EXPECT_EQ(core_texts::shown(QString::fromUtf8(text)), QString::fromUtf8(translated))
            << text;
}

TEST_F(EnglishWindowTest, AFailedStepIsShownInEnglishAndLoggedAsBefore) {
    w<QLineEdit>("idea_input")->setText(QStringLiteral("Growing vegetables in a small garden"));
    // An empty reply makes the step fail without a further cause, so the box holds the one line
    // about the failed step.
    app.service.reply_text(QString());
    app.dialogs.expect(Kind::Critical);
    button("btn_generate_titles")->click();
    ASSERT_TRUE(wait_for_boxes(1));
    EXPECT_EQ(app.dialogs.records[0].title, QStringLiteral("Error"));
    EXPECT_EQ(app.dialogs.records[0].text, QStringLiteral("Error: Failed to generate titles"));
    // The same failure is logged in Indonesian, which shows that the translation happens on the
    // way to the box and not where the message is made.
    EXPECT_TRUE(QString::fromUtf8(read_all(QStringLiteral("logs/app.log")))
                    .contains(QStringLiteral("ERROR - Error in step1: Gagal generate titles")));
}

// The cause of a failed request is made in the program's own words: the log keeps them whatever
// the window's language, and only the box translates.
TEST_F(EnglishWindowTest, AFailuresCauseIsLoggedInTheProgramsWordsAndShownInEnglish) {
    w<QLineEdit>("idea_input")->setText(QStringLiteral("Growing vegetables in a small garden"));
    app.service.reply_invalid_api_key();
    app.dialogs.expect(Kind::Critical);
    button("btn_generate_titles")->click();
    ASSERT_TRUE(wait_for_boxes(1));
    // The first line names the failed step and the second its cause; both are translated
    // separately from the text the log receives.
    EXPECT_EQ(app.dialogs.records[0].text,
              QStringLiteral("Error: Failed to generate titles\nThe service refused the API key "
                             "(401). Check the API key on the Settings tab."));
    const QString log = QString::fromUtf8(read_all(QStringLiteral("logs/app.log")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("ERROR - Error in step1: Gagal generate titles\nAPI "
                                    "key ditolak oleh layanan (401). Periksa API key di "
                                    "tab Settings.")))
        << log.toStdString();
    // "refused" occurs only in the English form of the cause, so finding it here would mean the
    // translated text had reached the log.
    EXPECT_FALSE(log.contains(QStringLiteral("refused"))) << log.toStdString();
}

}  // namespace
