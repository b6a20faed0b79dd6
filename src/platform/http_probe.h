#pragma once

#include <QString>

// A single GET that only asks "does anybody answer?", for the connectivity check.
namespace http_probe {

struct Options {
    long connect_timeout_ms = 5'000;  // establishing the connection (TCP and TLS)
    long idle_timeout_s = 5;          // each wait for data once connected
    // Plain HTTP is refused unless allowed (local test servers); HTTPS is always allowed and its
    // certificate is always verified. No other scheme (file:, ftp:, ...) is ever accepted.
    bool allow_plain_http = false;
};

// Sends one GET to url, following redirects. True as soon as an HTTP answer arrives, whatever its
// status; false on any failure, with *error (when given) saying why. The body is not read.
bool get(const QString& url, const Options& options = {}, QString* error = nullptr);

}  // namespace http_probe
