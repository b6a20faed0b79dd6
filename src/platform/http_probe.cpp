/*
 * Runs one blocking libcurl GET and reduces the outcome to a yes or no. The write callback cuts
 * the transfer short at the first body bytes, so the probe's own stop comes back as a libcurl
 * error, which get() tells apart from real ones by the flag the callback sets. A received status
 * line is what counts; a 404 or 500 is as good as a 200.
 */
#include "platform/http_probe.h"

#include <curl/curl.h>

#include <QUrl>
#include <memory>
#include <mutex>

#include "platform/curl_support.h"

namespace http_probe {
namespace {

// The answer's status line is all we need: stop at the first body bytes instead of downloading.
size_t discard_body(char*, size_t, size_t, void* userdata) {
    *static_cast<bool*>(userdata) = true;
    // Taking fewer bytes than offered makes curl_easy_perform return CURLE_WRITE_ERROR.
    return 0;
}

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

}  // namespace

bool get(const QString& url, const Options& options, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    curl_support::ensure_global_init();
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) return fail(QStringLiteral("could not create an HTTP handle"));

    const QByteArray address = url.toUtf8();
    // libcurl reads the address as a C string, so an embedded NUL would silently cut it short.
    if (address.isEmpty() || address.contains('\0')) return fail(QStringLiteral("bad address"));
    const char* protocols = options.allow_plain_http ? "https,http" : "https";
    bool body_started = false;
    char error_buffer[CURL_ERROR_SIZE] = {};

    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
    // Redirects get the same list, so an https address cannot lead to plain http unless the
    // options allow it.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options.connect_timeout_ms);
    // Less than one byte per second for idle_timeout_s seconds: the server has stopped answering.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, options.idle_timeout_s);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &discard_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body_started);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);

    const CURLcode code = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // A status alone is not enough: after too many redirects one is known, yet the code is an
    // error and the probe fails.
    if (code == CURLE_OK && status > 0) return true;
    // Our own stop at the first body bytes: the answer is there.
    if (code == CURLE_WRITE_ERROR && body_started && status > 0) return true;
    const QString detail = error_buffer[0] != '\0' ? QString::fromUtf8(error_buffer)
                                                   : QString::fromUtf8(curl_easy_strerror(code));
    return fail(detail.isEmpty() ? QStringLiteral("no answer") : detail);
}

}  // namespace http_probe
