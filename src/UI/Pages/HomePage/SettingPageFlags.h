#pragma once

namespace Zove::UI::Pages {

// Set while the setting page that owns a group of device values is open: the home page's
// receivers of that group's answers then leave them to that page, uncounted.
struct SettingPageFlags {
    static inline bool scheduleActive = false;
    static inline bool fovActive = false;
    static inline bool lensActive = false;
    static inline bool lightActive = false;
    static inline bool safetyActive = false;
};

} // namespace Zove::UI::Pages
