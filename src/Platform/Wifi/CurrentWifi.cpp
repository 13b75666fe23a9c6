/*
 * Asks NetworkManager, through the function table in Libnm, for the name of an active WiFi
 * network. Instance makes the reader on first use and keeps it in Slot until ReplaceInstance puts
 * another there. Each reading opens its own client, walks the devices and drops the client again,
 * so nothing is cached between calls.
 */
#include "Platform/Wifi/CurrentWifi.h"

#include "Platform/Wifi/Libnm.h"
#include "Runtime/Log.h"

namespace Platform {

namespace {

// One question to NetworkManager per call: the WiFi link may change at any time.
class NetworkManagerWifi : public CurrentWifi {
public:
    Reading RawName() override {
        const Libnm* nm = Libnm::Api();
        if (!nm)
            return {std::nullopt, "NetworkManager library missing"};
        GError* error = nullptr;
        NMClient* client = nm->nm_client_new(nullptr, &error);
        if (!client) {
            Runtime::Logger("CurrentWifi")
                .Info("NetworkManager not reachable: {}", error ? error->message : "?");
            nm->g_clear_error(&error);
            // Both fields stay empty, so callers see the same answer as without a WiFi link; the
            // cause goes to the log alone.
            return {};
        }
        std::optional<std::string> name;
        if (nm->nm_client_get_nm_running(client)) {
            const GPtrArray* devices = nm->nm_client_get_devices(client);
            // Stops at the first WiFi device that yields a name; other kinds of device and those
            // without an access point are passed over.
            for (guint i = 0; devices && i < devices->len && !name; ++i) {
                auto* device = static_cast<GTypeInstance*>(g_ptr_array_index(devices, i));
                if (!nm->g_type_check_instance_is_a(device, nm->nm_device_wifi_get_type()))
                    continue;
                NMAccessPoint* ap =
                    nm->nm_device_wifi_get_active_access_point(reinterpret_cast<NMDeviceWifi*>(device));
                GBytes* ssid = ap ? nm->nm_access_point_get_ssid(ap) : nullptr;
                if (!ssid)
                    continue;
                gsize size = 0;
                const auto* data = static_cast<const guint8*>(nm->g_bytes_get_data(ssid, &size));
                // An SSID is raw bytes with no terminator, hence the explicit size. The converted
                // text belongs to the caller and is freed once copied.
                if (char* text = nm->nm_utils_ssid_to_utf8(data, size)) {
                    name = text;
                    nm->g_free(text);
                }
            }
        }
        // Devices, access point and SSID are borrowed from the client, so it is released after the
        // last use of them.
        nm->g_object_unref(client);
        return {name, std::nullopt};
    }
};

std::unique_ptr<CurrentWifi>& Slot() {
    static std::unique_ptr<CurrentWifi> wifi;
    return wifi;
}

} // namespace

CurrentWifi& CurrentWifi::Instance() {
    auto& slot = Slot();
    if (!slot)
        slot = std::make_unique<NetworkManagerWifi>();
    return *slot;
}

// References obtained from Instance die with the replaced object. Passing null makes the next
// Instance call create the NetworkManager reader again.
void CurrentWifi::ReplaceInstance(std::unique_ptr<CurrentWifi> wifi) {
    Slot() = std::move(wifi);
}

CurrentWifi::Reading ScriptedWifi::RawName() {
    if (fails)
        return {std::nullopt, "WiFi service unavailable"};
    return {name, std::nullopt};
}

} // namespace Platform
