/*
 * Swaps the stream's descriptor for a temporary file and puts the saved duplicate back on
 * destruction, flushing before each switch so buffered output lands on the right side.
 */
#include "support/capture_output.h"

#include <unistd.h>

#include <QFile>

CaptureOutput::CaptureOutput(FILE* stream) : stream_(stream), fd_(fileno(stream)) {
    std::fflush(stream_);
    if (!file_.open()) qFatal("cannot create a capture file");
    saved_fd_ = dup(fd_);
    dup2(file_.handle(), fd_);
}

CaptureOutput::~CaptureOutput() {
    std::fflush(stream_);
    dup2(saved_fd_, fd_);
    close(saved_fd_);
}

QByteArray CaptureOutput::text() {
    // Pushes out what stdio still buffers; the separate reader leaves the write position alone.
    std::fflush(stream_);
    QFile reader(file_.fileName());
    if (!reader.open(QIODevice::ReadOnly)) return {};
    return reader.readAll();
}
