/*
 * Moves the process into a temporary folder and back, and reads files whole.
 */
#include "support/temp_workdir.h"

#include <QDir>
#include <QFile>

TempWorkdir::TempWorkdir() : previous_(QDir::currentPath()) {
    if (!dir_.isValid() || !QDir::setCurrent(dir_.path()))
        qFatal("cannot enter a temporary working folder: %s", qPrintable(dir_.errorString()));
}

// Leaves the folder before dir_ is destroyed and removes it.
TempWorkdir::~TempWorkdir() { QDir::setCurrent(previous_); }

QByteArray read_all(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}
