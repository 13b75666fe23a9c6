#pragma once

#include <string>

namespace Platform {
class InstallationSettings;
}

namespace Zove::UI::Pages {

// What the add-device page takes from the installation. Apply also puts the installation's
// camera in place.
struct ConnectDeviceSettings {
    std::string deviceNameKeyword;

    static const ConnectDeviceSettings& Current();
    static void Apply(const Platform::InstallationSettings& settings);
};

} // namespace Zove::UI::Pages
