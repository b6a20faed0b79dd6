// The book's own data through the window: the author and the subtitle from the wizard, the
// introduction and the conclusion from the Tools menu into the book and the preview, and the
// fixture book compiled in all three formats, read back the way a reader and a store read them.

#include <QDialog>
#include <QRegularExpression>

#include "modules/book_output/book_renderers.h"
#include "support/book_fixture.h"
#include "support/preview_fixture.h"
#include "support/wizard_fixture.h"
#include "ui/background_call.h"
#include "ui/edit_dialog.h"
#include "ui/result_dialog.h"

using namespace wizard_fixture;

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

const QString kTitle = q("Kebun Mini untuk Pemula");
const QString kAuthor = q("Rina Kusuma");
const QString kSubtitle = q("Panduan dari Pot Pertama");
const QString kNiche = q("Berkebun Rumahan");
const QString kAudience = q("Pemilik rumah tanpa lahan luas");
const QString kIntroduction = q("Buku ini lahir dari sebuah balkon sempit.");
const QString kConclusion = q("Selamat menanam, dan nikmati panen pertama.");

// The paragraphs of a DOCX's document.xml with their style, in order.
std::vector<std::pair<QString, QString>> docx_paragraphs(const QByteArray& document) {
    std::vector<std::pair<QString, QString>> out;
    static const QRegularExpression paragraph(q("<w:p>(.*?)</w:p>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression style(q("<w:pStyle w:val=\"([^\"]+)\"/>"));
    static const QRegularExpression text(q("<w:t(?: [^>]*)?>([^<]*)</w:t>"));
    for (auto it = paragraph.globalMatch(QString::fromUtf8(document)); it.hasNext();) {
        const QString inner = it.next().captured(1);
        QString shown;
        for (auto t = text.globalMatch(inner); t.hasNext();) shown += t.next().captured(1);
        out.emplace_back(style.match(inner).captured(1), shown);
    }
    return out;
}

QStringList of_style(const std::vector<std::pair<QString, QString>>& list, const char* style) {
    QStringList out;
    for (const auto& [name, text] : list)
        if (name == QLatin1String(style)) out << text;
    return out;
}

QStringList pdf_pages(const QString& path) {
    const ToolRun run = run_tool(q("pdftotext"), {q("-enc"), q("UTF-8"), path, q("-")});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    QStringList pages = run.out.split(QChar('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

class BookDataTest : public WizardTest {
  protected:
    void SetUp() override {
        app.start(AppFixture::test_key, {{"default_author", kAuthor.toStdString()}});
        app.window->show();
    }

    // The fixture book's chapters in the current project, as step 4 would have left them (its
    // empty chapter without a text), under a title and a niche analysis of our own.
    void fill_with_fixture(EbookProject& project) {
        const BookContent book = book_fixture::make_book();
        project.metadata["title"] = kTitle.toStdString();
        project.metadata["niche"] = kNiche.toStdString();
        project.metadata["target_audience"] = kAudience.toStdString();
        project.table_of_contents = Json::array();
        project.chapters_content = Json::object();
        for (const BookChapter& chapter : book.chapters) {
            project.table_of_contents.push_back(
                Json{{"chapter_number", chapter.number},
                     {"chapter_title", chapter.title.toStdString()}});
            if (!chapter.text.isEmpty())
                project.chapters_content[std::to_string(chapter.number)] =
                    chapter.text.toStdString();
        }
        ASSERT_TRUE(project.save_project());
    }

    QString compile(const char* format) {
        w<QComboBox>("format_combo")->setCurrentText(q(format));
        const size_t before = app.dialogs.records.size();
        app.dialogs.expect(Kind::Question, q("no"));
        button("btn_compile")->click();
        EXPECT_TRUE(wait_for_boxes(before + 1)) << format;
        return only_file(q("output"), q("Kebun_Mini_untuk_Pemula_*.") + q(format));
    }
};

TEST_F(BookDataTest, TheFixtureBookWithItsAuthorSubtitleAndIntroductionInAllThreeFormats) {
    // A new book starts with "Nama penulis default"; the field shows it before step 1.
    auto* author = w<QLineEdit>("author_input");
    auto* subtitle = w<QLineEdit>("subtitle_input");
    EXPECT_EQ(author->text(), kAuthor);
    EXPECT_EQ(subtitle->text(), QString());
    w<QLineEdit>("idea_input")->setText(q("Berkebun sayur di halaman rumah"));
    app.service.reply_text(kTitle);
    app.dialogs.expect(Kind::Information);
    button("btn_generate_titles")->click();
    ASSERT_TRUE(wait_for_boxes(1));
    auto project = generator().current_project;
    ASSERT_TRUE(project);
    EXPECT_EQ(project->author(), kAuthor);
    fill_with_fixture(*project);

    // The subtitle typed after step 2 goes into the project and its working file.
    subtitle->setText(kSubtitle);
    emit subtitle->editingFinished();
    EXPECT_EQ(project->subtitle(), kSubtitle);
    const Json working = read_json(*project->project_path + q("/project.json"));
    EXPECT_EQ(working["metadata"]["author"], kAuthor.toStdString());
    EXPECT_EQ(working["metadata"]["subtitle"], kSubtitle.toStdString());

    // The Tools menu's introduction and conclusion, put into the book.
    app.service.reply_text(kIntroduction);
    app.service.reply_text(kConclusion);
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect_dialog([](QDialog& d) {
        d.findChild<QPushButton*>(q("btn_put_into_book"))->click();
        d.findChild<QPushButton*>(q("btn_close"))->click();
    });
    app.dialogs.expect(Kind::Information);
    app.find<QAction>(q("action_generate_intro_conclusion"))->trigger();
    ASSERT_TRUE(spin_until([&] { return !app.window->model_call->running(); }));
    EXPECT_EQ(project->introduction_text(), kIntroduction);
    EXPECT_EQ(project->conclusion_text(), kConclusion);
    EXPECT_EQ(app.dialogs.records.back().text,
              q("✅ Pendahuluan & Penutup dimasukkan ke buku: dicetak sebelum Bab 1 dan sesudah "
                "bab terakhir, dan bisa dibaca serta diedit di Preview."));
    auto* chapters = w<QComboBox>("preview_chapter_combo");
    ASSERT_EQ(chapters->count(), book_fixture::kChapters + 2);
    EXPECT_EQ(chapters->itemText(0), q("Pendahuluan"));
    EXPECT_EQ(chapters->itemText(chapters->count() - 1), q("Penutup"));
    EXPECT_EQ(w<QTextEdit>("preview_text")->toPlainText(), kIntroduction);

    // All three formats through Step 5; each box names the chapter left out.
    button("btn_compile")->setEnabled(true);
    const QString pdf = compile("pdf");
    const QString docx = compile("docx");
    const QString epub = compile("epub");
    ASSERT_FALSE(pdf.isEmpty() || docx.isEmpty() || epub.isEmpty());
    const QString left_out =
        q("⚠ Belum ditulis, tidak dimasukkan: Bab %1\n").arg(book_fixture::kEmptyChapter);
    const auto& records = app.dialogs.records;
    for (size_t i = records.size() - 3; i < records.size(); ++i)
        EXPECT_TRUE(records[i].text.contains(left_out)) << records[i].text.toStdString();
    const QString empty_heading = q("Bab %1: ").arg(book_fixture::kEmptyChapter);

    // DOCX: the title page, the properties, the contents and the chapters.
    const auto parts = unzip(docx);
    const auto paragraphs = docx_paragraphs(parts.at(q("word/document.xml")));
    ASSERT_GE(paragraphs.size(), 3u);
    EXPECT_EQ(paragraphs[0], std::make_pair(q("Title"), kTitle));
    EXPECT_EQ(paragraphs[1], std::make_pair(q("Subtitle"), kSubtitle));
    EXPECT_EQ(paragraphs[2], std::make_pair(q("Author"), kAuthor));
    const QByteArray core = parts.at(q("docProps/core.xml"));
    EXPECT_TRUE(core.contains("<dc:creator>" + kAuthor.toUtf8() + "</dc:creator>"));
    EXPECT_TRUE(core.contains("<dc:language>id</dc:language>"));
    const QStringList contents = of_style(paragraphs, "TOC1");
    const QStringList headings = of_style(paragraphs, "Heading1");
    ASSERT_EQ(contents.size(), book_fixture::kChapters + 1);  // one left out, the two matters in
    EXPECT_EQ(contents, headings);
    EXPECT_EQ(contents.front(), q("Pendahuluan"));
    EXPECT_EQ(contents.back(), q("Penutup"));
    for (const QString& heading : headings) EXPECT_FALSE(heading.startsWith(empty_heading));

    // EPUB: the title page, the package's metadata, the navigation document.
    const auto book = unzip(epub);
    const QString title_page = QString::fromUtf8(book.at(q("OEBPS/title.xhtml")));
    for (const QString& line : {kTitle, kSubtitle, kAuthor})
        EXPECT_TRUE(title_page.contains(q(">") + line + q("</"))) << line.toStdString();
    const QByteArray opf = book.at(q("OEBPS/content.opf"));
    EXPECT_TRUE(opf.contains("<dc:creator id=\"author\">" + kAuthor.toUtf8() + "</dc:creator>"));
    EXPECT_TRUE(opf.contains("<dc:language>id</dc:language>"));
    const QString nav = QString::fromUtf8(book.at(q("OEBPS/nav.xhtml")));
    const QRegularExpression entry(q("<li><a href=\"[^\"]+\">([^<]*)</a></li>"));
    QStringList listed;
    for (auto it = entry.globalMatch(nav); it.hasNext();) listed << it.next().captured(1);
    ASSERT_GE(listed.size(), 2);
    EXPECT_EQ(listed.front(), q("Pendahuluan"));
    EXPECT_EQ(listed.back(), q("Penutup"));
    EXPECT_EQ(listed.size(), book_fixture::kChapters + 1);
    EXPECT_TRUE(QString::fromUtf8(book.at(q("OEBPS/bab-1.xhtml"))).contains(kIntroduction));

    // None of the three holds our notes on the niche or the audience.
    for (const auto& [name, data] : parts) {
        EXPECT_FALSE(data.contains(kNiche.toUtf8())) << name.toStdString();
        EXPECT_FALSE(data.contains(kAudience.toUtf8())) << name.toStdString();
    }
    for (const auto& [name, data] : book) {
        EXPECT_FALSE(data.contains(kNiche.toUtf8())) << name.toStdString();
        EXPECT_FALSE(data.contains(kAudience.toUtf8())) << name.toStdString();
    }

    // PDF: the pages as pdftotext reads them, and the document's metadata.
    const QStringList pages = pdf_pages(pdf);
    ASSERT_GT(pages.size(), 30);
    const QString title_text = squeezed(pages[0]);
    for (const QString& line : {kTitle, kSubtitle, kAuthor})
        EXPECT_TRUE(title_text.contains(line)) << title_text.toStdString();
    const QString all = pages.join(QChar('\f'));
    EXPECT_FALSE(all.contains(kNiche)) << title_text.toStdString();
    EXPECT_FALSE(all.contains(kAudience));
    EXPECT_FALSE(all.contains(q("\n") + empty_heading));
    const QString contents_page = squeezed(pages[1]);
    EXPECT_TRUE(contents_page.contains(q("Pendahuluan")));
    EXPECT_LT(contents_page.indexOf(q("Pendahuluan")), contents_page.indexOf(q("Bab 1: ")));
    int first_chapter = 1;
    while (first_chapter < pages.size() &&
           !squeezed(pages[first_chapter]).startsWith(q("Pendahuluan")))
        ++first_chapter;
    ASSERT_LT(first_chapter, pages.size());
    EXPECT_TRUE(squeezed(pages[first_chapter]).contains(kIntroduction));
    const ToolRun info = run_tool(q("pdfinfo"), {q("-enc"), q("UTF-8"), pdf});
    EXPECT_TRUE(info.out.contains(QRegularExpression(q("\nAuthor: +Rina Kusuma\n"))))
        << info.out.toStdString();
    const ToolRun meta = run_tool(q("pdfinfo"), {q("-meta"), pdf});
    EXPECT_TRUE(meta.out.contains(q("<rdf:li>id</rdf:li>"))) << meta.out.toStdString();
}

// An edit typed while a task holds the project waits for the task's end, then goes in.
TEST_F(BookDataTest, AnEditDuringATaskIsStoredWhenTheTaskEnds) {
    auto project = project_with_chapters(1);
    project->metadata["title"] = kTitle.toStdString();
    project->metadata["niche"] = kNiche.toStdString();
    project->chapters_content = Json{{"1", "Isi bab satu."}};
    button("btn_compile")->setEnabled(true);
    app.dialogs.expect(Kind::Question, q("no"));
    button("btn_compile")->click();  // the compilation holds the project until its box
    auto* subtitle = w<QLineEdit>("subtitle_input");
    subtitle->setText(kSubtitle);
    emit subtitle->editingFinished();
    EXPECT_EQ(project->subtitle(), QString());
    ASSERT_TRUE(wait_for_boxes(1));
    EXPECT_EQ(project->subtitle(), kSubtitle);
}

class BookMatterPreviewTest : public preview_fixture::PreviewTest {};

// The preview lists the introduction and the conclusion, shows and edits them; an emptied text
// takes one out of the book, and the actions meant for chapters refuse them.
TEST_F(BookMatterPreviewTest, TheMatterIsReadEditedAndRemovedInThePreview) {
    auto project = make_project({{1, "Satu"}}, {{"1", "Isi bab satu."}});
    project->set_introduction(kIntroduction);
    project->set_conclusion(kConclusion);
    refill();
    EXPECT_EQ(labels(), (QStringList{q("Pendahuluan"), q("Bab 1: Satu"), q("Penutup")}));
    EXPECT_EQ(view()->toPlainText(), kIntroduction);
    combo()->setCurrentIndex(2);
    EXPECT_EQ(view()->toPlainText(), kConclusion);
    EXPECT_TRUE(
        app.find<QLabel>(q("preview_word_count"))->text().startsWith(q("📝 Penutup: 6 kata")));

    // Edited by hand: the project and its working file take the new text.
    // Simpan asks before it keeps a short text, and before it empties one.
    const auto edit_to = [&](const QString& text) {
        app.dialogs.expect_dialog([text](QDialog& d) {
            auto& dialog = static_cast<EditDialog&>(d);
            EXPECT_EQ(d.windowTitle(), q("Edit Penutup"));
            dialog.text_edit->selectAll();
            dialog.text_edit->insertPlainText(text);
            d.findChild<QPushButton*>(q("btn_save"))->click();
        });
        app.dialogs.expect(Kind::Question, q("yes"));
        app.dialogs.expect(Kind::Information);
        button("btn_edit_chapter")->click();
    };
    edit_to(q("Akhir yang baru."));
    EXPECT_EQ(project->conclusion_text(), q("Akhir yang baru."));
    EXPECT_EQ(read_json(working_file(*project))["conclusion"], "Akhir yang baru.");
    EXPECT_EQ(view()->toPlainText(), q("Akhir yang baru."));
    expect_last({Kind::Information, q("Sukses"), q("Penutup berhasil diupdate!")});

    // A chapter action on it says what it is, and changes nothing.
    app.dialogs.expect(Kind::Warning);
    button("btn_regenerate_chapter")->click();
    expect_last({Kind::Warning, q("Tidak Ada Bab"),
                 q("Penutup bukan bab: di sini hanya bisa dibaca dan diedit (✏️ Edit).")});
    EXPECT_EQ(app.service.request_count(), 0u);

    // Emptied, it leaves the book, the box and the working file.
    edit_to(QString());
    EXPECT_EQ(project->conclusion_text(), QString());
    EXPECT_FALSE(read_json(working_file(*project)).contains("conclusion"));
    EXPECT_EQ(labels(), (QStringList{q("Pendahuluan"), q("Bab 1: Satu")}));
    expect_last({Kind::Information, q("Sukses"), q("Penutup dikeluarkan dari buku.")});
}

}  // namespace
