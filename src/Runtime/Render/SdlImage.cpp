/*
 * Turns PNG and JPEG bytes into textures and back, with SDL surfaces as the step between. Decoding
 * reads the size from the header first, holds it against the caller's limits and only then lets
 * SDL_image unpack the pixels. Encoding copies the texture to a surface, which SDL_image writes
 * into a byte vector through an append-only stream. The conversions flip the rows in both
 * directions. A failed decode gives null, a failed encode an empty vector.
 */
#include "Runtime/Render/SdlImage.h"

#include "Runtime/Log.h"
#include "Runtime/Render/Texture2D.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace Runtime {

namespace {

const Logger log("SdlImage");

// Highest byte first: 0x02 0x80 gives 640. The caller must have checked that at + n lies within b,
// and n may not exceed 4, or the first bytes would be shifted out.
uint32_t BigEndian(std::span<const uint8_t> b, size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v = (v << 8) | b[at + i];
    return v;
}

// A growable in-memory stream for SDL_image's writers.
struct VectorStream {
    static SDL_RWops* Open(std::vector<uint8_t>& out) {
        SDL_RWops* rw = SDL_AllocRW();
        if (!rw)
            return nullptr;
        rw->type = SDL_RWOPS_UNKNOWN;
        // The stream only borrows the vector, which must outlive it; closing frees the SDL_RWops
        // alone.
        rw->hidden.unknown.data1 = &out;
        rw->size = [](SDL_RWops* ops) -> Sint64 { return static_cast<Sint64>(Out(ops).size()); };
        // Neither seeking nor reading is offered, so a writer has to produce its bytes strictly in
        // order.
        rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
        rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
        rw->write = [](SDL_RWops* ops, const void* data, size_t size, size_t count) -> size_t {
            const auto* p = static_cast<const uint8_t*>(data);
            Out(ops).insert(Out(ops).end(), p, p + size * count);
            return count;
        };
        rw->close = [](SDL_RWops* ops) -> int {
            SDL_FreeRW(ops);
            return 0;
        };
        return rw;
    }
    static std::vector<uint8_t>& Out(SDL_RWops* ops) {
        return *static_cast<std::vector<uint8_t>*>(ops->hidden.unknown.data1);
    }
};

} // namespace

std::optional<std::pair<int, int>> SdlImage::PeekSize(std::span<const uint8_t> b) {
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // After the eight signature bytes come the chunk length, its type at 12, the width at 16 and
    // the height at 20, hence 24 bytes. A side of 2^31 or more turns negative in the cast, and
    // Decode refuses it as <= 0.
    if (b.size() >= 24 && std::memcmp(b.data(), png, 8) == 0 && std::memcmp(b.data() + 12, "IHDR", 4) == 0)
        return std::pair{static_cast<int>(BigEndian(b, 16, 4)), static_cast<int>(BigEndian(b, 20, 4))};
    if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
        size_t i = 2;
        // Walks the JPEG segments until a frame header turns up. Each round moves i forward, so
        // the walk ends on damaged data too.
        while (i + 4 <= b.size()) {
            if (b[i] != 0xFF)
                return std::nullopt;
            const uint8_t marker = b[i + 1];
            // Extra 0xFF bytes may pad a marker; stepping by one lets the last of them serve as
            // its prefix.
            if (marker == 0xFF) {
                ++i;
                continue;
            }
            // These markers stand alone, with no length field to skip by.
            if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
                i += 2;
                continue;
            }
            const size_t length = BigEndian(b, i + 2, 2);
            // 0xC4, 0xC8 and 0xCC lie in the same range but do not start a frame, so they carry no
            // size.
            const bool frame =
                marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame) {
                // The height is at i + 5 and the width at i + 7, the reverse of PNG's order.
                if (i + 9 > b.size())
                    return std::nullopt;
                return std::pair{static_cast<int>(BigEndian(b, i + 7, 2)),
                                 static_cast<int>(BigEndian(b, i + 5, 2))};
            }
            if (length < 2)
                return std::nullopt;
            // The length counts its own two bytes but not the marker's: a segment at 2 with length
            // 16 puts the next one at 20.
            i += 2 + length;
        }
    }
    return std::nullopt;
}

std::shared_ptr<Texture2D> SdlImage::Decode(std::span<const uint8_t> bytes, int maxSide, int64_t maxPixels) {
    const auto size = PeekSize(bytes);
    if (!size) {
        log.Warning("not a PNG or JPEG picture");
        return nullptr;
    }
    if (size->first <= 0 || size->second <= 0 || size->first > maxSide || size->second > maxSide) {
        log.Warning("picture of {}x{} refused (largest side {})", size->first, size->second, maxSide);
        return nullptr;
    }
    // Multiplied in 64 bits so that large sides cannot overflow. With a limit of 16777216,
    // 4096x4096 passes and 4097x4096 is refused.
    if (static_cast<int64_t>(size->first) * size->second > maxPixels) {
        log.Warning("picture of {}x{} refused (pictureMaxPixels {})", size->first, size->second, maxPixels);
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw)
        return nullptr;
    // The 1 hands the stream over: SDL_image closes it even when loading fails.
    SDL_Surface* surface = IMG_Load_RW(rw, 1);
    if (!surface) {
        log.Warning("picture could not be decoded: {}", IMG_GetError());
        return nullptr;
    }
    auto texture = FromSurface(surface);
    SDL_FreeSurface(surface);
    return texture;
}

std::shared_ptr<Texture2D> SdlImage::FromSurface(SDL_Surface* surface) {
    // The conversion makes a new surface in Color32's byte order, freed below; the caller keeps
    // its own.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba)
        return nullptr;
    auto texture = std::make_shared<Texture2D>(rgba->w, rgba->h);
    std::vector<Color32> pixels(static_cast<size_t>(rgba->w) * static_cast<size_t>(rgba->h));
    SDL_LockSurface(rgba);
    for (int row = 0; row < rgba->h; ++row) {
        const auto* src =
            static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(row) * rgba->pitch;
        // Copied row by row because pitch may be wider than w * 4. With h = 3, surface row 0 lands
        // in texture row 2.
        std::memcpy(&pixels[static_cast<size_t>(rgba->h - 1 - row) * static_cast<size_t>(rgba->w)], src,
                    static_cast<size_t>(rgba->w) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    texture->SetPixels32(pixels);
    return texture;
}

SDL_Surface* SdlImage::ToSurface(const Texture2D& texture) {
    // The surface takes the texture's own byte order, so rows can be copied as they are and the
    // encoders still see the right colours.
    const auto format = texture.Order() == PixelOrder::Rgba ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_BGRA32;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, texture.Width(), texture.Height(), 32, format);
    if (!s)
        return nullptr;
    const auto& pixels = texture.GetPixels32();
    SDL_LockSurface(s);
    for (int row = 0; row < s->h; ++row) {
        auto* dst = static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(row) * s->pitch;
        std::memcpy(dst, &pixels[static_cast<size_t>(s->h - 1 - row) * static_cast<size_t>(s->w)],
                    static_cast<size_t>(s->w) * 4);
    }
    SDL_UnlockSurface(s);
    return s;
}

std::vector<uint8_t> SdlImage::SurfaceToPng(SDL_Surface* surface) {
    std::vector<uint8_t> out;
    SDL_RWops* rw = VectorStream::Open(out);
    if (!rw || IMG_SavePNG_RW(surface, rw, 1) != 0) {
        log.Error("PNG encoding failed: {}", IMG_GetError());
        // Drops whatever was written before the failure, so an empty result is the one sign of it.
        out.clear();
    }
    return out;
}

std::vector<uint8_t> SdlImage::EncodePng(const Texture2D& texture) {
    SDL_Surface* s = ToSurface(texture);
    if (!s)
        return {};
    auto out = SurfaceToPng(s);
    SDL_FreeSurface(s);
    return out;
}

std::vector<uint8_t> SdlImage::EncodeJpg(const Texture2D& texture, int quality) {
    SDL_Surface* s = ToSurface(texture);
    if (!s)
        return {};
    std::vector<uint8_t> out;
    SDL_RWops* rw = VectorStream::Open(out);
    if (!rw || IMG_SaveJPG_RW(s, rw, 1, quality) != 0) {
        log.Error("JPEG encoding failed: {}", IMG_GetError());
        out.clear();
    }
    SDL_FreeSurface(s);
    return out;
}

} // namespace Runtime
