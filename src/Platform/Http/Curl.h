#pragma once

#include <curl/curl.h>

#include <optional>
#include <span>
#include <string>

namespace Platform {

// libcurl and the thirty-odd libraries it brings (TLS, HTTP/2, IDN, Kerberos, LDAP ...) cost the
// whole app's start when linked, so the HTTP layer opens it at run time: OpenEarly starts that on
// a thread of its own, Api waits for it (or does it) when the first request needs it.
// The fields drop the "curl_" prefix: libcurl's headers make some of those names macros.
#define ZOVE_CURL_FUNCTIONS(X)                                                                               \
    X(global_init)                                                                                           \
    X(easy_init)                                                                                             \
    X(easy_cleanup)                                                                                          \
    X(easy_reset)                                                                                            \
    X(easy_setopt)                                                                                           \
    X(easy_getinfo)                                                                                          \
    X(easy_perform)                                                                                          \
    X(easy_strerror)                                                                                         \
    X(slist_append)                                                                                          \
    X(slist_free_all)                                                                                        \
    X(multi_init)                                                                                            \
    X(multi_cleanup)                                                                                         \
    X(multi_add_handle)                                                                                      \
    X(multi_remove_handle)                                                                                   \
    X(multi_perform)                                                                                         \
    X(multi_poll)                                                                                            \
    X(multi_wakeup)                                                                                          \
    X(multi_info_read)                                                                                       \
    X(url)                                                                                                   \
    X(url_set)                                                                                               \
    X(url_get)                                                                                               \
    X(url_cleanup)                                                                                           \
    X(free)

struct Curl {
#define ZOVE_CURL_POINTER(name) decltype(&::curl_##name) name = nullptr;
    ZOVE_CURL_FUNCTIONS(ZOVE_CURL_POINTER)
#undef ZOVE_CURL_POINTER

    // Opened and globally initialised once, on the first call; null (and logged once) when the
    // library or a function cannot be found.
    static const Curl* Api();
    // Starts Api on another thread and returns at once; later calls do nothing.
    static void OpenEarly();

    // Opens the given libraries (names as for dlopen) and finds every function in them; logs why
    // and gives nothing when that fails. The libraries stay open.
    static std::optional<Curl> Open(std::span<const std::string> libraries);
};

} // namespace Platform
