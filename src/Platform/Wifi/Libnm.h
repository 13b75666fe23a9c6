#pragma once

#include <NetworkManager.h>

#include <optional>
#include <span>
#include <string>

namespace Platform {

// libnm brings GIO, GObject, udev, mount and SELinux libraries that nothing else needs, and the WiFi
// name is asked for on one page only: it is opened then, not linked. These are the functions the
// WiFi reading calls (GLib's and GObject's come through libnm's own dependencies).
#define ZOVE_LIBNM_FUNCTIONS(X)                                                                              \
    X(nm_client_new)                                                                                         \
    X(nm_client_get_nm_running)                                                                              \
    X(nm_client_get_devices)                                                                                 \
    X(nm_device_wifi_get_type)                                                                               \
    X(nm_device_wifi_get_active_access_point)                                                                \
    X(nm_access_point_get_ssid)                                                                              \
    X(nm_utils_ssid_to_utf8)                                                                                 \
    X(g_type_check_instance_is_a)                                                                            \
    X(g_bytes_get_data)                                                                                      \
    X(g_clear_error)                                                                                         \
    X(g_free)                                                                                                \
    X(g_object_unref)

struct Libnm {
#define ZOVE_LIBNM_POINTER(name) decltype(&::name) name = nullptr;
    ZOVE_LIBNM_FUNCTIONS(ZOVE_LIBNM_POINTER)
#undef ZOVE_LIBNM_POINTER

    // Opened once, on the first call; null (and logged once) when the library or a function
    // cannot be found.
    static const Libnm* Api();

    // Opens the given libraries (names as for dlopen) and finds every function in them; logs why
    // and gives nothing when that fails. The libraries stay open.
    static std::optional<Libnm> Open(std::span<const std::string> libraries);
};

} // namespace Platform
