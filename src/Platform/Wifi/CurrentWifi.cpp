#include "Platform/Wifi/CurrentWifi.h"

#include "Runtime/Log.h"

#include <NetworkManager.h>

namespace Platform {

namespace {

// One question to NetworkManager per call: the WiFi link may change at any time.
class NetworkManagerWifi : public CurrentWifi {
public:
    Reading RawName() override {
        GError* error = nullptr;
        NMClient* client = nm_client_new(nullptr, &error);
        if (!client) {
            Runtime::Logger("CurrentWifi")
                .Info("NetworkManager not reachable: {}", error ? error->message : "?");
            g_clear_error(&error);
            return {};
        }
        std::optional<std::string> name;
        if (nm_client_get_nm_running(client)) {
            const GPtrArray* devices = nm_client_get_devices(client);
            for (guint i = 0; devices && i < devices->len && !name; ++i) {
                auto* device = static_cast<NMDevice*>(g_ptr_array_index(devices, i));
                if (!NM_IS_DEVICE_WIFI(device))
                    continue;
                NMAccessPoint* ap = nm_device_wifi_get_active_access_point(NM_DEVICE_WIFI(device));
                GBytes* ssid = ap ? nm_access_point_get_ssid(ap) : nullptr;
                if (!ssid)
                    continue;
                gsize size = 0;
                const auto* data = static_cast<const guint8*>(g_bytes_get_data(ssid, &size));
                if (char* text = nm_utils_ssid_to_utf8(data, size)) {
                    name = text;
                    g_free(text);
                }
            }
        }
        g_object_unref(client);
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

void CurrentWifi::ReplaceInstance(std::unique_ptr<CurrentWifi> wifi) {
    Slot() = std::move(wifi);
}

CurrentWifi::Reading ScriptedWifi::RawName() {
    if (fails)
        return {std::nullopt, "WiFi service unavailable"};
    return {name, std::nullopt};
}

} // namespace Platform
