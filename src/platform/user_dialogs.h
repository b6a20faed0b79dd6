#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QObject;

// Every message box, input dialog, file dialog and "open folder" goes through this interface, so
// the core stays free of Widgets and tests script the answers. `parent` is the widget the dialog
// belongs to (a QWidget, passed as QObject to keep Widgets out of this header).
class UserDialogs {
  public:
    enum class Kind {
        Information,
        Warning,
        Critical,
        Question,
        About,
        Input,
        Item,
        SaveFile,
        OpenFile,
        OpenFolder,
        Dialog,
        Secret,
        Version
    };

    virtual ~UserDialogs() = default;

    virtual void information(QObject* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QObject* parent, const QString& title, const QString& text) = 0;
    virtual void critical(QObject* parent, const QString& title, const QString& text) = 0;
    // Qt's about box (rich text, OK only).
    virtual void about(QObject* parent, const QString& title, const QString& text) = 0;
    // Yes/No question; true for Yes. Escape answers No.
    virtual bool question(QObject* parent, const QString& title, const QString& text) = 0;
    // Line input; nullopt when cancelled.
    virtual std::optional<QString> get_text(QObject* parent, const QString& title,
                                            const QString& label, const QString& text) = 0;
    // Masked line input for a secret (an API key), never shown as typed; nullopt when cancelled.
    virtual std::optional<QString> get_secret(QObject* parent, const QString& title,
                                              const QString& label) = 0;
    // Pick one of items; nullopt when cancelled.
    virtual std::optional<QString> get_item(QObject* parent, const QString& title,
                                            const QString& label, const QStringList& items,
                                            int current) = 0;
    // Pick one of a chapter's earlier versions, one row each (newest first), `current` chosen at
    // the start; the chosen row's index, nullopt when cancelled.
    virtual std::optional<int> choose_version(QObject* parent, const QString& title,
                                              const QString& label, const QStringList& rows,
                                              int current) = 0;
    // Save / open file dialogs; an empty text when cancelled.
    virtual QString save_file_name(QObject* parent, const QString& caption,
                                   const QString& suggested, const QString& filter) = 0;
    virtual QString open_file_name(QObject* parent, const QString& caption, const QString& dir,
                                   const QString& filter) = 0;
    // Opens a folder in the desktop's file browser without waiting.
    virtual void open_folder(const QString& path) = 0;
    // Runs one of the program's own dialogs (a QDialog: the edit dialog, the enhancement options,
    // a result dialog, the project browser) modally; true when it was accepted. Tests drive the
    // real dialog's widgets instead of a modal loop, so its own logic is what they check.
    virtual bool run_dialog(QObject* dialog) = 0;
};
