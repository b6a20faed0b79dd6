/*
 * Works a project browser dialog with synthetic mouse events and button clicks, and reads back
 * what its list shows. A path becomes a row by looking it up in the items' user data, and the row
 * becomes a point in the list's viewport, where the events are sent. They are delivered
 * synchronously, so the list has handled them when a call returns.
 */
#include "support/project_browser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

namespace project_browser {
namespace {

QListWidget* list_of(QDialog& dialog) {
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("project_list"));
    EXPECT_TRUE(list) << "the browser has no project_list";
    return list;
}

int row_of(QDialog& dialog, const QString& path) {
    // indexOf gives the first match, or -1 when the path is absent. Callers must still handle -1,
    // since EXPECT does not stop the helper.
    const int row = static_cast<int>(paths(dialog).indexOf(path));
    EXPECT_GE(row, 0) << "not listed: " << path.toStdString();
    return row;
}

void mouse(QWidget* target, QEvent::Type type, const QPoint& at) {
    // The buttons value describes the state after the event, so a release reports none held while
    // a press or double-click reports the left one.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The centre of a row's item in the list's viewport, scrolled into view first.
QPoint centre_of(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    // Scrolling comes first because the item's rectangle is in viewport coordinates and moves with
    // the scroll position.
    list->scrollToItem(item);
    return list->visualItemRect(item).center();
}

}  // namespace

QStringList items(QDialog& dialog) {
    QStringList out;
    if (QListWidget* list = list_of(dialog))
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

QStringList paths(QDialog& dialog) {
    QStringList out;
    if (QListWidget* list = list_of(dialog))
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->data(Qt::UserRole).toString();
    return out;
}

void select_row(QDialog& dialog, int row) {
    QListWidget* list = list_of(dialog);
    // A row out of range is ignored, which also covers the -1 that select() passes on for an
    // unlisted path.
    if (!list || row < 0 || row >= list->count()) return;
    const QPoint at = centre_of(list, row);
    mouse(list->viewport(), QEvent::MouseButtonPress, at);
    mouse(list->viewport(), QEvent::MouseButtonRelease, at);
}

void select(QDialog& dialog, const QString& path) { select_row(dialog, row_of(dialog, path)); }

void double_click(QDialog& dialog, const QString& path) {
    QListWidget* list = list_of(dialog);
    const int row = row_of(dialog, path);
    if (!list || row < 0) return;
    // What a real double-click delivers: press, release, double-click, release.
    const QPoint at = centre_of(list, row);
    QWidget* viewport = list->viewport();
    mouse(viewport, QEvent::MouseButtonPress, at);
    mouse(viewport, QEvent::MouseButtonRelease, at);
    mouse(viewport, QEvent::MouseButtonDblClick, at);
    mouse(viewport, QEvent::MouseButtonRelease, at);
}

void click(QDialog& dialog, const char* button) {
    auto* b = dialog.findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_TRUE(b) << "the browser has no " << button;
    b->click();
}

ScriptedDialogs::Driver pick(const QString& path) {
    // The path is captured by value because the driver runs later, when the caller's string may be
    // gone.
    return [path](QDialog& dialog) {
        select(dialog, path);
        click(dialog, "btn_load");
    };
}

ScriptedDialogs::Driver cancel() {
    return [](QDialog& dialog) { click(dialog, "btn_cancel"); };
}

}  // namespace project_browser
