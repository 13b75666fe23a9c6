#pragma once

#include "Core/Utils/FilePickerNative.h"
#include "Core/Utils/FilePickerWorker.h"

#include <functional>
#include <memory>
#include <string>

namespace Platform {
class PortalGallery;
}

namespace Zove::Core {

// The file a path names, read on the picker's own thread.
class TypedPathFilePicker : public FilePickerNative {
public:
    // Where the typed path comes from (the console's path field); asked on the main thread.
    static void SetPathSource(std::function<std::string()> source);

    void pickFile(std::vector<std::string> mimeTypes, std::shared_ptr<FilePickerCallback> callback) override;

    // Reads `path` and answers through `callback`, on the calling thread.
    static void Answer(const std::string& path, FilePickerCallback& callback);

private:
    FilePickerWorker _worker;
};

// The XDG desktop portal's file chooser; the chosen file is read on the picker's own thread.
class PortalFilePicker : public FilePickerNative {
public:
    explicit PortalFilePicker(std::unique_ptr<Platform::PortalGallery> portal);
    ~PortalFilePicker() override;

    void pickFile(std::vector<std::string> mimeTypes, std::shared_ptr<FilePickerCallback> callback) override;

private:
    std::unique_ptr<Platform::PortalGallery> _portal;
    std::shared_ptr<FilePickerWorker> _worker = std::make_shared<FilePickerWorker>();
};

} // namespace Zove::Core
