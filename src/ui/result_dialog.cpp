/*
 * Shows a text in a modal editor and gives each of the caller's buttons an action that receives
 * the editor's current text. When an action returns true, that text is remembered in kept_.
 * Leaving the dialog goes through done(), which compares the current text with kept_ and asks
 * before closing if they differ. Both sides read the text through current_text(), so they compare
 * the same form of it.
 */
#include "ui/result_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/text_utils.h"
#include "platform/user_dialogs.h"

ResultDialog::ResultDialog(const QString& title, const QSize& minimum_size, const QString& text,
                           std::vector<Button> buttons, UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), original_(text), dialogs_(dialogs) {
    setObjectName(QStringLiteral("result_dialog"));
    setWindowTitle(title);
    setMinimumSize(minimum_size);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    text_edit = new QTextEdit;
    text_edit->setObjectName(QStringLiteral("result_text"));
    // The model's text is shown as it is: markup in it is text, never HTML.
    text_edit->setAcceptRichText(false);
    text_edit->setPlainText(text);
    // current_text() returns original_ for as long as this flag is clear, so it is cleared after
    // the text is set and before the user can type.
    text_edit->document()->setModified(false);
    layout->addWidget(text_edit, 1);

    auto* row = new QHBoxLayout;
    for (Button& wanted : buttons) {
        auto* button = new QPushButton(text::ui_text(wanted.text));
        button->setObjectName(wanted.object_name);
        connect(button, &QPushButton::clicked, this, [this, action = std::move(wanted.action)] {
            const QString current = current_text();
            // An empty action or one that returns false leaves kept_ alone, so a text kept earlier
            // still counts as kept.
            if (action && action(current)) kept_ = current;
        });
        row->addWidget(button);
    }
    auto* close = new QPushButton(text::ui_text(tr("✅ Close")));
    close->setObjectName(QStringLiteral("btn_close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(close);
    layout->addLayout(row);
}

QString ResultDialog::current_text() const {
    // Untouched, the text goes back exactly as it came (carriage returns included, which the
    // editor itself does not hold); edited, no-break spaces and tabs stay as typed.
    if (!text_edit->document()->isModified()) return original_;
    // toPlainText() would turn no-break spaces into ordinary ones. toRawText() keeps them but
    // separates paragraphs with U+2029, hence the replacement.
    QString raw = text_edit->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

void ResultDialog::done(int result) {
    const QString current = current_text();
    const bool nothing_to_lose = current.trimmed().isEmpty() || (kept_ && *kept_ == current);
    if (!nothing_to_lose &&
        !dialogs_.question(this, tr("Buang Hasil"),
                           tr("Hasil ini belum disalin atau disimpan dan akan hilang "
                              "bila dialog ditutup.\n\nTutup dan buang hasil ini?"))) {
        // Without the call to QDialog::done() the dialog stays open, with its text untouched.
        return;
    }
    QDialog::done(result);
}
