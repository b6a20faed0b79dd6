#include "ui/qt_user_dialogs.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QUrl>
#include <QWidget>
#include <algorithm>

namespace {

// Gives null for a null parent and for an object that is no widget; Qt then shows the dialog
// without a parent.
QWidget* widget(QObject* parent) { return qobject_cast<QWidget*>(parent); }

// Runs an input dialog as Qt's own getText and getItem do, widened to fit what it shows; the
// dialog may go with its parent while it runs. Nullopt when cancelled.
std::optional<QString> run_input(QPointer<QInputDialog> dialog) {
    input_dialogs::fit_width(*dialog);
    const int result = dialog->exec();
    if (!dialog) return std::nullopt;
    const QString value = dialog->textValue();
    delete dialog;
    if (result != QDialog::Accepted) return std::nullopt;
    return value;
}

}  // namespace

void QtUserDialogs::information(QObject* parent, const QString& title, const QString& text) {
    QMessageBox::information(widget(parent), title, text);
}

void QtUserDialogs::warning(QObject* parent, const QString& title, const QString& text) {
    QMessageBox::warning(widget(parent), title, text);
}

void QtUserDialogs::critical(QObject* parent, const QString& title, const QString& text) {
    QMessageBox::critical(widget(parent), title, text);
}

void QtUserDialogs::about(QObject* parent, const QString& title, const QString& text) {
    QMessageBox::about(widget(parent), title, text);
}

bool QtUserDialogs::question(QObject* parent, const QString& title, const QString& text) {
    // With exactly Yes and No, Qt makes Escape answer No.
    return QMessageBox::question(widget(parent), title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<QString> QtUserDialogs::get_text(QObject* parent, const QString& title,
                                               const QString& label, const QString& text) {
    auto* dialog = new QInputDialog(widget(parent));
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setTextValue(text);
    dialog->setTextEchoMode(QLineEdit::Normal);
    return run_input(dialog);
}

std::optional<QString> QtUserDialogs::get_secret(QObject* parent, const QString& title,
                                                 const QString& label) {
    auto* dialog = new QInputDialog(widget(parent));
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setTextValue(QString());
    dialog->setTextEchoMode(QLineEdit::Password);
    return run_input(dialog);
}

std::optional<QString> QtUserDialogs::get_item(QObject* parent, const QString& title,
                                               const QString& label, const QStringList& items,
                                               int current) {
    auto* dialog = new QInputDialog(widget(parent));
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setComboBoxItems(items);
    dialog->setTextValue(items.value(current));
    dialog->setComboBoxEditable(false);
    return run_input(dialog);
}

QString QtUserDialogs::save_file_name(QObject* parent, const QString& caption,
                                      const QString& suggested, const QString& filter) {
    // Cancel gives a null string, so callers test isEmpty(). Qt itself asks before an existing
    // file is chosen for overwriting.
    return QFileDialog::getSaveFileName(widget(parent), caption, suggested, filter);
}

QString QtUserDialogs::open_file_name(QObject* parent, const QString& caption, const QString& dir,
                                      const QString& filter) {
    return QFileDialog::getOpenFileName(widget(parent), caption, dir, filter);
}

void QtUserDialogs::open_folder(const QString& path) {
    // Hands the folder to the desktop's file browser (the shell on Windows, "open" on macOS,
    // xdg-open elsewhere) and returns at once. A browser that cannot start is not reported.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtUserDialogs::run_dialog(QObject* dialog) {
    // A null pointer or an object that is no QDialog counts as not accepted. The dialog is not
    // deleted here, so the caller can still read its result.
    auto* d = qobject_cast<QDialog*>(dialog);
    return d && d->exec() == QDialog::Accepted;
}

namespace input_dialogs {

void fit_width(QInputDialog& dialog) {
    // Room the window manager takes from the title bar: the icon and three buttons.
    constexpr int kTitleBarExtra = 160;
    // Room for what is typed beyond the starting text.
    constexpr int kTypedCharacters = 40;
    // The frame and margins of the field or the box around its text.
    constexpr int kFieldFrame = 24;
    const QFontMetrics metrics(dialog.font());
    int content = metrics.averageCharWidth() * kTypedCharacters;
    for (const QString& line : dialog.labelText().split(QLatin1Char('\n')))
        content = std::max(content, metrics.horizontalAdvance(line));
    content = std::max(content, metrics.horizontalAdvance(dialog.textValue()));
    for (const QString& item : dialog.comboBoxItems())
        content = std::max(content, metrics.horizontalAdvance(item));
    int width = std::max(metrics.horizontalAdvance(dialog.windowTitle()) + kTitleBarExtra,
                         content + kFieldFrame);
    if (const QScreen* screen = dialog.screen())
        width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    // The dialog's layout sizes it from its widgets, so the width goes on the field (or the box of
    // choices) the dialog is made around.
    QWidget* field = nullptr;
    if (!dialog.comboBoxItems().isEmpty())
        field = dialog.findChild<QComboBox*>();
    else
        field = dialog.findChild<QLineEdit*>();
    if (!field) field = &dialog;
    field->setMinimumWidth(std::max(width, field->minimumWidth()));
}

}  // namespace input_dialogs
