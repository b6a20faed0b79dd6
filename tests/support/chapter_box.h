#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QString>
#include <QStringList>

// The preview's chapter box as the tests read it: "📕 Sampul" first whenever the box lists
// anything, then the book's entries (the introduction, the chapters, the conclusion). Positions
// count the entries after the cover, so a test names the chapter it means, not the row it sits on.
namespace chapter_box {

inline QString cover_label() { return QString::fromUtf8("📕 Sampul"); }

// The entries after the cover; a failure when the box lists anything and the cover is not first.
inline QStringList entries(const QComboBox* box) {
    QStringList out;
    if (box->count() == 0) return out;
    EXPECT_EQ(box->itemText(0), cover_label()) << "the cover is not the box's first item";
    for (int i = 1; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// How many entries follow the cover.
inline int count(const QComboBox* box) { return static_cast<int>(entries(box).size()); }

// Chooses the entry at `position` after the cover (0: the first of them).
inline void choose(QComboBox* box, int position) { box->setCurrentIndex(position + 1); }

inline void choose_cover(QComboBox* box) { box->setCurrentIndex(0); }

// The position of the chosen entry after the cover; -1 for the cover, -2 for nothing chosen.
inline int chosen(const QComboBox* box) { return box->currentIndex() - 1; }

}  // namespace chapter_box
