/*
 * Stands in for the program's dialogs in tests: each call is recorded, matched against the first
 * step of a queue and answered from it at once. expect, allow and expect_dialog append steps; take
 * consumes them for the message, input and file boxes, while run_dialog does the same for whole
 * dialogs, which need a driver instead of an answer. Order matters, since a step is matched by
 * kind against the head alone. The overrides turn take's optional text into the type their caller
 * wants, with nullopt standing for a cancelled box.
 */
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QObject>

namespace {

const char* kind_name(UserDialogs::Kind kind) {
    switch (kind) {
        case UserDialogs::Kind::Information:
            return "information";
        case UserDialogs::Kind::Warning:
            return "warning";
        case UserDialogs::Kind::Critical:
            return "critical";
        case UserDialogs::Kind::Question:
            return "question";
        case UserDialogs::Kind::About:
            return "about";
        case UserDialogs::Kind::Input:
            return "input";
        case UserDialogs::Kind::Item:
            return "item";
        case UserDialogs::Kind::SaveFile:
            return "save file";
        case UserDialogs::Kind::OpenFile:
            return "open file";
        case UserDialogs::Kind::OpenFolder:
            return "open folder";
        case UserDialogs::Kind::Dialog:
            return "dialog";
        case UserDialogs::Kind::Secret:
            return "secret";
        case UserDialogs::Kind::Version:
            return "version";
    }
    // Reached only by a value outside the enumerators. Without a default case, a compiler can
    // still warn when a new kind is left out of the switch.
    return "?";
}

}  // namespace

void ScriptedDialogs::expect(Kind kind, std::optional<QString> answer) {
    script_.push_back({kind, std::move(answer), {}});
}

void ScriptedDialogs::allow(Kind kind, int count) {
    // These are ordinary steps, so they must be used up like the others: allow(kind, 2) followed
    // by a single such box leaves one step, and all_expectations_met() stays false. A count of 0
    // or less adds nothing.
    for (int i = 0; i < count; ++i) script_.push_back({kind, std::nullopt, {}});
}

void ScriptedDialogs::expect_dialog(Driver driver) {
    script_.push_back({Kind::Dialog, std::nullopt, std::move(driver)});
}

// Every dialog is recorded first, then checked against the head of the script. A dialog nobody
// expected fails the running test and is answered like a cancelled dialog (No, nothing chosen).
std::optional<QString> ScriptedDialogs::take(Kind kind, QObject* parent, const QString& title,
                                             const QString& text) {
    // Recording comes before the checks so that even a refused dialog leaves a record; get_text,
    // get_item and choose_version rely on it when they fill in records.back() afterwards.
    records.push_back({kind, title, text, parent, QString(), {}, -1});
    if (script_.empty()) {
        ADD_FAILURE() << "Unexpected " << kind_name(kind) << " dialog: title \""
                      << title.toStdString() << "\", text \"" << text.toStdString() << "\"";
        return std::nullopt;
    }
    // On a mismatch the head stays in place. If the script holds Question and a Warning arrives,
    // the test fails, the Warning gets nullopt, and the Question step still waits for its dialog.
    if (script_.front().kind != kind) {
        ADD_FAILURE() << "Expected a " << kind_name(script_.front().kind) << " dialog, got "
                      << kind_name(kind) << ": title \"" << title.toStdString() << "\", text \""
                      << text.toStdString() << "\"";
        return std::nullopt;
    }
    // Copied out as plain values: GCC's optimiser misreads a copied optional<QString> here.
    const bool answered = script_.front().answer.has_value();
    const QString value = answered ? *script_.front().answer : QString();
    // The answer has to be copied out before this, as popping destroys the step that holds it.
    script_.pop_front();
    if (!answered) return std::nullopt;
    return value;
}

void ScriptedDialogs::information(QObject* parent, const QString& title, const QString& text) {
    take(Kind::Information, parent, title, text);
}

void ScriptedDialogs::warning(QObject* parent, const QString& title, const QString& text) {
    take(Kind::Warning, parent, title, text);
}

void ScriptedDialogs::critical(QObject* parent, const QString& title, const QString& text) {
    take(Kind::Critical, parent, title, text);
}

void ScriptedDialogs::about(QObject* parent, const QString& title, const QString& text) {
    take(Kind::About, parent, title, text);
}

bool ScriptedDialogs::question(QObject* parent, const QString& title, const QString& text) {
    auto answer = take(Kind::Question, parent, title, text);
    // Just "yes", in upper or lower case, counts as agreement; "no", other text and a missing
    // answer all give false.
    return answer && answer->compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0;
}

// For input and item dialogs the recorded text is the label; the answer is the entered or chosen
// text. An input dialog's prefilled text is recorded too.
std::optional<QString> ScriptedDialogs::get_text(QObject* parent, const QString& title,
                                                 const QString& label, const QString& text) {
    auto answer = take(Kind::Input, parent, title, label);
    // take has just appended this dialog's record, matched or not, so back() is the right one.
    records.back().initial = text;
    return answer;
}

// A secret input records its label as the text; the answer is what was typed.
std::optional<QString> ScriptedDialogs::get_secret(QObject* parent, const QString& title,
                                                   const QString& label) {
    return take(Kind::Secret, parent, title, label);
}

std::optional<QString> ScriptedDialogs::get_item(QObject* parent, const QString& title,
                                                 const QString& label, const QStringList& items,
                                                 int current) {
    auto answer = take(Kind::Item, parent, title, label);
    records.back().items = items;
    records.back().current = current;
    return answer;
}

std::optional<int> ScriptedDialogs::choose_version(QObject* parent, const QString& title,
                                                   const QString& label, const QStringList& rows,
                                                   int current) {
    auto answer = take(Kind::Version, parent, title, label);
    records.back().items = rows;
    records.back().current = current;
    if (!answer) return std::nullopt;
    // The answer "2" picks index 2. Text that is not a number gives 0, because toInt returns 0 on
    // failure.
    return answer->toInt();
}

// File dialogs record the caption as title and the suggested path (or folder) as text.
QString ScriptedDialogs::save_file_name(QObject* parent, const QString& caption,
                                        const QString& suggested, const QString&) {
    // An absent answer and an empty one both come out as an empty path, which means cancelled. The
    // filter is neither recorded nor checked.
    return take(Kind::SaveFile, parent, caption, suggested).value_or(QString());
}

QString ScriptedDialogs::open_file_name(QObject* parent, const QString& caption, const QString& dir,
                                        const QString&) {
    return take(Kind::OpenFile, parent, caption, dir).value_or(QString());
}

void ScriptedDialogs::open_folder(const QString& path) {
    take(Kind::OpenFolder, nullptr, QString(), path);
}

bool ScriptedDialogs::run_dialog(QObject* object) {
    auto* dialog = qobject_cast<QDialog*>(object);
    // A null object or one that is not a QDialog ends here, before anything is recorded and
    // without using up a step.
    if (!dialog) {
        ADD_FAILURE() << "run_dialog without a dialog";
        return false;
    }
    records.push_back({Kind::Dialog,
                       dialog->windowTitle(),
                       dialog->objectName(),
                       dialog->parent(),
                       QString(),
                       {},
                       -1});
    if (script_.empty() || script_.front().kind != Kind::Dialog) {
        ADD_FAILURE() << "Unexpected dialog \"" << dialog->windowTitle().toStdString() << "\"";
        return false;
    }
    // The step is taken off the script before the driver runs. Boxes opened by the driver's clicks
    // then match the steps that follow, and the driver stays alive while they change the queue.
    const Driver driver = std::move(script_.front().driver);
    script_.pop_front();
    // Clears a result left from an earlier run, so a dialog counts as accepted only if this driver
    // ends it that way; an empty driver yields false.
    dialog->setResult(QDialog::Rejected);
    dialog->show();
    if (driver) driver(*dialog);
    const bool accepted = dialog->result() == QDialog::Accepted;
    dialog->hide();
    return accepted;
}
