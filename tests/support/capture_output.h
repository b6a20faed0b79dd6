#pragma once

#include <QByteArray>
#include <QTemporaryFile>
#include <cstdio>

// Redirects a standard stream (stdout or stderr) into a temporary file for its lifetime, at the
// file-descriptor level, so both C stdio and direct writes are caught.
class CaptureOutput {
  public:
    explicit CaptureOutput(FILE* stream);
    ~CaptureOutput();
    CaptureOutput(const CaptureOutput&) = delete;
    CaptureOutput& operator=(const CaptureOutput&) = delete;

    // Everything written so far.
    QByteArray text();

  private:
    FILE* stream_;
    int fd_;
    int saved_fd_;
    QTemporaryFile file_;
};
