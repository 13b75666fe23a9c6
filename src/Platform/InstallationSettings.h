#pragma once

#include "Platform/Http/ReplyLimits.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform {

struct InstallationSettingsLoad;

// The settings of one installation, read once at start from "installation.json" in the shipped
// folder. Every key of the file is required; the defaults below only serve settings built in code
// (tests). The file groups them as "server", "requests", "pages", "commonList", "ble", "display",
// and "limits", whose keys may each be left out for their defaults.
class InstallationSettings {
public:
    static constexpr const char* FILE_NAME = "installation.json";

    // Server ("server"). serverBaseUrls: [0] the test server, [1] the official server; an empty
    // entry means "not configured" and falls back to serverBaseUrl.
    std::vector<std::string> serverBaseUrls;
    std::string serverBaseUrl;
    bool enableServerBackdoor = false; // the hidden server switch; off in release installations
    int backdoorTapCount = 5;
    float backdoorTapInterval = 2.0f; // seconds

    // Default request options ("requests").
    int defaultTimeout = 30; // seconds
    int defaultMaxRetries = 3;
    int retryDelayMs = 1000; // back-off base
    bool useExponentialBackoff = true;
    std::vector<std::pair<std::string, std::string>> globalHeaders{{"Content-Type", "application/json"}};
    int maxConcurrentRequests = 5;

    // Largest replies, event-stream lines and events in bytes, and largest pictures in pixels ("limits").
    ReplyLimits replyLimits;

    // Page name -> name of the bundle that holds its template ("pages").
    std::vector<std::pair<std::string, std::string>> pages;
    // Bundles opened at start, in order ("commonList").
    std::vector<std::string> commonList;

    // Device link ("ble").
    std::string bleBackend = "simulated";
    std::string blueToothNameKeyWord;
    std::string serviceUUID = "0000ffe0-0000-1000-8000-00805f9b34fb";
    std::string writeCharacteristicUUID = "0000ffe1-0000-1000-8000-00805f9b34fb";
    std::string notifyCharacteristicUUID = "0000ffe1-0000-1000-8000-00805f9b34fb";
    // The bench console's native file picker class ("console.filePickerClass", optional).
    std::string filePickerClass = "zove.desktop.FilePicker";

    // Screen ("display").
    std::string fontPath;
    int logicalWidth = 1080;
    int logicalHeight = 1920;
    int targetFrameRate = 120;

    static InstallationSettingsLoad Load(const std::filesystem::path& file);
    // installation.json in the shipped folder.
    // The shipped installation file, or the one named by ZOVE_INSTALLATION_FILE.
    static InstallationSettingsLoad LoadShipped();
    // The file LoadShipped reads.
    static std::filesystem::path ShippedFile();
    // `fileName` only names the source in error messages.
    static InstallationSettingsLoad Parse(std::string_view text, std::string_view fileName);

    // The bundle configured for a page, if any.
    std::optional<std::string> BundleOfPage(std::string_view pageName) const;
};

// The settings, or the reason they could not be read.
struct InstallationSettingsLoad {
    std::optional<InstallationSettings> settings;
    std::string error; // names the file and, where there is one, the key
    explicit operator bool() const { return settings.has_value(); }
};

} // namespace Platform
