// The wizard through the window: the whole road from an idea to the three book formats, every
// step's checks and failures, and the completions the worker hands back.

#include "support/chapter_box.h"
#include "support/wizard_fixture.h"
#include "ui/pages/wizard_page.h"

using namespace wizard_fixture;

namespace {

// One window runs all five steps in turn, and each step needs what the one before it left: a
// project, a title, a table of contents, the chapters. Every step follows the same order: queue
// the service's reply, announce the boxes, click, check the busy state, wait, then check the
// result.
TEST_F(WizardTest, WholeRoadFromIdeaToPdfDocxAndEpub) {
    // Step 1: titles.
    w<QLineEdit>("idea_input")->setText(QStringLiteral("  Berkebun sayur di halaman rumah  "));
    // The reply has to be queued before the click, because the click starts the request. Each line
    // of it becomes one row of the titles list, so three lines give three rows.
    app.service.reply_text(QStringLiteral(
        "Panduan Berkebun di Rumah\nKebun Mini untuk Pemula\nHidroponik Tanpa Ribet"));
    app.dialogs.expect(Kind::Information);
    button("btn_generate_titles")->click();
    // These three checks run straight after the click, before the wait below handles any events,
    // so they see the busy state and not the finished one.
    EXPECT_FALSE(button("btn_generate_titles")->isEnabled());
    EXPECT_EQ(status(), QStringLiteral("🔄 Generating titles..."));
    EXPECT_EQ(progress(), 10);
    // The number is the running total of boxes since the test began, not the boxes of this step.
    // That is why the later waits ask for 2, 4, 6, 7 and 8.
    ASSERT_TRUE(wait_for_boxes(1));
    auto* titles = w<QListWidget>("titles_list");
    ASSERT_EQ(titles->count(), 3);
    EXPECT_EQ(titles->item(1)->text(), QStringLiteral("Kebun Mini untuk Pemula"));
    EXPECT_EQ(status(), QStringLiteral("✅ Judul berhasil digenerate!"));
    EXPECT_EQ(progress(), 20);
    EXPECT_TRUE(button("btn_generate_titles")->isEnabled());
    EXPECT_TRUE(button("btn_select_title")->isEnabled());
    auto project = generator().current_project;
    ASSERT_TRUE(project);
    EXPECT_EQ(json_io::string_or(project->metadata, "idea", {}),
              QStringLiteral("Berkebun sayur di halaman rumah"));
    // The project is kept in two places: a working file in its own folder and a copy in the
    // library, named after the project. Both paths are taken now, and the later steps read the
    // files back from disk.
    const QString working_file = *project->project_path + QStringLiteral("/project.json");
    const QString library_file = QStringLiteral("projects/%1.json").arg(project->project_name());

    // Step 2: pick a title and analyse its niche (no box; the library gets its first copy).
    titles->setCurrentRow(1);
    // The reply follows the layout the analysis is parsed from: a headed line for each field and a
    // dash for each sub-niche. The checks below find the same values under the window's own
    // labels, with a bullet in place of the dash.
    app.service.reply_text(QStringLiteral(
        "NICHE UTAMA: Berkebun Rumahan\n\nSUB-NICHE:\n- Tanaman Sayur\n- Hidroponik\n- Kompos\n\n"
        "TARGET AUDIENCE: Pemilik rumah tanpa lahan luas.\n\n"
        "SEO KEYWORDS: berkebun, hidroponik, kompos, sayur, rumah"));
    button("btn_select_title")->click();
    EXPECT_EQ(status(), QStringLiteral("📊 Sedang analisis niche..."));
    EXPECT_EQ(progress(), 25);
    // This step opens no box on success, so there is no box to count and the wait watches the
    // status text instead.
    ASSERT_TRUE(
        spin_until([&] { return status() == QStringLiteral("✅ Analisis niche selesai!"); }));
    EXPECT_EQ(progress(), 35);
    EXPECT_TRUE(button("btn_generate_toc")->isEnabled());
    const QString niche_shown = w<QTextEdit>("niche_result")->toPlainText();
    EXPECT_TRUE(niche_shown.contains(QStringLiteral("Niche Utama: Berkebun Rumahan")))
        << niche_shown.toStdString();
    EXPECT_TRUE(niche_shown.contains(QStringLiteral("• Hidroponik")));
    EXPECT_TRUE(niche_shown.contains(QStringLiteral("berkebun, hidroponik, kompos, sayur, rumah")));
    // Row 1 was selected, and rows count from zero, so the title on disk must be the second line
    // of the reply.
    EXPECT_EQ(read_json(library_file)["metadata"]["title"], "Kebun Mini untuk Pemula");

    // Step 3: table of contents.
    w<QSpinBox>("num_chapters_spin")->setValue(5);
    // Five lines answer the five chapters asked for in the spin box. The list, the library file
    // and the chapter loop below all rely on that count.
    app.service.reply_text(
        QStringLiteral("Bab 1: Mengenal Tanah\nBab 2: Memilih Bibit\n"
                       "Bab 3: Menyiram\nBab 4: Pupuk Alami\nBab 5: Panen"));
    app.dialogs.expect(Kind::Information);
    button("btn_generate_toc")->click();
    EXPECT_EQ(status(), QStringLiteral("📚 Sedang membuat daftar isi..."));
    EXPECT_EQ(progress(), 40);
    ASSERT_TRUE(wait_for_boxes(2));
    auto* toc = w<QListWidget>("toc_list");
    ASSERT_EQ(toc->count(), 5);
    EXPECT_EQ(toc->item(0)->text(), QStringLiteral("Bab 1: Mengenal Tanah"));
    EXPECT_EQ(toc->item(4)->text(), QStringLiteral("Bab 5: Panen"));
    EXPECT_EQ(status(), QStringLiteral("✅ Daftar isi berhasil dibuat!"));
    EXPECT_EQ(progress(), 50);
    EXPECT_TRUE(button("btn_generate_chapters")->isEnabled());
    EXPECT_EQ(read_json(library_file)["table_of_contents"].size(), 5u);

    // Step 4: every chapter, both options ticked; each report shows as it arrives.
    w<QCheckBox>("checkbox_add_tables")->setChecked(true);
    w<QCheckBox>("checkbox_add_quotes")->setChecked(true);
    // Forgets the title, niche and contents requests, so that index 0 of the requests read further
    // down is chapter 1.
    app.service.clear_requests();
    // The replies are handed out in the order they are queued, and each carries its own number, so
    // a text stored under the wrong chapter would show. Each has eight words (Bagian, 1, Isi, bab,
    // nomor, 1, tentang, kebun), which makes the 40 of the summary box.
    for (int i = 1; i <= 5; ++i) {
        app.service.reply_text(
            QStringLiteral("## Bagian %1\n\nIsi bab nomor %1 tentang kebun.").arg(i));
    }
    // Declared before the watcher, so it is destroyed after it: the connection ends with the
    // watcher and cannot write to a list that is gone.
    QStringList shown;
    QObject watcher;
    // The slot ignores the signal's arguments and reads the label and the bar, so the list shows
    // what the window displayed and not just what was sent. It has to be connected before the
    // click, or the first reports could be missed.
    QObject::connect(app.window->generator_thread.get(), &GeneratorThread::progress_update,
                     &watcher, [&](const QString&, int) {
                         shown << QStringLiteral("%1 @%2").arg(status()).arg(progress());
                     });
    // Boxes are announced in the order they open: the question comes first, and only a yes starts
    // the writing that ends in the information box.
    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    app.dialogs.expect(Kind::Information);
    button("btn_generate_chapters")->click();
    EXPECT_EQ(status(), QStringLiteral("✍️ Sedang menulis semua bab..."));
    // Still the 50 left by the table of contents; the bar moves with the first chapter's report.
    EXPECT_EQ(progress(), 50);
    ASSERT_TRUE(wait_for_boxes(4));
    // The bar shows finished chapters as a share of all: 1 of 5 is 20, 2 of 5 is 40, up to 100.
    // Comparing the whole list also catches a report that is missing, doubled or out of order.
    EXPECT_EQ(shown, QStringList({QStringLiteral("Generating chapter 1/5: Mengenal Tanah @20"),
                                  QStringLiteral("Generating chapter 2/5: Memilih Bibit @40"),
                                  QStringLiteral("Generating chapter 3/5: Menyiram @60"),
                                  QStringLiteral("Generating chapter 4/5: Pupuk Alami @80"),
                                  QStringLiteral("Generating chapter 5/5: Panen @100")}));
    EXPECT_EQ(status(), QStringLiteral("✅ Semua bab berhasil ditulis!"));
    EXPECT_EQ(progress(), 100);
    EXPECT_TRUE(button("btn_compile")->isEnabled());
    // Both options reached every chapter request.
    const auto requests = app.service.step_requests();
    // Fatal on purpose, because the loop below indexes five requests and would read past the end
    // if there were fewer.
    ASSERT_EQ(requests.size(), 5u);
    const QStringList chapter_titles = {QStringLiteral("Mengenal Tanah"),
                                        QStringLiteral("Memilih Bibit"), QStringLiteral("Menyiram"),
                                        QStringLiteral("Pupuk Alami"), QStringLiteral("Panen")};
    for (int i = 0; i < 5; ++i) {
        // Builds the prompt with the function the program has for it, passing true for tables and
        // quotes. If either tick were lost on the way, the text sent would differ from this one.
        const QString prompt =
            ai_parsers::chapter_prompt(QString::number(i + 1), chapter_titles[i],
                                       QStringLiteral("professional"), 2000, true, true);
        // The prompt is the last message of the request, whatever comes before it. The index is
        // printed on failure to tell which chapter differs.
        EXPECT_EQ(json_io::qstr(requests[i].json["messages"].back()["content"].get<std::string>()),
                  prompt)
            << i;
    }
    // The preview shows the first chapter.
    auto* combo = w<QComboBox>("preview_chapter_combo");
    ASSERT_EQ(chapter_box::count(combo), 5);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Bab 1: Mengenal Tanah"));
    EXPECT_EQ(w<QTextEdit>("preview_text")->toPlainText(),
              QStringLiteral("## Bagian 1\n\nIsi bab nomor 1 tentang kebun."));
    // Chapter texts are keyed by the chapter number as a string, counted from 1, so the fifth
    // chapter is under "5" and not at index 4.
    const Json saved = read_json(library_file);
    EXPECT_EQ(saved["chapters_content"].size(), 5u);
    EXPECT_EQ(saved["chapters_content"]["5"], "## Bagian 5\n\nIsi bab nomor 5 tentang kebun.");
    // The working file is checked apart from the library copy, since a save that reached only one
    // of them would leave the two out of step.
    const Json working = read_json(working_file);
    EXPECT_EQ(working["metadata"]["title"], "Kebun Mini untuk Pemula");
    EXPECT_EQ(working["metadata"]["niche"], "Berkebun Rumahan");
    EXPECT_EQ(working["table_of_contents"].size(), 5u);
    EXPECT_EQ(working["chapters_content"]["3"], "## Bagian 3\n\nIsi bab nomor 3 tentang kebun.");

    // Step 5: PDF (open the folder), then DOCX (do not).
    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    // A yes to the question opens the folder, which is recorded like a box. This step therefore
    // adds two records and brings the total to 6.
    app.dialogs.expect(Kind::OpenFolder);
    button("btn_compile")->click();
    EXPECT_EQ(status(), QStringLiteral("📦 Sedang kompilasi ebook (PDF)..."));
    EXPECT_EQ(progress(), 92);
    ASSERT_TRUE(wait_for_boxes(6));
    EXPECT_EQ(status(), QStringLiteral("✅ Ebook berhasil dibuat!"));
    EXPECT_EQ(progress(), 100);
    // The file name has the title with underscores for spaces and then a part that is not known
    // beforehand, so the file is found by pattern.
    const QString pdf =
        only_file(QStringLiteral("output"), QStringLiteral("Kebun_Mini_untuk_Pemula_*.pdf"));
    ASSERT_FALSE(pdf.isEmpty());
    // Index 5 is the sixth record, the opened folder. Canonical paths are compared, so a symbolic
    // link on the way to the working directory makes no difference.
    EXPECT_TRUE(QFileInfo(app.dialogs.records[5].text).isAbsolute());
    EXPECT_EQ(QFileInfo(app.dialogs.records[5].text).canonicalFilePath(),
              QFileInfo(QStringLiteral("output")).canonicalFilePath());

    w<QComboBox>("format_combo")->setCurrentText(QStringLiteral("docx"));
    // A no opens no folder, so this book adds a single record and the total goes from 6 to 7.
    app.dialogs.expect(Kind::Question, QStringLiteral("no"));
    button("btn_compile")->click();
    EXPECT_EQ(status(), QStringLiteral("📦 Sedang kompilasi ebook (DOCX)..."));
    ASSERT_TRUE(wait_for_boxes(7));
    const QString docx =
        only_file(QStringLiteral("output"), QStringLiteral("Kebun_Mini_untuk_Pemula_*.docx"));
    ASSERT_FALSE(docx.isEmpty());

    w<QComboBox>("format_combo")->setCurrentText(QStringLiteral("epub"));
    app.dialogs.expect(Kind::Question, QStringLiteral("no"));
    button("btn_compile")->click();
    EXPECT_EQ(status(), QStringLiteral("📦 Sedang kompilasi ebook (EPUB)..."));
    EXPECT_EQ(progress(), 92);
    ASSERT_TRUE(wait_for_boxes(8));
    EXPECT_EQ(status(), QStringLiteral("✅ Ebook berhasil dibuat!"));
    EXPECT_EQ(progress(), 100);
    EXPECT_TRUE(button("btn_compile")->isEnabled());
    const QString epub =
        only_file(QStringLiteral("output"), QStringLiteral("Kebun_Mini_untuk_Pemula_*.epub"));
    ASSERT_FALSE(epub.isEmpty());

    // The whole way, every box in order.
    const QString summary = QStringLiteral(
        "🎉 Semua bab berhasil ditulis!\n\n"
        "📊 Total: 5 bab\n"
        "📝 Total: 40 kata\n"  // eight words a chapter: "##" is no word
        // 21 prompt and 21 completion tokens a chapter at the listed price of the model
        "💸 Biaya proses ini: 105 token masuk, 105 token keluar · $0.000079 · Rp 1\n"
        "✅ Preview tersedia di tab 'Preview'\n"
        "✅ Proyek otomatis tersimpan\n"
        "✅ Siap untuk compile ke PDF/DOCX\n\n"
        "Lanjut ke STEP 5: Compile Ebook!");
    // The box shows the bare file name and the folder on separate lines, so the directory is cut
    // from the path that the search returned.
    const auto compiled = [](const QString& path) {
        return QStringLiteral(
                   "🎉 Ebook berhasil dibuat!\n\n📁 File: %1\n📂 Lokasi: output\n\nBuka "
                   "folder output?")
            .arg(QFileInfo(path).fileName());
    };
    // Compares kind, title and text in the order the boxes opened. The folder's path was already
    // checked against the output folder above, so its row here only fixes its kind and place.
    expect_boxes(app.dialogs,
                 {{Kind::Information, QStringLiteral("Sukses"),
                   QStringLiteral("Judul berhasil digenerate!\n\nPilih salah satu dari list.")},
                  {Kind::Information, QStringLiteral("Sukses"),
                   QStringLiteral("Daftar isi berhasil dibuat!\n\nLanjut ke Step 4.")},
                  {Kind::Question, QStringLiteral("Konfirmasi"), kConfirmChapters},
                  {Kind::Information, QStringLiteral("✅ Generation Complete!"), summary},
                  {Kind::Question, QStringLiteral("Sukses!"), compiled(pdf)},
                  {Kind::OpenFolder, QString(), app.dialogs.records[5].text},
                  {Kind::Question, QStringLiteral("Sukses!"), compiled(docx)},
                  {Kind::Question, QStringLiteral("Sukses!"), compiled(epub)}});
    // Each box must belong to the main window. An opened folder is left out, since it is not a box
    // with a parent.
    for (const auto& record : app.dialogs.records) {
        if (record.kind != Kind::OpenFolder) {
            EXPECT_EQ(record.parent, app.window.get());
        }
    }

    // Independent readers find the book in both files.
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        // The dash makes pdftotext write to standard output instead of a file. Where the tool is
        // not installed, the search for it gives an empty path and the block is skipped.
        const QString text = run_tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).out;
        EXPECT_TRUE(text.contains(QStringLiteral("Kebun Mini untuk Pemula"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Isi bab nomor 4 tentang kebun.")));
    }
    // The -s option matters here: without it pandoc leaves the document's title out of plain text.
    if (!QStandardPaths::findExecutable(QStringLiteral("pandoc")).isEmpty()) {
        const QString text =
            run_tool(QStringLiteral("pandoc"),
                     {QStringLiteral("-s"), QStringLiteral("-t"), QStringLiteral("plain"), docx})
                .out;
        EXPECT_TRUE(text.contains(QStringLiteral("Kebun Mini untuk Pemula"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Isi bab nomor 4 tentang kebun.")));
    }
    // The EPUB as a store checks it, and as a reader opens it: the title page, every chapter.
    const ToolRun check = epubcheck(epub);
    // Both output streams of the checker are printed on failure, so its own messages are in the
    // test log.
    EXPECT_TRUE(epubcheck_clean(check)) << check.out.toStdString() << check.err.toStdString();
    // Line wrapping is turned off, so that a line break cannot fall inside one of the phrases
    // searched for below.
    const QString book = pandoc(epub, QStringLiteral("epub"),
                                {QStringLiteral("-s"), QStringLiteral("-t"),
                                 QStringLiteral("plain"), QStringLiteral("--wrap=none")});
    for (const char* piece : {"Kebun Mini untuk Pemula", "Bab 1: Mengenal Tanah", "Bab 5: Panen",
                              "Bagian 3", "Isi bab nomor 5 tentang kebun."})
        EXPECT_TRUE(book.contains(QString::fromUtf8(piece))) << piece;
    // Our notes on the niche and the audience stay in the project, out of the book.
    for (const char* note : {"Berkebun Rumahan", "Pemilik rumah tanpa lahan luas."})
        EXPECT_FALSE(book.contains(QString::fromUtf8(note))) << note;
}

TEST_F(WizardTest, StartsAtStepOneWithTheDefinedWidgets) {
    // One value per step button, in step order: a fresh window offers only the first step, and the
    // others open as their input becomes available.
    const bool enabled[] = {true, false, false, false, false};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(button(kStepButtons[i])->isEnabled(), enabled[i]) << i;
    // Ampersands show as written.
    EXPECT_EQ(button("btn_select_title")->text(), QStringLiteral("✅ Pilih Judul && Analisis"));
    // Qt reads a single ampersand in a button or group title as the mark of a shortcut letter. The
    // doubled one in the stored text is what appears as one ampersand on screen.
    QStringList groups;
    for (auto* group : app.window->findChildren<QGroupBox*>()) groups << group->title();
    EXPECT_TRUE(groups.contains(QStringLiteral("📊 STEP 2: Pilih Judul && Analisis Niche")));
    EXPECT_EQ(w<QSpinBox>("num_titles_spin")->minimum(), 3);
    EXPECT_EQ(w<QSpinBox>("num_titles_spin")->maximum(), 10);
    EXPECT_EQ(w<QSpinBox>("num_titles_spin")->value(), 5);
    // A spin box pulls a value outside its range back to the nearest limit. The 5 chapters used in
    // the full run are the lowest count that can be set.
    EXPECT_EQ(w<QSpinBox>("num_chapters_spin")->minimum(), 5);
    EXPECT_EQ(w<QSpinBox>("num_chapters_spin")->maximum(), 30);
    EXPECT_EQ(w<QSpinBox>("num_chapters_spin")->value(), 10);
    EXPECT_EQ(w<QComboBox>("format_combo")->currentText(), QStringLiteral("pdf"));
    auto* formats = w<QComboBox>("format_combo");
    QStringList items;
    for (int i = 0; i < formats->count(); ++i) items << formats->itemText(i);
    EXPECT_EQ(items, QStringList({"pdf", "docx", "epub"}));
    EXPECT_EQ(w<QListWidget>("titles_list")->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(w<QTextEdit>("niche_result")->isReadOnly());
    EXPECT_TRUE(w<QTextEdit>("preview_text")->isReadOnly());
}

// The idea is trimmed and counted in code points: an emoji is one character, not two.
TEST_F(WizardTest, IdeaIsCheckedBeforeAnyProjectIsMade) {
    const QString empty = QStringLiteral("❌ Masukkan ide ebook terlebih dahulu!");
    const QString short_idea = QStringLiteral(
        "❌ Ide terlalu pendek!\n\nJelaskan lebih detail tentang ebook yang ingin Anda buat.");
    // The limit lies between 9 and 10 characters after trimming. "ide💡ebook" is 3 + 1 + 5 = 9 and
    // is refused, though its QString has a length of 10; with one more character, "ide💡ebook!"
    // passes below.
    const std::vector<std::pair<QString, QString>> refused = {
        {QString(), empty},
        {QStringLiteral("    \t "), empty},
        {QStringLiteral("  abcdefghi  "), short_idea},
        {QStringLiteral("ide💡ebook"), short_idea},  // 9 code points, 10 UTF-16 units
    };
    for (const auto& [idea, warning] : refused) {
        SCOPED_TRACE(idea.toStdString());
        // Cleared in each round, because the comparison below covers the whole record and would
        // otherwise include the warnings of earlier ideas.
        app.dialogs.records.clear();
        app.dialogs.expect(Kind::Warning);
        w<QLineEdit>("idea_input")->setText(idea);
        button("btn_generate_titles")->click();
        // No wait is needed: the idea is checked inside the click, so the warning has come and
        // gone when the click returns.
        expect_boxes(app.dialogs, {{Kind::Warning, QStringLiteral("Error"), warning}});
        EXPECT_FALSE(generator().current_project);
        EXPECT_TRUE(button("btn_generate_titles")->isEnabled());
    }

    app.dialogs.records.clear();
    // Queued only after the refusals. Without a reply in the queue before this point, a refused
    // idea has nothing to succeed with.
    app.service.reply_text(QStringLiteral("Satu Judul"));
    app.dialogs.expect(Kind::Information);
    w<QLineEdit>("idea_input")->setText(QStringLiteral(" ide💡ebook! "));
    button("btn_generate_titles")->click();
    ASSERT_TRUE(generator().current_project);
    EXPECT_EQ(json_io::string_or(generator().current_project->metadata, "idea", {}),
              QStringLiteral("ide💡ebook!"));
    ASSERT_TRUE(wait_for_boxes(1));
    // One request for the whole test, so the four refused ideas sent nothing to the service.
    EXPECT_EQ(app.service.step_request_count(), 1u);
}

// After a failed task every step can be pressed; each then reports what is missing.
TEST_F(WizardTest, FailureEnablesEveryStepAndEachSaysWhatIsMissing) {
    w<QLineEdit>("idea_input")->setText(QStringLiteral("Ide buku yang cukup panjang"));
    // The request itself succeeds here. The step fails because the reply, once blank lines are
    // dropped, leaves an empty list of titles.
    app.service.reply_text(QStringLiteral("  \n  "));  // no titles in it
    app.dialogs.expect(Kind::Critical);
    button("btn_generate_titles")->click();
    ASSERT_TRUE(wait_for_boxes(1));
    EXPECT_EQ(status(), QStringLiteral("❌ Error!"));
    EXPECT_EQ(progress(), 0);
    EXPECT_EQ(app.window->status_label->styleSheet(),
              QStringLiteral("padding: 5px; color: #27ae60;"));
    for (const char* name : kStepButtons) EXPECT_TRUE(button(name)->isEnabled()) << name;

    app.dialogs.expect(Kind::Warning);
    button("btn_select_title")->click();  // nothing to select
    app.dialogs.expect(Kind::Warning);
    button("btn_compile")->click();
    // Taken before the chapters step, to show that a missing table of contents is found without a
    // request to the service.
    const size_t before = app.service.step_request_count();
    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    app.dialogs.expect(Kind::Critical);
    button("btn_generate_chapters")->click();
    // The five are the failed titles, the two warnings, the question and the chapters failure. The
    // last one comes from the worker after the yes, so it has to be waited for.
    ASSERT_TRUE(wait_for_boxes(5));
    EXPECT_EQ(app.service.step_request_count(), before);

    expect_boxes(
        app.dialogs,
        {{Kind::Critical, QStringLiteral("Error"), QStringLiteral("Error: Gagal generate titles")},
         {Kind::Warning, QStringLiteral("Tidak Ada Pilihan"),
          QStringLiteral("Silakan pilih salah satu judul dari list!")},
         {Kind::Warning, QStringLiteral("Data Tidak Lengkap"),
          QStringLiteral("Proyek tidak lengkap!\n\nYang kurang:\n• Judul ebook\n"
                         "• Niche/kategori\n• Daftar isi (TOC)\n• Konten bab")},
         {Kind::Question, QStringLiteral("Konfirmasi"), kConfirmChapters},
         {Kind::Critical, QStringLiteral("Error"),
          QStringLiteral("Error: TOC belum di-generate")}});
    for (const char* name : kStepButtons) EXPECT_TRUE(button(name)->isEnabled()) << name;
}

// A failure in any step ends the same way: its message in a critical box, "❌ Error!", progress 0
// and every step button enabled. (A niche analysis the service refuses falls back to a general
// record and succeeds, so it has no row here.)
TEST_F(WizardTest, AFailureInEveryStepIsShownAndEnablesAllSteps) {
    // Two chapters in the form the project stores them. The chapters row puts them into the
    // project, and the compile row still finds them there.
    const Json toc = Json::array({Json{{"chapter_number", 1}, {"chapter_title", "Satu"}},
                                  Json{{"chapter_number", 2}, {"chapter_title", "Dua"}}});
    struct Row {
        const char* step;
        const char* button;
        // Run by the loop just before the click and not while the table is built, so each row's
        // replies and changes to the project come after the row before it has finished.
        std::function<void()> prepare;
        QString message;  // empty: any "Error: ..." text
    };
    // The order of the rows matters. The first one creates the project that the later ones change,
    // and the last one leaves a file in place of the output folder.
    const std::vector<Row> rows = {
        {"titles", "btn_generate_titles",
         [&] {
             w<QLineEdit>("idea_input")->setText(QStringLiteral("Ide buku yang cukup panjang"));
             app.service.reply_invalid_api_key();
         },
         // The step's own text, then why the request failed.
         QStringLiteral("Error: Gagal generate titles\nAPI key ditolak oleh layanan (401). "
                        "Periksa API key di tab Settings.")},
        {"table of contents", "btn_generate_toc",
         [&] { app.service.reply_error(400, "Invalid request", "invalid_request_error", "bad"); },
         QStringLiteral("Error: Gagal generate TOC\nPesan layanan: Invalid request")},
        {"all chapters", "btn_generate_chapters",
         [&] {
             // The contents request in the row before failed, so the chapters are put in by hand.
             // Two replies are queued because a failed chapter does not stop the next: the first
             // is refused for its key, the second for its quota, and the message names both.
             generator().current_project->table_of_contents = toc;
             app.service.reply_invalid_api_key();
             app.service.reply_insufficient_quota();
             app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
         },
         // Each chapter without text named, with why.
         QStringLiteral("Failed to generate chapters: 2 of 2 chapters have no text yet. Run Step "
                        "4 again to write only those.\nBab 1: Satu — API key ditolak oleh layanan "
                        "(401). Periksa API key di tab Settings.\nBab 2: Dua — Saldo atau kuota "
                        "akun API habis. Isi saldo atau periksa batas pemakaian akun.")},
        {"compile", "btn_compile",
         [&] {
             // Fills in the title, the niche and the texts. With any of them missing, the step
             // would stop at the incomplete-project warning and never reach the output folder.
             auto& p = *generator().current_project;
             p.metadata["title"] = "Judul";
             p.metadata["niche"] = "Kebun";
             p.chapters_content = Json{{"1", "Satu."}, {"2", "Dua."}};
             // The output folder cannot be made: a file has its name.
             ASSERT_TRUE(QDir(QStringLiteral("output")).removeRecursively());
             // Opening it for writing creates an empty file, which stays on disk after the object
             // closes it at the end of this function.
             QFile blocker(QStringLiteral("output"));
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         },
         QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        app.dialogs.records.clear();
        row.prepare();
        app.dialogs.expect(Kind::Critical);
        // A click on a disabled button does nothing, so the later rows also depend on the failure
        // before them having enabled every step.
        button(row.button)->click();
        // Waits for a critical box at the end of the record and not for a count, because the
        // chapters row opens a question first. Records are cleared in each round, so the box of an
        // earlier row cannot end the wait.
        ASSERT_TRUE(spin_until([&] {
            return !app.dialogs.records.empty() &&
                   app.dialogs.records.back().kind == Kind::Critical;
        }));
        const auto& box = app.dialogs.records.back();
        EXPECT_EQ(box.title, QStringLiteral("Error"));
        // Only the compile row has no fixed text, so just the common prefix is checked for it.
        if (row.message.isEmpty()) {
            EXPECT_TRUE(box.text.startsWith(QStringLiteral("Error: "))) << box.text.toStdString();
        } else {
            EXPECT_EQ(box.text, row.message);
        }
        EXPECT_EQ(status(), QStringLiteral("❌ Error!"));
        EXPECT_EQ(progress(), 0);
        for (const char* name : kStepButtons) EXPECT_TRUE(button(name)->isEnabled()) << name;
        ASSERT_TRUE(generator().current_project);
    }
}

// Completions are passed to the window directly, without a worker or the service. This tests how
// it reads the message: a tag, a colon, and then a chapter number or a file path.
TEST_F(WizardTest, RegenerationAndCompileCompletionsUpdateThePreviewAndAsk) {
    auto project = project_with_chapters(3);
    // Only chapter 2 has a text, so the preview can be seen both with its placeholder and with
    // real content.
    project->chapters_content = Json{{"2", "Teks bab dua"}};
    auto* combo = w<QComboBox>("preview_chapter_combo");
    auto* view = w<QTextEdit>("preview_text");
    // Gives the bar a value of its own, to show below that a regenerated chapter changes the
    // status text but leaves the bar alone.
    app.window->progress_bar->setValue(42);

    app.dialogs.expect(Kind::Information);
    complete(true, QStringLiteral("chapter_regenerated:3"));
    EXPECT_EQ(status(), QStringLiteral("✅ Bab 3 berhasil di-regenerate!"));
    EXPECT_EQ(progress(), 42);
    ASSERT_EQ(chapter_box::count(combo), 3);
    EXPECT_EQ(chapter_box::entries(combo).value(2), QStringLiteral("Bab 3: Tiga"));
    // Although chapter 3 was the one regenerated, the refilled box stands at index 0. Chapter 1
    // has no text here, so the view shows the placeholder.
    EXPECT_EQ(chapter_box::chosen(combo), 0);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("(Bab ini belum digenerate)"));
    chapter_box::choose(combo, 1);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("Teks bab dua"));
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("projects/%1.json").arg(project->project_name())));

    // A refill always comes back to the first chapter.
    chapter_box::choose(combo, 2);
    app.dialogs.expect(Kind::Information);
    complete(true, QStringLiteral("chapter_regenerated:2"));
    EXPECT_EQ(chapter_box::chosen(combo), 0);

    // An empty table of contents, or no project: the box empties and the view keeps its text.
    view->setPlainText(QStringLiteral("tetap"));
    project->table_of_contents = Json::array();
    app.dialogs.expect(Kind::Information);
    complete(true, QStringLiteral("chapter_regenerated:1"));
    EXPECT_EQ(combo->count(), 0);
    // Drops the generator's project, so the next completion arrives with none open. The success
    // box still appears, and the view must not be touched.
    generator().current_project.reset();
    app.dialogs.expect(Kind::Information);
    complete(true, QStringLiteral("chapter_regenerated:1"));
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("tetap"));

    // A compiled book: No opens nothing.
    app.dialogs.records.clear();
    app.dialogs.expect(Kind::Question, QStringLiteral("no"));
    // The file does not have to exist: the box takes the name and the folder from the path in the
    // message, and a no ends the matter there.
    complete(true, QStringLiteral("ebook_compiled:output/Buku_Saya_20250101_120000.pdf"));
    expect_boxes(app.dialogs, {{Kind::Question, QStringLiteral("Sukses!"),
                                QStringLiteral("🎉 Ebook berhasil dibuat!\n\n📁 File: "
                                               "Buku_Saya_20250101_120000.pdf\n📂 Lokasi: "
                                               "output\n\nBuka folder output?")}});
    EXPECT_TRUE(button("btn_compile")->isEnabled());
}

TEST(NicheSummary, ListsTheAnalysisAndEscapesItsValues) {
    const Json full = {{"niche", "Kebun <Rumah>"},
                       {"sub_niches", {"Sayur", "Buah & Bunga"}},
                       {"target_audience", "Pemula"},
                       {"seo_keywords", {"kebun", "sayur"}}};
    // The summary is HTML, so a less-than sign or an ampersand in a value has to be escaped, or
    // the view would read it as markup. Sub-niches go on lines of their own and keywords are
    // joined by commas.
    EXPECT_EQ(
        WizardPage::_niche_summary(full),
        QStringLiteral("\n<b>Niche Utama:</b> Kebun &lt;Rumah&gt;<br><br>\n<b>Sub-Niche:</b><br>\n"
                       "• Sayur<br>• Buah &amp; Bunga<br><br>\n<b>Target Audiens:</b><br>\n"
                       "Pemula<br><br>\n<b>SEO Keywords:</b><br>\nkebun, sayur\n"));
    // With an empty record the two single values become N/A and the two lists stay blank, while
    // all four headings remain.
    EXPECT_EQ(
        WizardPage::_niche_summary(Json::object()),
        QStringLiteral("\n<b>Niche Utama:</b> N/A<br><br>\n<b>Sub-Niche:</b><br>\n<br>\n"
                       "<b>Target Audiens:</b><br>\nN/A<br><br>\n<b>SEO Keywords:</b><br>\n\n"));
}

}  // namespace

// The race detector's own check, so that a change of its options cannot silence it: the window
// reads the project while the worker is about to write it. scripts/test.sh runs this test alone in
// the ThreadSanitizer build, with LIRAVON_RACE_PROBE=1, and requires a data-race report; elsewhere
// it is skipped.
TEST_F(WizardTest, RaceProbeTheWindowReadingTheProjectDuringATaskIsReported) {
    if (qEnvironmentVariableIntValue("LIRAVON_RACE_PROBE") != 1) {
        GTEST_SKIP() << "run by the race-detector step of the test command";
    }
    auto project = project_with_chapters(2);
    app.dialogs.expect(Kind::Information);
    // Stands in for a finished contents step: it enables the chapters button, which is disabled in
    // a new window and would ignore the click.
    complete(true, QStringLiteral("toc_generated"));
    app.service.reply_text(QStringLiteral("Bab satu."));
    // The second answer is held back for a second. That leaves time to read the project after
    // chapter 1 is done and before chapter 2 is written.
    FakeService::Answer slow =
        FakeService::Answer::with(200, FakeService::completion_body(QStringLiteral("Bab dua.")));
    slow.delay_ms = 1000;
    app.service.push(slow);
    // Removes the box of the contents completion, so the wait at the end counts only the question
    // and the closing box.
    app.dialogs.records.clear();
    app.dialogs.expect(Kind::Question, QStringLiteral("yes"));
    app.dialogs.expect(Kind::Information);
    button("btn_generate_chapters")->click();
    // The second request goes out once chapter 1 has been handled, so at this point the worker is
    // waiting for the delayed answer.
    ASSERT_TRUE(spin_until([&] { return app.service.step_request_count() == 2; }));
    // What the sharing rule forbids: the worker writes chapter 2 here once its answer arrives.
    const std::string seen = project->chapters_content.dump();
    // The read and the later write need not happen at the same instant: the detector reports two
    // accesses that nothing puts in order, even when they are far apart in time.
    EXPECT_FALSE(seen.empty());
    // Lets the worker finish. Ending earlier could skip its write of chapter 2, and then there
    // would be no second access to report.
    ASSERT_TRUE(wait_for_boxes(2));
}
