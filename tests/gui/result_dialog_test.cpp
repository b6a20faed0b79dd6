// The result dialog on its own, worked through its real widgets: its look, a text shown as plain
// text and handed on as it stands, and the question before a result nobody kept is dropped.
#include "ui/result_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "support/scripted_dialogs.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Kind = UserDialogs::Kind;

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

class ResultDialogTest : public ::testing::Test {
  protected:
    // A dialog with one "Keep" button whose action records the text and answers `keeps`.
    std::unique_ptr<ResultDialog> open(const QString& text) {
        auto d = std::make_unique<ResultDialog>(
            q("Hasil & Uji"), QSize(700, 500), text,
            std::vector<ResultDialog::Button>{{q("💾 Keep & Go"), q("btn_keep"),
                                               [this](const QString& current) {
                                                   handed.push_back(current);
                                                   return keeps;
                                               }}},
            dialogs);
        d->show();
        return d;
    }
    static QPushButton* button(ResultDialog& d, const char* name) {
        return d.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    static void type(ResultDialog& d, const QString& s) {
        QTextCursor cursor = d.text_edit->textCursor();
        cursor.movePosition(QTextCursor::End);
        d.text_edit->setTextCursor(cursor);
        d.text_edit->insertPlainText(s);
    }

    ScriptedDialogs dialogs;
    std::vector<QString> handed;
    bool keeps = true;
};

TEST_F(ResultDialogTest, ShowsTheTextAsPlainTextAboveARowOfButtons) {
    // Markup from the model stays text; carriage returns go back as they came.
    const QString text = q("<b>tebal</b> & <i>miring</i>\r\n<h1>Judul</h1>");
    auto d = open(text);
    EXPECT_EQ(d->windowTitle(), q("Hasil & Uji"));
    EXPECT_EQ(d->minimumSize(), QSize(700, 500));
    EXPECT_TRUE(d->isModal());
    EXPECT_FALSE(d->text_edit->isReadOnly());
    EXPECT_FALSE(d->text_edit->acceptRichText());
    EXPECT_EQ(d->text_edit->toPlainText(), q("<b>tebal</b> & <i>miring</i>\n<h1>Judul</h1>"));
    EXPECT_EQ(d->current_text(), text);

    auto* layout = qobject_cast<QVBoxLayout*>(d->layout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->itemAt(0)->widget(), d->text_edit);
    EXPECT_EQ(layout->stretch(0), 1);
    auto* row = qobject_cast<QHBoxLayout*>(layout->itemAt(1)->layout());
    ASSERT_TRUE(row);
    ASSERT_EQ(row->count(), 2);  // the buttons share the row: no stretch
    EXPECT_EQ(row->itemAt(0)->widget(), button(*d, "btn_keep"));
    EXPECT_EQ(button(*d, "btn_keep")->text(), q("💾 Keep && Go"));  // "&" shows as written
    EXPECT_EQ(row->itemAt(1)->widget(), button(*d, "btn_close"));
    EXPECT_EQ(button(*d, "btn_close")->text(), q("✅ Close"));

    // A button gets the text as it stands, edits and no-break spaces included.
    d->text_edit->clear();
    type(*d, q("baru\u00a0teks\nbaris"));
    button(*d, "btn_keep")->click();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], q("baru\u00a0teks\nbaris"));
    button(*d, "btn_close")->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.records.empty());
}

// Close, Escape and the title bar all ask before a text that was not kept is dropped; No keeps the
// dialog open with its text.
TEST_F(ResultDialogTest, ClosingAResultNobodyKeptAsksFirst) {
    const auto escape = [](ResultDialog& d) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&d, &press);
    };
    const std::vector<std::pair<const char*, std::function<void(ResultDialog&)>>> ways = {
        {"Close", [](ResultDialog& d) { button(d, "btn_close")->click(); }},
        {"Escape", escape},
        {"title bar", [](ResultDialog& d) { d.close(); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        dialogs.records.clear();
        auto d = open(q("Ringkasan yang dibayar."));
        dialogs.expect(Kind::Question, q("no"));
        leave(*d);
        EXPECT_TRUE(d->isVisible());
        dialogs.expect(Kind::Question, q("yes"));
        leave(*d);
        EXPECT_FALSE(d->isVisible());
        ASSERT_EQ(dialogs.records.size(), 2u);
        EXPECT_EQ(dialogs.records[0].title, q("Buang Hasil"));
        EXPECT_EQ(dialogs.records[0].text,
                  q("Hasil ini belum disalin atau disimpan dan akan hilang bila dialog "
                    "ditutup.\n\nTutup dan buang hasil ini?"));
        EXPECT_EQ(dialogs.records[0].parent, d.get());
        EXPECT_TRUE(dialogs.all_expectations_met());
    }
}

// A kept text closes quietly until it is edited again; a button that kept nothing (a cancelled
// save) does not count.
TEST_F(ResultDialogTest, OnlyTheTextAsKeptClosesQuietly) {
    auto d = open(q("Teks"));
    button(*d, "btn_keep")->click();
    type(*d, q(" lagi"));
    dialogs.expect(Kind::Question, q("no"));
    d->close();
    EXPECT_TRUE(d->isVisible());
    button(*d, "btn_keep")->click();
    d->close();
    EXPECT_FALSE(d->isVisible());

    keeps = false;
    auto e = open(q("Teks"));
    button(*e, "btn_keep")->click();
    dialogs.expect(Kind::Question, q("yes"));
    e->close();
    EXPECT_FALSE(e->isVisible());

    // Nothing but white space left: nothing to lose.
    auto f = open(q("Teks"));
    f->text_edit->clear();
    type(*f, q("  \n"));
    f->close();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(dialogs.all_expectations_met());
    EXPECT_EQ(dialogs.records.size(), 2u);
}

}  // namespace
