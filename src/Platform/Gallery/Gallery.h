#pragma once

#include "Runtime/Render/Texture2D.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace Platform {

// The phone's photo gallery on a desktop: picking goes through a system dialog, pictures and
// videos are saved into album folders under the XDG pictures and videos folders. Answers arrive
// on the main thread, in a later frame.
class Gallery {
public:
    using PermissionCallback = std::function<void(bool granted)>;
    // The picked file's path, or none when the user cancelled.
    using PickCallback = std::function<void(std::optional<std::string> path)>;

    virtual ~Gallery() = default;

    virtual bool HasReadPermission() const = 0;
    virtual void RequestReadPermission(PermissionCallback done) = 0;
    virtual void PickImage(std::string title, std::string mimeType, PickCallback done) = 0;

    // The desktop portal's file chooser when one runs on the session bus, else the stand-in.
    static std::unique_ptr<Gallery> CreateDefault();
    // The gallery of the app (CreateDefault on first use); tests put a stand-in in.
    static Gallery& Instance();
    static void ReplaceInstance(std::unique_ptr<Gallery> gallery);

    // Reads a PNG or JPEG whose header says at most maxSide on each side and at most
    // MAX_PIXELS in all; anything else is refused before its pixels are decoded.
    static constexpr int64_t MAX_PIXELS = 40'000'000;
    static std::shared_ptr<Runtime::Texture2D>
    LoadImageAtPath(const std::filesystem::path& path, int maxSide = Runtime::Texture2D::MAX_TEXTURE_SIZE,
                    std::string* why = nullptr);

    // $XDG_PICTURES_DIR / $XDG_VIDEOS_DIR, else the user-dirs.dirs entry, else ~/Pictures, ~/Videos.
    static std::filesystem::path PicturesFolder();
    static std::filesystem::path VideosFolder();
    // A plain file or folder name: not empty, no separators, no "." or "..", no control characters.
    static bool IsPlainName(std::string_view name);
    // Writes the bytes as `fileName` into the album folder `album` (or, with an empty album,
    // the folder itself), replacing a file of that name; the path written, or none.
    static std::optional<std::filesystem::path> SaveImage(std::span<const uint8_t> bytes,
                                                          std::string_view album, std::string_view fileName);
    // Copies a video file into the album under the videos folder.
    static std::optional<std::filesystem::path> SaveVideo(const std::filesystem::path& source,
                                                          std::string_view album, std::string_view fileName);
};

} // namespace Platform
