#pragma once

#include <QByteArray>
#include <QString>

// The files under tests/fixtures, read from the source folder (the test command names it; the
// build's own record of it serves test programs run by hand).
namespace fixture_files {

// The path of tests/fixtures/{relative}.
QString path(const QString& relative);
// The file's bytes; fails the test (and gives nothing) when it cannot be read.
QByteArray read(const QString& relative);

}  // namespace fixture_files
