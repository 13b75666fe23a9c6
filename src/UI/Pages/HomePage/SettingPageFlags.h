#pragma once

namespace Zove::UI::Pages {

// Set while the setting page that owns a group of device values is open: the home page's
// receivers of that group's answers then leave them to that page, uncounted. The angle,
// distance, fill-light and safety pages keep their own flag (IsSettingPageActive).
struct SettingPageFlags {
    static inline bool scheduleActive = false;
};

} // namespace Zove::UI::Pages
