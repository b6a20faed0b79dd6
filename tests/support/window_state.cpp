/*
 * Turns the window's visible state and the contents of two folders into string lists that a test
 * can compare before and after an action. The window part finds most widgets by object name and
 * takes the progress bar and status label from the window's members. The disk part walks folders
 * relative to the current directory, so it sees the files of whichever working folder the test has
 * entered.
 */
#include "support/window_state.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

#include "ui/main_window.h"

namespace window_state {

QStringList screen(const MainWindow& window) {
    QStringList lines;
    const auto find = [&](const char* name) {
        QObject* o = window.findChild<QObject*>(QString::fromLatin1(name));
        if (!o) lines << QStringLiteral("missing widget %1").arg(QLatin1String(name));
        return o;
    };
    lines << QStringLiteral("idea: ") + qobject_cast<QLineEdit*>(find("idea_input"))->text();
    for (const char* name : {"titles_list", "toc_list"}) {
        auto* list = qobject_cast<QListWidget*>(find(name));
        // Rows carry their index, so two swapped titles change the lines although the set of texts
        // stays the same.
        for (int i = 0; i < list->count(); ++i)
            lines << QStringLiteral("%1[%2]: %3")
                         .arg(QLatin1String(name))
                         .arg(i)
                         .arg(list->item(i)->text());
        // currentRow() is -1 when no row is current, so a lost selection shows as a change.
        lines << QStringLiteral("%1 current: %2").arg(QLatin1String(name)).arg(list->currentRow());
    }
    // Taken as HTML, so a change in formatting alone shows; the preview further down is compared
    // as plain text.
    lines << QStringLiteral("niche: ") + qobject_cast<QTextEdit*>(find("niche_result"))->toHtml();
    auto* combo = qobject_cast<QComboBox*>(find("preview_chapter_combo"));
    for (int i = 0; i < combo->count(); ++i)
        lines << QStringLiteral("chapter box[%1]: %2").arg(i).arg(combo->itemText(i));
    lines << QStringLiteral("chapter box current: %1").arg(combo->currentIndex());
    lines << QStringLiteral("preview: ") +
                 qobject_cast<QTextEdit*>(find("preview_text"))->toPlainText();
    for (const char* name : {"btn_generate_titles", "btn_select_title", "btn_generate_toc",
                             "btn_generate_chapters", "btn_compile"}) {
        lines << QStringLiteral("%1 enabled: %2")
                     .arg(QLatin1String(name))
                     .arg(qobject_cast<QPushButton*>(find(name))->isEnabled());
    }
    lines << QStringLiteral("progress: %1").arg(window.progress_bar->value());
    lines << QStringLiteral("status: ") + window.status_label->text();
    return lines;
}

QStringList disk() {
    QStringList lines;
    // A folder that does not exist adds no lines, so its later creation shows up only through the
    // entries inside it.
    for (const char* folder : {"output", "projects"}) {
        QDirIterator it(QString::fromLatin1(folder),
                        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (it.fileInfo().isDir() || !file.open(QIODevice::ReadOnly)) {
                lines << path + QStringLiteral("/");
                continue;
            }
            lines << path + QStringLiteral(" ") +
                         QString::fromLatin1(
                             QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5)
                                 .toHex());
        }
    }
    // QDirIterator promises no order; unsorted, two identical trees could compare as different.
    lines.sort();
    return lines;
}

}  // namespace window_state
