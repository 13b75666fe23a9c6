/*
 * Encrypts and authenticates short texts with libsodium under a key that is read from a file,
 * newly written to one, or held only in memory. LoadOrCreate tries the file first, generates a key
 * when that fails, and publishes it through a temporary file so that a reader finds a complete key
 * or none. Seal and Open share one byte layout and must change together. Key copies are wiped when
 * a box is moved from or destroyed.
 */
#include "Platform/SecretBox.h"

#include "Runtime/Log.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Platform {

namespace fs = std::filesystem;

namespace {

const Runtime::Logger log("SecretBox");

constexpr uint8_t MAGIC[4] = {'Z', 'S', 'B', '1'};
constexpr size_t NONCE_SIZE = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t TAG_SIZE = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// 4 marker bytes + 24 nonce bytes = 28; the ciphertext starts at this offset.
constexpr size_t HEADER_SIZE = sizeof MAGIC + NONCE_SIZE;

// The header states the key size without including sodium; this ties the two together.
static_assert(SecretBox::KEY_SIZE == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

// The static runs sodium_init once, even with several threads calling. Its result 1 means already
// initialised, so only a negative one is a failure.
bool InitSodium() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Missing lets a new key be linked in place; Unusable makes LoadOrCreate replace what is there.
enum class KeyFile { Read, Missing, Unusable };

// Reads exactly `size` bytes from a key file. A file appears only complete (see WriteKey), so a
// wrong size means it is damaged.
KeyFile ReadKey(const fs::path& file, uint8_t* key, size_t size) {
    // With O_NOFOLLOW a symbolic link as the last path component fails to open and counts as
    // Unusable, not Missing.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? KeyFile::Missing : KeyFile::Unusable;
    struct stat st {};
    // The checks use the open descriptor, so they describe the same file that is then read, even
    // if the name is changed meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) == size &&
              ::read(fd, key, size) == static_cast<ssize_t>(size);
    if (ok && (st.st_mode & 077) != 0) {
        log.Warning("key file {} was readable by others; made private", file.string());
        ::fchmod(fd, 0600);
    }
    ::close(fd);
    return ok ? KeyFile::Read : KeyFile::Unusable;
}

// Writes the key to a private temporary file, flushes it, then links it under the final name.
// link() fails when the name exists, so two processes racing to create the key agree on one.
// With `replace` the new key is renamed over a broken one instead.
bool WriteKey(const fs::path& file, const uint8_t* key, size_t size, bool replace) {
    std::string temp = file.string() + ".tmp-XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        return false;
    // The data is flushed before the final name exists, so a crash cannot leave that name on a
    // half-written key.
    bool ok =
        ::fchmod(fd, 0600) == 0 && ::write(fd, key, size) == static_cast<ssize_t>(size) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = replace ? ::rename(temp.c_str(), file.c_str()) == 0 : ::link(temp.c_str(), file.c_str()) == 0;
    // The cleanup may overwrite errno: after a rename the temporary name is already gone and
    // unlink fails. LoadOrCreate needs the errno of link to recognise EEXIST.
    int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    if (ok) {
        // Flushing the folder makes the new name itself survive a power loss. It is best effort:
        // failure here does not change the result.
        int dir =
            ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return ok;
}

} // namespace

SecretBox::SecretBox() = default;

SecretBox::SecretBox(SecretBox&& other) noexcept : _key(other._key) {
    // Wiping the source leaves the key in one box only; the moved-from box must not seal or open
    // anything.
    sodium_memzero(other._key.data(), KEY_SIZE);
}

SecretBox& SecretBox::operator=(SecretBox&& other) noexcept {
    // Without this test a self-move would wipe the box's own key.
    if (this != &other) {
        _key = other._key;
        sodium_memzero(other._key.data(), KEY_SIZE);
    }
    return *this;
}

SecretBox::~SecretBox() {
    sodium_memzero(_key.data(), KEY_SIZE);
}

std::optional<SecretBox> SecretBox::LoadOrCreate(const fs::path& keyFile) {
    if (!InitSodium()) {
        log.Error("libsodium cannot be initialised");
        return std::nullopt;
    }
    SecretBox box;
    const KeyFile found = ReadKey(keyFile, box._key.data(), KEY_SIZE);
    if (found == KeyFile::Read)
        return box;

    const bool broken = found == KeyFile::Unusable;
    if (broken)
        log.Warning("key file {} is unusable; making a new key", keyFile.string());
    crypto_aead_xchacha20poly1305_ietf_keygen(box._key.data());
    if (WriteKey(keyFile, box._key.data(), KEY_SIZE, broken))
        return box;
    // EEXIST means another process linked its key between the read and the link. Its key
    // overwrites the one generated here, so both seal with the same key.
    if (errno == EEXIST && ReadKey(keyFile, box._key.data(), KEY_SIZE) == KeyFile::Read)
        return box; // another won
    log.Error("cannot create key file {}: {}", keyFile.string(), std::strerror(errno));
    return std::nullopt;
}

SecretBox SecretBox::Ephemeral() {
    InitSodium();
    SecretBox box;
    crypto_aead_xchacha20poly1305_ietf_keygen(box._key.data());
    return box;
}

std::vector<uint8_t> SecretBox::Seal(std::string_view plain, std::string_view context) const {
    // 28 header bytes + text + 16 tag bytes: a 10-byte text gives 54 bytes.
    std::vector<uint8_t> out(HEADER_SIZE + plain.size() + TAG_SIZE);
    std::memcpy(out.data(), MAGIC, sizeof MAGIC);
    uint8_t* nonce = out.data() + sizeof MAGIC;
    // A fresh nonce per call makes equal texts seal to different bytes. Reusing one under the same
    // key would break the cipher's protection; 24 random bytes make a repeat negligible.
    randombytes_buf(nonce, NONCE_SIZE);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out.data() + HEADER_SIZE, &written, Bytes(plain), plain.size(),
                                               Bytes(context), context.size(), nullptr, nonce, _key.data());
    out.resize(HEADER_SIZE + written);
    return out;
}

std::optional<std::string> SecretBox::Open(std::span<const uint8_t> sealed, std::string_view context) const {
    // At least 28 + 16 = 44 bytes are required, which also keeps the subtraction below from
    // wrapping around. Exactly 44 opens to an empty text.
    if (!IsSealed(sealed) || sealed.size() < HEADER_SIZE + TAG_SIZE)
        return std::nullopt;
    std::string plain(sealed.size() - HEADER_SIZE - TAG_SIZE, '\0');
    unsigned long long length = 0;
    // Decryption checks the tag over ciphertext and context, so a changed byte, another key or
    // another context fails here.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr, sealed.data() + HEADER_SIZE,
            sealed.size() - HEADER_SIZE, Bytes(context), context.size(), sealed.data() + sizeof MAGIC,
            _key.data()) != 0) {
        return std::nullopt;
    }
    plain.resize(length);
    return plain;
}

bool SecretBox::IsSealed(std::span<const uint8_t> bytes) {
    return bytes.size() >= sizeof MAGIC && std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) == 0;
}

} // namespace Platform
