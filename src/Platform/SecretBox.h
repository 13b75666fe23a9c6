#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Seals short secrets with XChaCha20-Poly1305 under a random 32-byte key. The context (for
// preferences: the key name) is bound as associated data, so a sealed value copied to another
// context does not open. Sealed form: "ZSB1" || 24-byte nonce || ciphertext with tag.
class SecretBox {
public:
    static constexpr size_t KEY_SIZE = 32;

    // Reads the key file, or creates it (0600, all-or-nothing) when it does not exist yet.
    // A key file of the wrong size is replaced: what it sealed could not be opened anyway.
    static std::optional<SecretBox> LoadOrCreate(const std::filesystem::path& keyFile);
    // A key that lives only in memory (a store that cannot reach its folder).
    static SecretBox Ephemeral();

    SecretBox(SecretBox&& other) noexcept;
    SecretBox& operator=(SecretBox&& other) noexcept;
    SecretBox(const SecretBox&) = delete;
    SecretBox& operator=(const SecretBox&) = delete;
    ~SecretBox();

    std::vector<uint8_t> Seal(std::string_view plain, std::string_view context) const;
    // Empty when the bytes are not a sealed value of this key and context.
    std::optional<std::string> Open(std::span<const uint8_t> sealed, std::string_view context) const;
    // True when the bytes carry the sealed-form marker (whatever key sealed them).
    static bool IsSealed(std::span<const uint8_t> bytes);

private:
    SecretBox();

    std::array<uint8_t, KEY_SIZE> _key{};
};

} // namespace Platform
