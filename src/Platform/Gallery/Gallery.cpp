/*
 * Holds the app's one gallery object and the parts that need no dialog: loading a picture as a
 * texture and saving pictures and videos into album folders. Loading goes from cheap checks to
 * costly ones, so file size and header are judged before decoding. Saving resolves the XDG folder,
 * checks the names, creates the album and then moves a finished file into place under its final
 * name. Failures come back as null or an empty optional, with the reason logged.
 */
#include "Platform/Gallery/Gallery.h"

#include "Platform/Files.h"
#include "Platform/Gallery/PortalGallery.h"
#include "Platform/Gallery/ScriptedGallery.h"
#include "Runtime/Log.h"
#include "Runtime/Render/SdlImage.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace Platform {

namespace {

const Runtime::Logger kLog("Gallery");

// A picked picture is read whole; nothing a phone takes comes near this.
constexpr uintmax_t MAX_FILE_BYTES = 256ull * 1024 * 1024;

// The function-local static is built on first use, so Instance and ReplaceInstance can share it
// whatever the order of static initialisation.
std::unique_ptr<Gallery>& Slot() {
    static std::unique_ptr<Gallery> instance;
    return instance;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

fs::path Home() {
    auto home = Env("HOME");
    return home.empty() ? fs::path("/tmp") : fs::path(home);
}

// The value of KEY="..." in user-dirs.dirs, with $HOME expanded.
std::optional<fs::path> UserDir(const std::string& key) {
    auto config = Env("XDG_CONFIG_HOME");
    const fs::path file =
        (config.empty() || !fs::path(config).is_absolute() ? Home() / ".config" : fs::path(config)) /
        "user-dirs.dirs";
    // If the file is missing the stream fails at once, the loop never runs and the caller falls
    // back to its default.
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // The length check rejects a line that stops after its opening quote. That quote would
        // also pass as the closing one, and the length computed below would wrap around.
        if (!line.starts_with(key + "=\"") || line.size() < key.size() + 3 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size() + 2, line.size() - key.size() - 3);
        if (value.starts_with("$HOME"))
            value = Home().string() + value.substr(5);
        if (fs::path(value).is_absolute())
            return fs::path(value);
    }
    return std::nullopt;
}

fs::path XdgFolder(const char* key, const char* fallback) {
    // The environment wins over user-dirs.dirs, and a relative value is passed over as if unset.
    if (auto env = Env(key); !env.empty() && fs::path(env).is_absolute())
        return env;
    if (auto dir = UserDir(key))
        return *dir;
    return Home() / fallback;
}

std::optional<fs::path> AlbumFile(const fs::path& root, std::string_view album, std::string_view fileName) {
    // The names are checked before any folder is made, so a refused name leaves nothing on disk.
    // An empty album is allowed and means the root folder itself.
    if (!Gallery::IsPlainName(fileName) || (!album.empty() && !Gallery::IsPlainName(album))) {
        kLog.Error("refused the name \"{}\" / \"{}\": not a plain name", album, fileName);
        return std::nullopt;
    }
    fs::path folder = album.empty() ? root : root / std::string(album);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        kLog.Error("cannot create {}: {}", folder.string(), ec.message());
        return std::nullopt;
    }
    return folder / std::string(fileName);
}

} // namespace

std::unique_ptr<Gallery> Gallery::CreateDefault() {
    // Connect returns null when no portal can be used, and the scripted gallery then takes its
    // place.
    if (auto portal = PortalGallery::Connect())
        return portal;
    return std::make_unique<ScriptedGallery>();
}

Gallery& Gallery::Instance() {
    auto& slot = Slot();
    if (!slot)
        slot = CreateDefault();
    return *slot;
}

// Destroys the previous gallery, so references obtained from Instance before this call must not be
// used afterwards. Passing null makes the next Instance call create the default again.
void Gallery::ReplaceInstance(std::unique_ptr<Gallery> gallery) {
    Slot() = std::move(gallery);
}

bool Gallery::IsPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 255)
        return false;
    // Reading the characters as unsigned lets UTF-8 bytes from 0x80 up pass; as signed values they
    // would be negative and fall below 0x20.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            return false;
    return true;
}

std::shared_ptr<Runtime::Texture2D> Gallery::LoadImageAtPath(const fs::path& path, int maxSide,
                                                             std::string* why) {
    // Each refusal goes through here, so the log and the caller's optional string carry the same
    // reason. It is logged before being moved away.
    auto fail = [&](std::string reason) -> std::shared_ptr<Runtime::Texture2D> {
        kLog.Error("cannot load {}: {}", path.filename().string(), reason);
        if (why)
            *why = std::move(reason);
        return nullptr;
    };
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec)
        return fail("no such file");
    // Checked before Files::Read, which would otherwise bring the whole file into memory first.
    if (size > MAX_FILE_BYTES)
        return fail("file too large");
    auto bytes = Files::Read(path);
    if (!bytes)
        return fail("unreadable");
    // The header's size decides before a single pixel is decoded.
    const auto header = Runtime::SdlImage::PeekSize(*bytes);
    if (!header)
        return fail("not a PNG or JPEG picture");
    const auto [w, h] = *header;
    // The product is computed in 64 bits so that it cannot overflow. With maxSide 8192, a picture
    // of 8000x6000 passes both side checks but has 48,000,000 pixels, above the 40,000,000
    // allowed.
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide || static_cast<int64_t>(w) * h > MAX_PIXELS)
        return fail(fmt::format("{}x{} pixels is too large", w, h));
    // The limits are handed to the decoder as well. A valid header does not prove that the pixel
    // data is whole, so decoding can still fail.
    auto texture = Runtime::SdlImage::Decode(*bytes, maxSide, MAX_PIXELS);
    if (!texture)
        return fail("broken picture");
    return texture;
}

fs::path Gallery::PicturesFolder() {
    return XdgFolder("XDG_PICTURES_DIR", "Pictures");
}
fs::path Gallery::VideosFolder() {
    return XdgFolder("XDG_VIDEOS_DIR", "Videos");
}

std::optional<fs::path> Gallery::SaveImage(std::span<const uint8_t> bytes, std::string_view album,
                                           std::string_view fileName) {
    auto file = AlbumFile(PicturesFolder(), album, fileName);
    if (!file || !Files::WriteAtomic(*file, bytes))
        return std::nullopt;
    return file;
}

std::optional<fs::path> Gallery::SaveVideo(const fs::path& source, std::string_view album,
                                           std::string_view fileName) {
    auto file = AlbumFile(VideosFolder(), album, fileName);
    if (!file)
        return std::nullopt;
    std::error_code ec;
    // The copy is made under a neighbouring name and renamed when complete, so the final name
    // never shows a half-copied video. Both names share a folder, which keeps the rename within
    // one file system.
    const fs::path partial = file->string() + ".part";
    fs::copy_file(source, partial, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(partial, *file, ec);
    if (ec) {
        fs::remove(partial, ec);
        kLog.Error("cannot save the video {}: {}", file->filename().string(), ec.message());
        return std::nullopt;
    }
    return file;
}

} // namespace Platform
