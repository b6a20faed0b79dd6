/*
 * Starts libcurl once per process and decides whether a host or URL means this machine. The URL
 * check cuts an address down to its host and hands that to the host check, so both follow one
 * rule; no name is looked up.
 */
#include "platform/curl_support.h"

#include <curl/curl.h>

#include <QStringList>
#include <QUrl>
#include <mutex>

namespace curl_support {

void ensure_global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_loopback_host(const QString& host) {
    if (host == QLatin1String("localhost") || host == QLatin1String("::1")) return true;
    // 127.0.0.0/8 as a literal address; a name such as "127.example.com" is not loopback.
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts.front() != QLatin1String("127")) return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok || n < 0 || n > 255 || part.size() > 3) return false;
    }
    return true;
}

bool is_loopback_url(const QString& url) {
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
           is_loopback_host(parsed.host());
}

}  // namespace curl_support
