#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/user_dialogs.h"

class QDialog;
class QObject;

// Records every dialog (kind, title, text, parent) and answers from a script. A dialog that was not
// expected fails the current test; no modal loop ever runs.
class ScriptedDialogs : public UserDialogs {
  public:
    struct Record {
        Kind kind;
        QString title;
        QString text;
        QObject* parent = nullptr;
        QString initial;  // the text an input dialog was prefilled with
        // Item dialogs: the choices offered and the one preselected.
        QStringList items;
        int current = -1;
    };

    // Expectations are consumed in order. `answer` is: for question "yes"/"no"; for input/item the
    // text (nullopt = cancelled); for file dialogs the path (empty = cancelled).
    void expect(Kind kind, std::optional<QString> answer = std::nullopt);
    // Message boxes (information, warning, critical, about, open folder) that need no answer.
    void allow(Kind kind, int count = 1);
    // One of the program's own dialogs: it is shown (not modally) and `driver` works its widgets
    // as a user would (typing, choosing, clicking); run_dialog then reports whether the dialog
    // ended accepted. Message boxes the dialog opens meanwhile take the expectations that follow.
    // Recorded as kind Dialog with the window title as title and the object name as text.
    using Driver = std::function<void(QDialog& dialog)>;
    void expect_dialog(Driver driver);

    std::vector<Record> records;
    bool all_expectations_met() const { return script_.empty(); }

    void information(QObject* parent, const QString& title, const QString& text) override;
    void warning(QObject* parent, const QString& title, const QString& text) override;
    void critical(QObject* parent, const QString& title, const QString& text) override;
    void about(QObject* parent, const QString& title, const QString& text) override;
    bool question(QObject* parent, const QString& title, const QString& text) override;
    std::optional<QString> get_text(QObject* parent, const QString& title, const QString& label,
                                    const QString& text) override;
    std::optional<QString> get_secret(QObject* parent, const QString& title,
                                      const QString& label) override;
    std::optional<QString> get_item(QObject* parent, const QString& title, const QString& label,
                                    const QStringList& items, int current) override;
    // Answered with the row's index as text ("0"); recorded with the rows as items.
    std::optional<int> choose_version(QObject* parent, const QString& title, const QString& label,
                                      const QStringList& rows, int current) override;
    QString save_file_name(QObject* parent, const QString& caption, const QString& suggested,
                           const QString& filter) override;
    QString open_file_name(QObject* parent, const QString& caption, const QString& dir,
                           const QString& filter) override;
    void open_folder(const QString& path) override;
    bool run_dialog(QObject* dialog) override;

  private:
    struct Step {
        Kind kind;
        std::optional<QString> answer;
        Driver driver;
    };
    std::optional<QString> take(Kind kind, QObject* parent, const QString& title,
                                const QString& text);
    std::deque<Step> script_;
};
