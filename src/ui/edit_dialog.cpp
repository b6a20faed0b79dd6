#include "ui/edit_dialog.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/text_utils.h"
#include "platform/user_dialogs.h"
#include "ui/colours.h"

EditDialog::EditDialog(qint64 number, const QString& title, const QString& content,
                       UserDialogs& dialogs, QWidget* parent)
    : EditDialog(number, title, content, QStringLiteral("Bab %1").arg(number), dialogs, parent) {}

EditDialog::EditDialog(const QString& name, const QString& content, UserDialogs& dialogs,
                       QWidget* parent)
    : EditDialog(0, name, content, name, dialogs, parent) {
    removable_ = true;
}

EditDialog::EditDialog(qint64 number, const QString& title, const QString& content,
                       const QString& heading, UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent),
      chapter_number(number),
      chapter_title(title),
      original_content(content),
      edited_content(content),
      dialogs_(dialogs),
      heading_(heading) {
    setObjectName(QStringLiteral("edit_dialog"));
    setWindowTitle(QStringLiteral("Edit %1").arg(heading));
    setMinimumSize(800, 600);
    setModal(true);

    auto* layout = new QVBoxLayout(this);

    // The title comes from the model: shown as text, never as markup.
    // A chapter's header names its number and title; another text of the book, its name.
    auto* header = new QLabel(number != 0 || heading != title
                                  ? QStringLiteral("✏️ Edit %1: %2").arg(heading, title)
                                  : QStringLiteral("✏️ Edit %1").arg(heading));
    header->setObjectName(QStringLiteral("edit_header"));
    header->setTextFormat(Qt::PlainText);
    header->setFont(QFont(QStringLiteral("Arial"), 14, QFont::Bold));
    layout->addWidget(header);

    auto* hint = new QLabel(
        QStringLiteral("Edit konten bab di bawah ini. Gunakan Markdown untuk formatting."));
    hint->setStyleSheet(
        colours::themed(QStringLiteral("color: @grey; font-size: 11px; padding: 5px;")));
    layout->addWidget(hint);

    text_edit = new QTextEdit;
    text_edit->setObjectName(QStringLiteral("text_edit"));
    text_edit->setAcceptRichText(false);
    text_edit->setStyleSheet(colours::themed(
        QStringLiteral("QTextEdit { background-color: @paper; padding: 15px; font-size: 12px; "
                       "font-family: Consolas, 'Courier New', monospace; }")));
    QFont mono;
    mono.setFamilies({QStringLiteral("Consolas"), QStringLiteral("Courier New")});
    mono.setStyleHint(QFont::Monospace);
    text_edit->setFont(mono);
    // Loading the starting text is not a change: the counter keeps its short form until the user
    // edits.
    text_edit->setPlainText(content);
    text_edit->document()->setModified(false);
    layout->addWidget(text_edit, 1);

    char_count_label =
        new QLabel(QStringLiteral("Karakter: %1").arg(text::code_point_count(content)));
    char_count_label->setObjectName(QStringLiteral("char_count_label"));
    char_count_label->setStyleSheet(
        colours::themed(QStringLiteral("color: @grey; font-size: 10px;")));
    layout->addWidget(char_count_label);
    connect(text_edit, &QTextEdit::textChanged, this, &EditDialog::_update_counter);

    auto* buttons = new QHBoxLayout;
    auto* reset = new QPushButton(text::ui_text(QStringLiteral("🔄 Reset")));
    reset->setObjectName(QStringLiteral("btn_reset"));
    connect(reset, &QPushButton::clicked, this, &EditDialog::_on_reset);
    buttons->addWidget(reset);
    buttons->addStretch();
    auto* cancel = new QPushButton(text::ui_text(QStringLiteral("❌ Batal")));
    cancel->setObjectName(QStringLiteral("btn_cancel"));
    connect(cancel, &QPushButton::clicked, this, &EditDialog::reject);
    buttons->addWidget(cancel);
    auto* save = new QPushButton(text::ui_text(QStringLiteral("💾 Simpan")));
    save->setObjectName(QStringLiteral("btn_save"));
    save->setStyleSheet(colours::themed(
        QStringLiteral("QPushButton { background-color: @green; color: white; font-weight: bold; "
                       "padding: 10px 20px; border-radius: 5px; }\n"
                       "QPushButton:hover { background-color: @green_dark; }")));
    connect(save, &QPushButton::clicked, this, &EditDialog::_on_save);
    buttons->addWidget(save);
    layout->addLayout(buttons);
}

// Undoing every edit clears the modified flag again, so the starting text comes back. Retyping
// does not: with "a\r\nb", adding a letter and deleting it by hand gives "a\nb", which differs
// from the original.
QString EditDialog::_editor_text() const {
    // Untouched, the text goes back exactly as it came (carriage returns included, which the
    // editor itself does not hold).
    if (!text_edit->document()->isModified()) return original_content;
    // The raw text keeps no-break spaces, line separators and tabs as typed, where the plain-text
    // export would turn them into spaces and line feeds; only the editor's own paragraph breaks
    // become line feeds again.
    QString raw = text_edit->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

void EditDialog::_update_counter() {
    const QString current = _editor_text();
    char_count_label->setText(QStringLiteral("Karakter: %1 | Kata: %2")
                                  .arg(text::code_point_count(current))
                                  .arg(text::word_count(current)));
}

// Asks first because setPlainText also clears the undo history, so a reset cannot be taken back.
// The flag is cleared before the count so that the counter measures original_content itself.
void EditDialog::_on_reset() {
    if (!dialogs_.question(this, QStringLiteral("Konfirmasi Reset"),
                           QStringLiteral("Reset ke konten original?\n\nSemua perubahan akan "
                                          "hilang."))) {
        return;
    }
    text_edit->setPlainText(original_content);
    text_edit->document()->setModified(false);
    // Putting the starting text back counts as a change, even when nothing else had changed.
    _update_counter();
}

void EditDialog::_on_save() {
    edited_content = _editor_text();
    // A chapter keeps a text; the book's other texts are taken out of the book by emptying them.
    if (edited_content.trimmed().isEmpty() && removable_) {
        if (dialogs_.question(this, tr("Keluarkan dari Buku"),
                              tr("%1 dikosongkan: keluarkan dari buku?").arg(heading_)))
            accept();
        return;
    }
    if (edited_content.trimmed().isEmpty()) {
        dialogs_.warning(this, QStringLiteral("Konten Kosong"),
                         QStringLiteral("Konten tidak boleh kosong!"));
        return;
    }
    if (text::code_point_count(edited_content) < 100 &&
        !dialogs_.question(this, QStringLiteral("Konten Pendek"),
                           QStringLiteral("Konten kurang dari 100 karakter.\n\nTetap simpan?"))) {
        return;
    }
    accept();
}

void EditDialog::reject() {
    if (_editor_text() != original_content &&
        !dialogs_.question(this, QStringLiteral("Buang Perubahan"),
                           QStringLiteral("Teks %1 sudah diubah.\n\nBuang semua perubahan dan "
                                          "tutup editor?")
                               .arg(heading_))) {
        return;
    }
    QDialog::reject();
}
