#pragma once

#include <QString>
#include <QStringList>

#include "support/scripted_dialogs.h"

class QDialog;

// Drives the project browser through its real widgets, as a user would: inside a driver given to
// ScriptedDialogs::expect_dialog, or directly on a ProjectDialog shown by a test.
namespace project_browser {

// The list's items as shown ("{title}\n📅 {date}").
QStringList items(QDialog& dialog);
// The saved-project file of each item, in list order (empty for the "no projects" item).
QStringList paths(QDialog& dialog);
// Clicks the item of the saved-project file `path` (the test fails when it is not listed).
void select(QDialog& dialog, const QString& path);
// Clicks the item in row `row` whatever it holds (a placeholder item stays unselected).
void select_row(QDialog& dialog, int row);
// Double-clicks the item of `path` with the mouse.
void double_click(QDialog& dialog, const QString& path);
// Clicks one of the buttons: "btn_refresh", "btn_delete", "btn_cancel" or "btn_load".
void click(QDialog& dialog, const char* button);

// Ready-made drivers: pick `path` with Muat Proyek, or close with Batal.
ScriptedDialogs::Driver pick(const QString& path);
ScriptedDialogs::Driver cancel();

}  // namespace project_browser
