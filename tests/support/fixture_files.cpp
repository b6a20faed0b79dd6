/*
 * Turns a fixture's relative name into a path in the source tree and loads its bytes; a failed
 * open is recorded as a test failure, but the calling test runs on.
 */
#include "support/fixture_files.h"

#include <gtest/gtest.h>

#include <QFile>

namespace fixture_files {

QString path(const QString& relative) {
    QString root = qEnvironmentVariable("LIRAVON_SOURCE_DIR");
    if (root.isEmpty()) root = QStringLiteral(LIRAVON_DEFAULT_SOURCE_DIR);
    return root + QStringLiteral("/tests/fixtures/") + relative;
}

QByteArray read(const QString& relative) {
    QFile file(path(relative));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read the fixture " << file.fileName().toStdString();
        return {};
    }
    return file.readAll();
}

}  // namespace fixture_files
