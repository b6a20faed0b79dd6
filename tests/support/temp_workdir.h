#pragma once

#include <QString>
#include <QTemporaryDir>

// Makes a fresh temporary folder the current directory for its lifetime (every path of the system
// is relative to it) and restores the previous one afterwards.
class TempWorkdir {
  public:
    TempWorkdir();
    ~TempWorkdir();
    QString path() const { return dir_.path(); }
    // Path of a file inside the folder.
    QString file(const QString& relative) const { return dir_.filePath(relative); }

  private:
    QTemporaryDir dir_;
    QString previous_;
};

// Reads a file's whole bytes (empty when missing).
QByteArray read_all(const QString& path);
