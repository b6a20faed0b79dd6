#include "ui/qt_user_dialogs.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QWidget* widget(QObject* parent) { return qobject_cast<QWidget*>(parent); }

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
    bool ok = false;
    QString value =
        QInputDialog::getText(widget(parent), title, label, QLineEdit::Normal, text, &ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<QString> QtUserDialogs::get_secret(QObject* parent, const QString& title,
                                                 const QString& label) {
    bool ok = false;
    QString value =
        QInputDialog::getText(widget(parent), title, label, QLineEdit::Password, QString(), &ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<QString> QtUserDialogs::get_item(QObject* parent, const QString& title,
                                               const QString& label, const QStringList& items,
                                               int current) {
    bool ok = false;
    QString value = QInputDialog::getItem(widget(parent), title, label, items, current, false, &ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<int> QtUserDialogs::choose_version(QObject* parent, const QString& title,
                                                 const QString& label, const QStringList& rows,
                                                 int current) {
    QDialog dialog(widget(parent));
    dialog.setWindowTitle(title);
    dialog.setMinimumSize(560, 320);
    auto* layout = new QVBoxLayout(&dialog);
    auto* caption = new QLabel(label);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    auto* list = new QListWidget;
    list->addItems(rows);
    list->setCurrentRow(current);
    layout->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
    return list->currentRow();
}

QString QtUserDialogs::save_file_name(QObject* parent, const QString& caption,
                                      const QString& suggested, const QString& filter) {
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
    auto* d = qobject_cast<QDialog*>(dialog);
    return d && d->exec() == QDialog::Accepted;
}
