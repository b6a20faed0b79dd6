// Building blocks shared by the tabs of the main window, so that every page looks the same.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/json_io.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QVBoxLayout;
class QWidget;

namespace pages {

// The look of a scroll area that blends into the tab behind it.
inline const QString plain_scroll_style =
    QStringLiteral("QScrollArea { background: transparent; }");

// The scroll bars of a scrolled page: a handle in its own colour on a lighter track, so that the
// handle reads as the handle.
QString scroll_bar_style();

// A tab whose content scrolls: the tab holds a frameless scroll area that owns `content`, whose
// vertical layout (spacing 15, margins 10) receives the page's widgets.
struct ScrollPage {
    QWidget* tab;
    QScrollArea* scroll;
    QWidget* content;
    QVBoxLayout* layout;
};
// `tab`: the widget to use as the tab (a page's own); a new one when null.
ScrollPage scroll_page(const QString& scroll_style = plain_scroll_style, QWidget* tab = nullptr);

// The page's heading in Arial 14 bold, appended to `layout`.
QLabel* add_header(QVBoxLayout* layout, const QString& text);

// A group box with a vertical layout, appended to `parent`; its title goes through the UI text
// filter. A negative spacing keeps the style's default.
QVBoxLayout* add_group(QVBoxLayout* parent, const QString& title, int spacing = -1);

// A label and its field in one left-aligned row.
QHBoxLayout* labelled_row(const QString& label, QWidget* field);

// A spin box with a name for lookups, its range, step, starting value and least width.
QSpinBox* spin_box(const QString& object_name, int minimum, int maximum, int value, int min_width,
                   int step = 1);

// A push button with a name for lookups and its own style sheet; its text goes through the UI text
// filter.
QPushButton* styled_button(const QString& text, const QString& object_name,
                           const QString& style_sheet);

// "Bab {n}: {title}" for each chapter entry, in order (entries without a number are left out).
QStringList chapter_labels(const Json& table_of_contents);

}  // namespace pages
