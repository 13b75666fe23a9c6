#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace Zove::Core {

// What a native picker answers, once per pick, on a thread of its own.
class FilePickerCallback {
public:
    virtual ~FilePickerCallback() = default;
    virtual void onFileSelected(std::string filePath, std::string fileName,
                                std::vector<uint8_t> fileData) = 0;
    virtual void onFileSelectCanceled() = 0;
    virtual void onError(std::string error) = 0;
};

// A native picker component. pickFile returns at once (it may throw when the chooser cannot be
// opened) and answers later through the callback.
class FilePickerNative {
public:
    virtual ~FilePickerNative() = default;
    virtual void pickFile(std::vector<std::string> mimeTypes,
                          std::shared_ptr<FilePickerCallback> callback) = 0;

    // Files above this are refused before a byte is read.
    static constexpr uintmax_t MAX_FILE_BYTES = 16u * 1024u * 1024u;
    // The whole file, or the error text for onError.
    static std::variant<std::vector<uint8_t>, std::string> ReadWholeFile(const std::filesystem::path& path);
};

// Native pickers by their fully qualified class name (a setting of the installation).
class FilePickerRegistry {
public:
    using Factory = std::function<std::shared_ptr<FilePickerNative>()>;

    static void Register(const std::string& className, Factory factory);
    static void Unregister(const std::string& className);
    // Throws std::runtime_error naming the class when none is registered under it.
    static std::shared_ptr<FilePickerNative> Bind(const std::string& className);

    // The desktop's pickers: the portal's file chooser, else a path typed into the console.
    static constexpr const char* DESKTOP_CLASS = "zove.desktop.FilePicker";
    static void RegisterDesktop();

private:
    static std::map<std::string, Factory>& Table();
};

} // namespace Zove::Core
