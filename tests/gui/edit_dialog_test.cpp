// The chapter edit dialog on its own, worked through its real widgets: the counter, Reset, the
// checks of Simpan, and leaving with or without changes.
#include "ui/edit_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

#include "support/scripted_dialogs.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Kind = UserDialogs::Kind;

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

class EditDialogTest : public ::testing::Test {
  protected:
    // Shown with show() and not exec(), so the call returns at once and the test keeps control.
    // The result can be read from the dialog after it has closed.
    std::unique_ptr<EditDialog> open(const QString& content, qint64 number = 3,
                                     const QString& title = q("Judul")) {
        auto d = std::make_unique<EditDialog>(number, title, content, dialogs);
        d->show();
        return d;
    }
    // The lookup gives null for an unknown name, so the object names of the buttons are part of
    // what these tests rely on.
    static QPushButton* button(EditDialog& d, const char* name) {
        return d.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Types at the end of the text, as a user would.
    static void type(EditDialog& d, const QString& s) {
        // textCursor() returns a copy, so moving it has no effect on the editor until it is set
        // back.
        QTextCursor cursor = d.text_edit->textCursor();
        cursor.movePosition(QTextCursor::End);
        d.text_edit->setTextCursor(cursor);
        d.text_edit->insertPlainText(s);
    }
    static QString counter(EditDialog& d) { return d.char_count_label->text(); }

    // Shared by every dialog of a test. As a member of the fixture it outlives the dialogs, which
    // are local to the test bodies.
    ScriptedDialogs dialogs;
};

TEST_F(EditDialogTest, LayoutTextsAndLook) {
    auto d = open(q("isi"), 7, q("Bab <b>tebal</b> & 😀"));
    EXPECT_EQ(d->windowTitle(), q("Edit Bab 7"));
    EXPECT_EQ(d->minimumSize(), QSize(800, 600));
    // The labels are taken by position, so a new label placed before the heading or the hint would
    // shift the checks below.
    const auto labels = d->findChildren<QLabel*>();
    ASSERT_GE(labels.size(), 3);
    // The model's title shows as text, markup and all.
    EXPECT_EQ(labels[0]->text(), q("✏️ Edit Bab 7: Bab <b>tebal</b> & 😀"));
    // With the default format, a label would detect the tags and show the title in bold instead of
    // showing the markup.
    EXPECT_EQ(labels[0]->textFormat(), Qt::PlainText);
    EXPECT_EQ(labels[0]->font().family(), q("Arial"));
    EXPECT_EQ(labels[0]->font().pointSize(), 14);
    EXPECT_TRUE(labels[0]->font().bold());
    EXPECT_EQ(labels[1]->text(),
              q("Edit konten bab di bawah ini. Gunakan Markdown untuk formatting."));
    EXPECT_FALSE(d->text_edit->acceptRichText());
    EXPECT_TRUE(d->text_edit->styleSheet().contains(q("#f9f9f9")));
    EXPECT_TRUE(d->text_edit->styleSheet().contains(q("Consolas, 'Courier New', monospace")));
    const QStringList texts = {button(*d, "btn_reset")->text(), button(*d, "btn_cancel")->text(),
                               button(*d, "btn_save")->text()};
    EXPECT_EQ(texts, (QStringList{q("🔄 Reset"), q("❌ Batal"), q("💾 Simpan")}));
    EXPECT_TRUE(button(*d, "btn_save")->styleSheet().contains(q("#27ae60")));
    EXPECT_TRUE(button(*d, "btn_save")->styleSheet().contains(q("#229954")));
}

TEST_F(EditDialogTest, CounterShowsCharactersFirstAndWordsAfterTheFirstChange) {
    // Two texts of 250 characters and 40 words: one ends in white space, one in a letter.
    QString spaced;
    // Forty times six characters make 240, and the ten spaces added below bring it to 250.
    for (int i = 0; i < 40; ++i) spaced += q("katak ");
    spaced += QString(10, QLatin1Char(' '));
    QString closed;
    // Thirty-nine times six make 234. The closing run of 16 letters is the fortieth word and
    // brings it to 250.
    for (int i = 0; i < 39; ++i) closed += q("katak ");
    closed += QString(16, QLatin1Char('k'));
    ASSERT_EQ(spaced.size(), 250);
    ASSERT_EQ(closed.size(), 250);
    {
        auto d = open(spaced);
        EXPECT_EQ(counter(*d), q("Karakter: 250"));
        type(*d, q("k"));
        // The new letter comes after white space and so starts word 41. In the second text it only
        // lengthens word 40.
        EXPECT_EQ(counter(*d), q("Karakter: 251 | Kata: 41"));
    }
    {
        auto d = open(closed);
        type(*d, q("k"));
        EXPECT_EQ(counter(*d), q("Karakter: 251 | Kata: 40"));
    }
    {
        // Code points, not UTF-16 units; Unicode white space splits words.
        auto d = open(QString());
        EXPECT_EQ(counter(*d), q("Karakter: 0"));
        // Eight code points: the emoji, a space, two characters, the ideographic space, one
        // character, the no-break space and x. UTF-16 would count nine, as the emoji takes two
        // units. The three kinds of space leave four words.
        type(*d, q("😀 日本\u3000語\u00a0x"));
        EXPECT_EQ(counter(*d), q("Karakter: 8 | Kata: 4"));
    }
}

TEST_F(EditDialogTest, ResetAsksAndPutsTheStartingTextBack) {
    auto d = open(q("awal"));
    type(*d, q(" lagi"));
    // The refusal comes first, so that the typed text must still be there for the second attempt.
    dialogs.expect(Kind::Question, q("no"));
    button(*d, "btn_reset")->click();
    EXPECT_EQ(d->text_edit->toPlainText(), q("awal lagi"));
    dialogs.expect(Kind::Question, q("yes"));
    button(*d, "btn_reset")->click();
    EXPECT_EQ(d->text_edit->toPlainText(), q("awal"));
    ASSERT_EQ(dialogs.records.size(), 2u);
    EXPECT_EQ(dialogs.records[0].title, q("Konfirmasi Reset"));
    EXPECT_EQ(dialogs.records[0].text,
              q("Reset ke konten original?\n\nSemua perubahan akan hilang."));
    // The question belongs to the edit dialog itself, not to some other window.
    EXPECT_EQ(dialogs.records[0].parent, d.get());

    // Reset on an unchanged text still shows the long form.
    auto fresh = open(q("dua kata"));
    // Reset asks even when nothing has been changed.
    dialogs.expect(Kind::Question, q("yes"));
    button(*fresh, "btn_reset")->click();
    // A freshly opened dialog shows only the characters. Putting the text back counts as a change,
    // so the words appear too.
    EXPECT_EQ(counter(*fresh), q("Karakter: 8 | Kata: 2"));
}

TEST_F(EditDialogTest, SimpanChecksTheLength) {
    const QString ninety_nine(99, QLatin1Char('a'));
    struct Case {
        const char* name;
        QString text;
        std::vector<std::pair<Kind, const char*>> boxes;  // with the answers given
        bool accepted;
    };
    // The limit lies between 99 and 100: a text of 99 characters raises the question and one of
    // 100 is saved without it. Text made only of white space counts as empty and is refused
    // outright, with no choice offered.
    const Case cases[] = {
        {"blank", q("  \n\t \n"), {{Kind::Warning, nullptr}}, false},
        {"99 characters, No", ninety_nine, {{Kind::Question, "no"}}, false},
        {"99 characters, Yes", ninety_nine, {{Kind::Question, "yes"}}, true},
        {"100 characters", QString(100, QLatin1Char('b')), {}, true},
        {"99 letters and one emoji", ninety_nine + q("😀"), {}, true},
        {"99 with white space counted",
         QString(98, QLatin1Char('c')) + q(" "),
         {{Kind::Question, "no"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.records.clear();
        auto d = open(q("x"));
        d->text_edit->selectAll();
        d->text_edit->insertPlainText(c.text);
        for (const auto& [kind, answer] : c.boxes) {
            // A warning offers nothing to choose, so it is queued without an answer.
            dialogs.expect(kind, answer ? std::optional<QString>(q(answer)) : std::nullopt);
        }
        button(*d, "btn_save")->click();
        EXPECT_EQ(d->result() == QDialog::Accepted, c.accepted);
        // The dialog closes only when the text was accepted. After a refusal it stays open for
        // more editing.
        EXPECT_EQ(d->isVisible(), !c.accepted);
        EXPECT_EQ(d->text_edit->toPlainText(), c.text);  // a refused Simpan keeps the text
        if (c.accepted) {
            EXPECT_EQ(d->get_edited_content(), c.text);
        }
        // The exact count also shows that the texts of 100 characters and more raised no box.
        ASSERT_EQ(dialogs.records.size(), c.boxes.size());
        if (!c.boxes.empty() && c.boxes[0].first == Kind::Warning) {
            EXPECT_EQ(dialogs.records[0].title, q("Konten Kosong"));
            EXPECT_EQ(dialogs.records[0].text, q("Konten tidak boleh kosong!"));
        } else if (!c.boxes.empty()) {
            EXPECT_EQ(dialogs.records[0].title, q("Konten Pendek"));
            EXPECT_EQ(dialogs.records[0].text,
                      q("Konten kurang dari 100 karakter.\n\nTetap simpan?"));
        }
    }
}

// The editor hands back what the user typed: its plain-text export would turn no-break spaces
// into spaces and line separators into line feeds.
TEST_F(EditDialogTest, TheTextComesBackExactlyAsTyped) {
    // The 100 letters at the end keep the length question away, for which no answer is queued.
    const QString typed = q("a\u00a0b\tc\u2028d\n\ne  \n") + QString(100, QLatin1Char('z'));
    auto d = open(q("lama"));
    d->text_edit->selectAll();
    d->text_edit->insertPlainText(typed);
    button(*d, "btn_save")->click();
    ASSERT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->get_edited_content(), typed);

    // An untouched text goes back whole, carriage returns included.
    const QString crlf = q("baris satu\r\nbaris dua\r\n") + QString(100, QLatin1Char('y'));
    auto same = open(crlf);
    // Saved without typing. The editor would not keep carriage returns as such, so an untouched
    // text has to come from the string the dialog was opened with.
    button(*same, "btn_save")->click();
    EXPECT_EQ(same->get_edited_content(), crlf);
}

TEST_F(EditDialogTest, LeavingAsksOnlyWhenTheTextChanged) {
    const auto escape = [](EditDialog& d) {
        // The key goes straight to the dialog and not to the text field, and sendEvent() returns
        // only once it has been handled.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&d, &press);
    };
    // All three ways out must lead through the same question, so each one goes through the same
    // steps.
    const std::vector<std::pair<const char*, std::function<void(EditDialog&)>>> ways = {
        {"Batal", [](EditDialog& d) { button(d, "btn_cancel")->click(); }},
        {"Escape", escape},
        {"close button", [](EditDialog& d) { d.close(); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        dialogs.records.clear();
        // Unchanged: closes at once.
        auto d = open(q("teks"));
        leave(*d);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Rejected);
        // No answer was queued, and no box may have appeared.
        EXPECT_TRUE(dialogs.records.empty());

        // Changed: No keeps the dialog and the text; Yes drops them.
        auto e = open(q("teks"), 4);
        type(*e, q(" baru"));
        // The answers are queued one at a time, each just before the attempt to leave that uses
        // it.
        dialogs.expect(Kind::Question, q("no"));
        leave(*e);
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(e->text_edit->toPlainText(), q("teks baru"));
        dialogs.expect(Kind::Question, q("yes"));
        leave(*e);
        EXPECT_FALSE(e->isVisible());
        // Discarding the changes ends as a rejection, just like leaving an unchanged text.
        EXPECT_EQ(e->result(), QDialog::Rejected);
        ASSERT_EQ(dialogs.records.size(), 2u);
        EXPECT_EQ(dialogs.records[0].title, q("Buang Perubahan"));
        EXPECT_EQ(dialogs.records[0].text,
                  q("Teks Bab 4 sudah diubah.\n\nBuang semua perubahan dan tutup editor?"));
        EXPECT_TRUE(dialogs.all_expectations_met());
    }
}

}  // namespace
