// The preview as the book will look: the book view of a chapter beside its plain text, remembered
// across starts; the cover while no chapter is chosen; and the book settings of the Settings tab.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <map>

#include "app/services.h"
#include "modules/generation/ebook_generator.h"
#include "support/preview_fixture.h"
#include "ui/main_window.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using preview_fixture::q;
using Kind = UserDialogs::Kind;

const char* const kChapter = R"(# Bab 1: Sayur di Balkon

Menanam **sayur** itu *mudah* dan `murah`.

## Alat

3. Pot
4. Tanah
   - gembur

> Tanamlah hari ini.

| Sayur | Hari |
|:------|-----:|
| Bayam | 25 |
| Kangkung | 30 |
)";

Json settings_file() {
    const auto doc = json_io::parse(read_all(q("config/settings.json")), nullptr);
    return doc ? *doc : Json();
}

// The blocks of the document's flow and of its table cells, in order.
std::vector<QTextBlock> blocks_of(const QTextDocument& doc) {
    std::vector<QTextBlock> blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) blocks.push_back(b);
    return blocks;
}

QTextBlock block_with(const QTextDocument& doc, const QString& text) {
    for (const QTextBlock& b : blocks_of(doc))
        if (b.text() == text) return b;
    ADD_FAILURE() << "no block " << text.toStdString();
    return {};
}

std::vector<QTextTable*> tables_of(QTextDocument& doc) {
    std::vector<QTextTable*> tables;
    for (QTextFrame* frame : doc.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame)) tables.push_back(table);
    return tables;
}

class BookViewTest : public preview_fixture::PreviewTest {
  protected:
    QCheckBox* toggle() { return app.find<QCheckBox>(q("preview_book_view")); }
    QStackedWidget* stack() { return qobject_cast<QStackedWidget*>(view()->parentWidget()); }
    QLabel* cover() { return app.find<QLabel>(q("preview_cover")); }
};

TEST_F(BookViewTest, TheBookViewRendersTheMarkdownAndIsRemembered) {
    make_project({{1, "Sayur di Balkon"}, {2, "Belum Ditulis"}}, {{"1", kChapter}});
    refill();
    ASSERT_TRUE(toggle());
    // By default the view shows the chapter's own text, marks and all.
    EXPECT_FALSE(toggle()->isChecked());
    EXPECT_EQ(view()->toPlainText(), QString::fromUtf8(kChapter));

    toggle()->setChecked(true);
    EXPECT_TRUE(view()->isReadOnly());
    QTextDocument& doc = *view()->document();
    // The book's heading replaces the model's repeat of it; no Markdown mark is left.
    const QTextBlock heading = doc.begin();
    EXPECT_EQ(heading.text(), q("Bab 1: Sayur di Balkon"));
    EXPECT_EQ(heading.blockFormat().headingLevel(), 1);
    const QString shown = doc.toPlainText();
    EXPECT_EQ(shown.count(q("Sayur di Balkon")), 1);
    for (const char* mark : {"**", "# ", "> ", "|", "`", "---"})
        EXPECT_FALSE(shown.contains(q(mark))) << mark;

    const QTextBlock lead = block_with(doc, q("Menanam sayur itu mudah dan murah."));
    std::map<QString, QTextCharFormat> formats;
    for (auto it = lead.begin(); !it.atEnd(); ++it)
        formats[it.fragment().text()] = it.fragment().charFormat();
    EXPECT_EQ(formats[q("sayur")].fontWeight(), QFont::Bold);
    EXPECT_TRUE(formats[q("mudah")].fontItalic());
    EXPECT_EQ(formats[q("murah")].fontFamilies().toStringList().value(0), q("DejaVu Sans Mono"));
    EXPECT_FALSE(formats[q("Menanam ")].fontItalic());
    EXPECT_EQ(block_with(doc, q("Alat")).blockFormat().headingLevel(), 2);
    // The list keeps its numbers from three, the nested one its bullet, each hanging indented.
    const QTextBlock pot = block_with(doc, q("3.\tPot"));
    block_with(doc, q("4.\tTanah"));
    const QTextBlock nested = block_with(doc, q("\u2013\tgembur"));
    EXPECT_GT(nested.blockFormat().leftMargin(), pot.blockFormat().leftMargin());
    EXPECT_LT(pot.blockFormat().textIndent(), 0);
    // The quote is set apart, in italics.
    const QTextBlock quote = block_with(doc, q("Tanamlah hari ini."));
    EXPECT_EQ(quote.blockFormat().property(QTextFormat::BlockQuoteLevel).toInt(), 1);
    EXPECT_GT(quote.blockFormat().leftMargin(), lead.blockFormat().leftMargin());
    EXPECT_TRUE(quote.charFormat().fontItalic() ||
                quote.begin().fragment().charFormat().fontItalic());
    // The table: a header row and two rows, its cells as written, the numbers right-aligned.
    const auto tables = tables_of(doc);
    ASSERT_EQ(tables.size(), 1u);
    QTextTable* table = tables.front();
    ASSERT_EQ(table->rows(), 3);
    ASSERT_EQ(table->columns(), 2);
    const auto cell = [&](int r, int c) {
        return table->cellAt(r, c).firstCursorPosition().block().text();
    };
    EXPECT_EQ(cell(0, 0), q("Sayur"));
    EXPECT_EQ(cell(2, 0), q("Kangkung"));
    EXPECT_EQ(cell(1, 1), q("25"));
    EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().blockFormat().alignment() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(table->format().headerRowCount(), 1);
    EXPECT_EQ(table->cellAt(0, 0).firstCursorPosition().charFormat().fontWeight(), QFont::Bold);

    // Other chapters follow the mode; an unwritten one says so as in the plain view.
    combo()->setCurrentIndex(1);
    EXPECT_EQ(view()->toPlainText(), q("(Bab ini belum digenerate)"));
    combo()->setCurrentIndex(0);
    EXPECT_EQ(view()->document()->begin().text(), q("Bab 1: Sayur di Balkon"));

    // Remembered in the settings file while on, and gone from it when off again.
    EXPECT_EQ(settings_file().value("preview_as_book", Json()), Json(true));
    toggle()->setChecked(false);
    EXPECT_EQ(view()->toPlainText(), QString::fromUtf8(kChapter));
    EXPECT_FALSE(settings_file().contains("preview_as_book"));
    toggle()->setChecked(true);

    // The next start opens in the book view.
    MainWindow restarted(*app.services, app.dialogs);
    auto* again = restarted.findChild<QCheckBox*>(q("preview_book_view"));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isChecked());
    restarted.findChild<QPushButton*>(q("btn_refresh_preview"))->click();
    EXPECT_EQ(restarted.findChild<QTextEdit*>(q("preview_text"))->document()->begin().text(),
              q("Bab 1: Sayur di Balkon"));
}

TEST_F(BookViewTest, TheCoverStandsInTheViewWhileNoChapterIsChosen) {
    ASSERT_TRUE(stack() && cover());
    // No project: the text view, as always.
    refill();
    EXPECT_EQ(stack()->currentWidget(), view());

    // A book with a title and no chapters yet shows its cover, drawn as the EPUB's.
    auto project = make_project({}, {});
    project->metadata["title"] = "Kebun Mini";
    project->metadata["niche"] = "Berkebun";
    view()->setPlainText(q("teks sebelumnya"));
    refill();
    EXPECT_EQ(stack()->currentWidget(), cover());
    const QPixmap first = cover()->pixmap();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.height(), 480);
    EXPECT_EQ(first.width(), 300);
    EXPECT_EQ(first.toImage().pixelColor(3, 3), QColor(0x1F, 0x38, 0x64));
    // The text view keeps what it held, as a refill without chapters always left it.
    EXPECT_EQ(view()->toPlainText(), q("teks sebelumnya"));

    // A new title, picked on the wizard's page, shows when the preview is opened again.
    project->metadata["title"] = "Kebun Besar Sekali dengan Judul yang Jauh Lebih Panjang";
    app.window->tabs->setCurrentIndex(0);
    app.window->tabs->setCurrentIndex(1);
    EXPECT_EQ(stack()->currentWidget(), cover());
    EXPECT_NE(cover()->pixmap().toImage(), first.toImage());

    // Chapters to choose: the chapter again.
    project->table_of_contents = Json::array({Json{{"chapter_number", 1}, {"chapter_title", "A"}}});
    project->chapters_content = Json{{"1", "Isi bab satu."}};
    refill();
    EXPECT_EQ(stack()->currentWidget(), view());
    EXPECT_EQ(view()->toPlainText(), q("Isi bab satu."));

    // A new project has no title yet: no cover.
    project->table_of_contents = Json::array();
    refill();
    EXPECT_EQ(stack()->currentWidget(), cover());
    app.dialogs.expect(Kind::Question, q("yes"));
    app.dialogs.expect(Kind::Information);
    app.find<QAction>(q("action_new_project"))->trigger();
    EXPECT_EQ(stack()->currentWidget(), view());
}

TEST_F(BookViewTest, TheSettingsTabStoresTheBookSettingsOnlyWhenTheyAreNotTheDefault) {
    auto* language = app.find<QComboBox>(q("book_language_combo"));
    auto* cover_box = app.find<QCheckBox>(q("checkbox_cover_in_book"));
    ASSERT_TRUE(language && cover_box);
    EXPECT_EQ(language->currentText(), q("Bahasa Indonesia (id)"));
    EXPECT_EQ(language->itemText(1), q("English (en)"));
    EXPECT_EQ(cover_box->text(), q("Sampul di PDF dan DOCX"));
    EXPECT_FALSE(cover_box->isChecked());
    // Step 4's two switches and the PDF's right-hand openings sit beside them, off by default.
    struct Switch {
        const char* name;
        const char* text;
        const char* key;
    };
    const Switch switches[] = {{"checkbox_auto_continue", "Lanjutkan otomatis bab terpotong",
                                "auto_continue_cut_chapters"},
                               {"checkbox_chapter_context", "Konteks antarbab", "chapter_context"},
                               {"checkbox_chapters_on_right", "Bab dimulai di halaman kanan (PDF)",
                                "chapters_on_right_page"}};
    for (const Switch& sw : switches) {
        auto* box = app.find<QCheckBox>(q(sw.name));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), q(sw.text));
        EXPECT_FALSE(box->isChecked());
    }
    const auto set_switches = [&](bool on) {
        for (const Switch& sw : switches) app.find<QCheckBox>(q(sw.name))->setChecked(on);
    };
    const auto expect_switches = [&](bool on) {
        for (const Switch& sw : switches) {
            if (on)
                EXPECT_EQ(settings_file()[sw.key], true) << sw.key;
            else
                EXPECT_FALSE(settings_file().contains(sw.key)) << sw.key;
        }
    };

    const Json before = settings_file();
    const auto save = [&] {
        app.dialogs.expect(Kind::Information);
        button("btn_save_settings")->click();
    };
    save();
    EXPECT_FALSE(settings_file().contains("book_language"));
    EXPECT_FALSE(settings_file().contains("cover_in_pdf_docx"));
    expect_switches(false);

    language->setCurrentIndex(language->findData(q("ja")));
    cover_box->setChecked(true);
    set_switches(true);
    save();
    expect_switches(true);
    EXPECT_EQ(settings_file()["book_language"], "ja");
    EXPECT_EQ(settings_file()["cover_in_pdf_docx"], true);
    EXPECT_EQ(app.services->app_settings.book_language(), q("ja"));

    language->setCurrentIndex(0);
    cover_box->setChecked(false);
    set_switches(false);
    save();
    expect_switches(false);
    EXPECT_FALSE(settings_file().contains("book_language"));
    EXPECT_FALSE(settings_file().contains("cover_in_pdf_docx"));

    // A tag the list lacks, written by hand, shows as itself.
    app.services->app_settings.set(q("book_language"), "pt-BR");
    MainWindow restarted(*app.services, app.dialogs);
    auto* again = restarted.findChild<QComboBox*>(q("book_language_combo"));
    EXPECT_EQ(again->currentText(), q("pt-BR"));
    EXPECT_EQ(again->currentData().toString(), q("pt-BR"));
}

}  // namespace
