/*
 * Reads what a chat service's answer says beyond its text, so that the client can choose between
 * waiting, re-sending and giving up. Two strict parsers turn header text into seconds, and the
 * wait lookup tries its sources in a fixed order, moving on when one is absent or unreadable. The
 * other two functions meet in ChatClient::complete: errors thrown for a bad finish reason are
 * caught there and tested as refusals like errors from the request itself. Nothing here keeps
 * state between calls.
 */
#include "platform/chat_answer.h"

#include <curl/curl.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

// The whole text must be one finite number: "2.5" gives 2.5, while "2s" stops at the "s" and gives
// nothing. Negative numbers pass, so callers must check the sign.
std::optional<double> parse_seconds(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A Go-style duration as the x-ratelimit-reset-* headers write it: "6m0s", "7.66s", "76ms",
// "1h2m3s"; nothing for anything else.
std::optional<double> parse_duration(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // Sums number-and-unit pairs from left to right: "1h2m3s" gives 3600 + 120 + 3 = 3723.
    double total = 0;
    size_t i = 0;
    while (i < text.size()) {
        char* end = nullptr;
        const double value = std::strtod(text.c_str() + i, &end);
        const size_t after = size_t(end - text.c_str());
        // When strtod reads no number, end stays at i; stopping here also guarantees that each
        // round moves forward.
        if (after == i || !std::isfinite(value) || value < 0) return std::nullopt;
        i = after;
        size_t unit_end = i;
        // Takes the full run of letters, so "76ms" is read as milliseconds and not as minutes
        // followed by a stray "s".
        while (unit_end < text.size() && std::isalpha(static_cast<unsigned char>(text[unit_end])))
            ++unit_end;
        const std::string unit = text.substr(i, unit_end - i);
        i = unit_end;
        double scale = 0;
        if (unit == "h")
            scale = 3600;
        else if (unit == "m")
            scale = 60;
        else if (unit == "s")
            scale = 1;
        else if (unit == "ms")
            scale = 1e-3;
        else if (unit == "us")
            scale = 1e-6;
        else if (unit == "ns")
            scale = 1e-9;
        else
            return std::nullopt;
        total += value * scale;
    }
    return total;
}

}  // namespace

// How long the service asks us to wait, if it says so, the first form present: retry-after-ms,
// Retry-After in seconds or as an HTTP date, the x-ratelimit-reset-requests and -tokens
// durations, then the reset an error body names (OpenRouter).
std::optional<double> asked_wait_seconds(const std::map<std::string, std::string>& headers,
                                         const ChatError::Detail& detail) {
    if (auto it = headers.find("retry-after-ms"); it != headers.end()) {
        if (auto ms = parse_seconds(it->second)) return *ms / 1000.0;
    }
    if (auto it = headers.find("retry-after"); it != headers.end()) {
        if (auto s = parse_seconds(it->second)) return *s;
        // curl_getdate gives -1 for text it cannot read, and the search then goes on to the next
        // header. A date already past gives a negative wait, which ChatClient::send ignores in
        // favour of its own backoff.
        const time_t when = curl_getdate(it->second.c_str(), nullptr);
        if (when != -1) return double(when - std::time(nullptr));
    }
    for (const char* name : {"x-ratelimit-reset-requests", "x-ratelimit-reset-tokens"}) {
        if (auto it = headers.find(name); it != headers.end()) {
            if (auto s = parse_duration(it->second)) return *s;
            // A bare "30" has no unit, so parse_duration rejects it and it is taken as seconds
            // here.
            if (auto s = parse_seconds(it->second)) return *s;
        }
    }
    if (detail.reset_after_s >= 0) return detail.reset_after_s;
    return std::nullopt;
}

bool refuses(const ChatError& e, const char* param) {
    if (e.http_status() == 400 && e.param() == QLatin1String(param) &&
        (e.code() == QLatin1String("unsupported_parameter") ||
         e.code() == QLatin1String("unsupported_value")))
        return true;
    return (e.http_status() == 400 || e.http_status() == 422) &&
           e.refused_members().contains(QLatin1String(param));
}

void check_finish(const ChatReply& reply, RequestSignals* seen) {
    if (reply.finish_reason == QLatin1String("content_filter")) {
        ChatError::Detail detail;
        // With status 200 this error can never satisfy refuses(), so complete() passes it on
        // instead of re-sending.
        detail.http_status = 200;
        detail.code = QLatin1String(ChatError::kContentFilterCode);
        throw ChatError(
            "The service's content filter refused the reply (finish_reason "
            "content_filter)",
            detail);
    }
    if (reply.finish_reason == QLatin1String("error")) {
        if (seen && reply.content && !reply.content->isEmpty()) seen->set_cut_text(*reply.content);
        ChatError::Detail detail;
        detail.http_status = 200;
        throw ChatError("The service ended the reply with an error (finish_reason error)", detail);
    }
}
