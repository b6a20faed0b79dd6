/*
 * Builds the pieces the window's pages are put together from, and the labels for chapter lists.
 * Nothing is kept between calls. What comes back without a parent, such as a row or a button, is
 * the caller's until it is added to a layout that sits on a widget, after which Qt's parent tree
 * deletes it.
 */
#include "ui/page_helpers.h"

#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include "modules/generation/ebook_project.h"
#include "platform/text_utils.h"
#include "ui/colours.h"

namespace pages {

// The handle's 2px margin on both sides leaves 8px of the 12px bar, so the 4px radius rounds its
// ends fully. The 30px minimum keeps the handle large enough to grab on long pages.
QString scroll_bar_style() {
    return colours::themed(
        u"QScrollBar:vertical { background: @cloud; width: 12px; margin: 0; border: none; }\n"
        u"QScrollBar:horizontal { background: @cloud; height: 12px; margin: 0; border: none; }\n"
        u"QScrollBar::handle { background: @handle; border-radius: 4px; margin: 2px; }\n"
        u"QScrollBar::handle:vertical { min-height: 30px; }\n"
        u"QScrollBar::handle:horizontal { min-width: 30px; }\n"
        u"QScrollBar::handle:hover { background: @grey; }\n"
        u"QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
        u"QScrollBar::add-page, QScrollBar::sub-page { background: none; }");
}

// A `tab` passed in must not have a layout yet, because Qt refuses to install a second one; with
// null a new parentless widget is made, which the caller has to place.
ScrollPage scroll_page(const QString& scroll_style, QWidget* tab) {
    ScrollPage page{};
    page.tab = tab ? tab : new QWidget;
    auto* tab_layout = new QVBoxLayout(page.tab);
    tab_layout->setContentsMargins(0, 0, 0, 0);

    page.scroll = new QScrollArea;
    // Lets the content follow the width of the area instead of staying at its own size.
    page.scroll->setWidgetResizable(true);
    page.scroll->setFrameShape(QFrame::NoFrame);
    page.scroll->setStyleSheet(scroll_style);
    page.scroll->verticalScrollBar()->setStyleSheet(scroll_bar_style());
    page.scroll->horizontalScrollBar()->setStyleSheet(scroll_bar_style());
    tab_layout->addWidget(page.scroll);

    page.content = new QWidget;
    page.layout = new QVBoxLayout(page.content);
    page.layout->setSpacing(15);
    page.layout->setContentsMargins(10, 10, 10, 10);
    // The layout is in place before the content is handed over, as the scroll area requires.
    page.scroll->setWidget(page.content);
    return page;
}

QLabel* add_header(QVBoxLayout* layout, const QString& text) {
    auto* header = new QLabel(text);
    header->setFont(QFont(QStringLiteral("Arial"), 14, QFont::Bold));
    layout->addWidget(header);
    return header;
}

QVBoxLayout* add_group(QVBoxLayout* parent, const QString& title, int spacing) {
    auto* group = new QGroupBox(text::ui_text(title));
    auto* layout = new QVBoxLayout(group);
    // A negative spacing leaves the style's default in place, while 0 really means no gap.
    if (spacing >= 0) layout->setSpacing(spacing);
    parent->addWidget(group);
    return layout;
}

QHBoxLayout* labelled_row(const QString& label, QWidget* field) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label));
    row->addWidget(field);
    // The stretch takes the spare width, so label and field stay together on the left.
    row->addStretch();
    return row;
}

QPushButton* styled_button(const QString& text, const QString& object_name,
                           const QString& style_sheet) {
    auto* button = new QPushButton(text::ui_text(text));
    button->setObjectName(object_name);
    button->setStyleSheet(style_sheet);
    return button;
}

// Labels keep the order of the table, and duplicates stay: two entries numbered 3 give two labels.
// Anything but an array gives an empty list.
QStringList chapter_labels(const Json& table_of_contents) {
    QStringList labels;
    if (!table_of_contents.is_array()) return labels;
    for (const Json& entry : table_of_contents) {
        // Only a hand-edited file lacks a number; such an entry cannot be shown or read back.
        const auto number = chapter_number_of(entry);
        if (!number) continue;
        const QString title = json_io::string_or(entry, "chapter_title", QString());
        labels << text::chapter_label(*number, title);
    }
    return labels;
}

}  // namespace pages

QSpinBox* pages::spin_box(const QString& object_name, int minimum, int maximum, int value,
                          int min_width, int step) {
    auto* spin = new QSpinBox;
    spin->setObjectName(object_name);
    // The range comes before the value because a new spin box allows only 0 to 99: a value of 2000
    // set first would be cut to 99. A value outside the given range is moved to its nearer end
    // without an error.
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setValue(value);
    spin->setMinimumWidth(min_width);
    return spin;
}
