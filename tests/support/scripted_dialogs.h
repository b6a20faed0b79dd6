#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

#include "platform/user_dialogs.h"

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
    };

    // Expectations are consumed in order. `answer` is: for question "yes"/"no"; for input/item the
    // text (nullopt = cancelled); for file dialogs the path (empty = cancelled).
    void expect(Kind kind, std::optional<QString> answer = std::nullopt);
    // Message boxes (information, warning, critical, about, open folder) that need no answer.
    void allow(Kind kind, int count = 1);

    std::vector<Record> records;
    bool all_expectations_met() const { return script_.empty(); }

    void information(QObject* parent, const QString& title, const QString& text) override;
    void warning(QObject* parent, const QString& title, const QString& text) override;
    void critical(QObject* parent, const QString& title, const QString& text) override;
    void about(QObject* parent, const QString& title, const QString& text) override;
    bool question(QObject* parent, const QString& title, const QString& text) override;
    std::optional<QString> get_text(QObject* parent, const QString& title, const QString& label,
                                    const QString& text) override;
    std::optional<QString> get_item(QObject* parent, const QString& title, const QString& label,
                                    const QStringList& items, int current) override;
    QString save_file_name(QObject* parent, const QString& caption, const QString& suggested,
                           const QString& filter) override;
    QString open_file_name(QObject* parent, const QString& caption, const QString& dir,
                           const QString& filter) override;
    void open_folder(const QString& path) override;

private:
    struct Step {
        Kind kind;
        std::optional<QString> answer;
    };
    std::optional<QString> take(Kind kind, QObject* parent, const QString& title, const QString& text);
    std::deque<Step> script_;
};
