#pragma once

#include "platform/user_dialogs.h"

class QInputDialog;

// The application's dialogs: Qt message boxes, input and file dialogs, and the desktop's file
// browser for folders.
class QtUserDialogs : public UserDialogs {
  public:
    void information(QObject* parent, const QString& title, const QString& text) override;
    void warning(QObject* parent, const QString& title, const QString& text) override;
    void critical(QObject* parent, const QString& title, const QString& text) override;
    void about(QObject* parent, const QString& title, const QString& text) override;
    // True only for Yes; Escape counts as No.
    bool question(QObject* parent, const QString& title, const QString& text) override;
    // nullopt means cancelled; an empty string is an accepted empty field.
    std::optional<QString> get_text(QObject* parent, const QString& title, const QString& label,
                                    const QString& text) override;
    std::optional<QString> get_secret(QObject* parent, const QString& title,
                                      const QString& label) override;
    std::optional<QString> get_item(QObject* parent, const QString& title, const QString& label,
                                    const QStringList& items, int current) override;
    // An empty string means the user cancelled.
    QString save_file_name(QObject* parent, const QString& caption, const QString& suggested,
                           const QString& filter) override;
    QString open_file_name(QObject* parent, const QString& caption, const QString& dir,
                           const QString& filter) override;
    void open_folder(const QString& path) override;
    // Blocks until the dialog closes; true only when it ended with QDialog::Accepted.
    bool run_dialog(QObject* dialog) override;
};

namespace input_dialogs {

// Widens an input dialog to what it shows: its title (with room for the title bar's icon and
// buttons), each line of its label, the text it starts with and each choice, in the dialog's font,
// and room for a few words of typing; never wider than most of its screen.
void fit_width(QInputDialog& dialog);

}  // namespace input_dialogs
