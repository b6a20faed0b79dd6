#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QTextEdit;
class UserDialogs;

// Shows what a tool wrote, editable, with buttons that copy, append or save it and a Close button
// last. The text is the only copy of a paid result: closing it while what it holds was neither
// copied, appended nor saved asks first, whichever way the dialog is closed.
class ResultDialog : public QDialog {
    Q_OBJECT
  public:
    // What a button does with the dialog's current text; true when that text is now kept
    // somewhere (the clipboard, the chapter, a file), false when it was not (cancelled, failed).
    using Action = std::function<bool(const QString& text)>;
    struct Button {
        QString text;
        QString object_name;
        Action action;
    };

    ResultDialog(const QString& title, const QSize& minimum_size, const QString& text,
                 std::vector<Button> buttons, UserDialogs& dialogs, QWidget* parent = nullptr);

    // The text as the user left it: line feeds between lines, every other character as typed.
    QString current_text() const;

    // Close, Escape and the title bar all end here.
    void done(int result) override;

    QTextEdit* text_edit = nullptr;

  private:
    const QString original_;
    // The last text a button kept; closing with this text loses nothing.
    std::optional<QString> kept_;
    UserDialogs& dialogs_;
};
