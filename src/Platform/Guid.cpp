/*
 * Makes a GUID from 16 random bytes, fixes the version and variant bits, then formats them as
 * hexadecimal text.
 */
#include "Platform/Guid.h"

#include "Platform/Hex.h"
#include "Runtime/Log.h"

#include <openssl/rand.h>
#include <sodium.h>

#include <array>
#include <cstdint>

namespace Platform {

std::string Guid::NewV4(Format format) {
    std::array<uint8_t, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        // The OpenSSL generator failing is rare; libsodium's uses the kernel directly.
        Runtime::Log::Warning("[Guid] RAND_bytes failed, using the system generator");
        if (sodium_init() >= 0)
            randombytes_buf(bytes.data(), bytes.size());
    }
    // The mask keeps the low four random bits: 0xFF becomes 0x4F here, and 0xBF in byte 8.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant

    std::string text = Hex::Lower(bytes);
    if (format == Format::Dashed) {
        // Ascending positions in the finished text, each counting the dashes already inserted.
        for (size_t at : {8, 13, 18, 23})
            text.insert(at, 1, '-');
    }
    return text;
}

} // namespace Platform
