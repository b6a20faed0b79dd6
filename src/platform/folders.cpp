/*
 * Makes sure a single folder exists, creating it if needed, and throws std::runtime_error when it
 * cannot; parent folders must already be there.
 */
#include "platform/folders.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace folders {

void ensure_folder(const QString& name) {
    QFileInfo info(name);
    // exists() follows links, so a dangling link needs isSymLink() to be reported as in the way.
    if (info.exists() || info.isSymLink()) {
        if (!info.isDir())
            throw std::runtime_error(
                QStringLiteral("Cannot create folder '%1': a file of that name is in the way")
                    .arg(name)
                    .toStdString());
        return;
    }
    if (!QDir().mkdir(name))
        throw std::runtime_error(
            QStringLiteral("Cannot create folder '%1' in %2 (is the directory writable?)")
                .arg(name, QDir::currentPath())
                .toStdString());
}

}  // namespace folders
