#pragma once

#include <QString>

// What the chat client and the connectivity probe share about libcurl and addresses: one global
// initialisation and one idea of "this machine".
namespace curl_support {

// curl_global_init, once per process, before the first handle (thread-safe).
void ensure_global_init();

// localhost, ::1 or a literal 127.x.y.z address. A name that merely starts with "127." is not.
bool is_loopback_host(const QString& host);
// Whether the address is an http(s) address of this machine.
bool is_loopback_url(const QString& url);

}  // namespace curl_support
