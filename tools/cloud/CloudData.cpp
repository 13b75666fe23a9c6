/*
 * Looks up accounts, devices, tokens and e-mail proofs in CloudData and makes new ids and tokens.
 * The finders return a pointer into a vector, or null, so a result holds only until that vector
 * grows and only while the caller is under CloudState's lock. Device MACs and proof keys are
 * matched in upper case.
 */
#include "cloud/CloudData.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>
#include <openssl/rand.h>

namespace ZoveCloud {

namespace {

bool SameText(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::string NormalisedMac(std::string_view mac) {
    std::string out(mac);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

std::string CloudData::NewId(std::string_view prefix) {
    // All prefixes share one counter: if "U" takes 7, the next id of any kind gets 8.
    return fmt::format("{}{}", prefix, nextId++);
}

std::string CloudData::NewToken() {
    unsigned char bytes[24];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        // Test equipment: a counter still gives distinct tokens.
        return fmt::format("token-{}", nextId++);
    }
    std::string token;
    for (unsigned char b : bytes) {
        // Two digits per byte, so 10 gives "0a" and 24 bytes always give 48 characters.
        token += fmt::format("{:02x}", b);
    }
    return token;
}

Account* CloudData::FindAccount(std::string_view id) {
    auto it = std::find_if(accounts.begin(), accounts.end(), [&](const Account& a) { return a.id == id; });
    return it == accounts.end() ? nullptr : &*it;
}

const Account* CloudData::FindAccount(std::string_view id) const {
    auto it = std::find_if(accounts.begin(), accounts.end(), [&](const Account& a) { return a.id == id; });
    return it == accounts.end() ? nullptr : &*it;
}

Account* CloudData::FindAccountByEmail(std::string_view email) {
    auto it = std::find_if(accounts.begin(), accounts.end(),
                           [&](const Account& a) { return SameText(a.email, email); });
    return it == accounts.end() ? nullptr : &*it;
}

Device* CloudData::FindDevice(std::string_view mac) {
    // Only the argument is converted, so bleMac must be stored in upper case to be found.
    std::string key = NormalisedMac(mac);
    auto it = std::find_if(devices.begin(), devices.end(), [&](const Device& d) { return d.bleMac == key; });
    return it == devices.end() ? nullptr : &*it;
}

bool CloudData::CanUse(const Device& device, std::string_view userId) const {
    // The empty check keeps an unbound device from matching an empty user id.
    if (!device.ownerId.empty() && device.ownerId == userId) {
        return true;
    }
    return std::any_of(device.shares.begin(), device.shares.end(),
                       [&](const DeviceShare& s) { return s.userId == userId; });
}

std::optional<std::string> CloudData::UserOfToken(const std::string& token) const {
    auto it = tokens.find(token);
    if (it == tokens.end()) {
        return std::nullopt;
    }
    return it->second;
}

// The key must already be in NormalisedMac form.
bool CloudData::Verified(const std::string& key) {
    auto it = verifiedEmails.find(key);
    if (it == verifiedEmails.end())
        return false;
    // The limit is inclusive: with 600 seconds, a proof exactly 600 seconds old still counts.
    if (Now() - it->second <= codeValidity)
        return true;
    verifiedEmails.erase(it);
    return false;
}

} // namespace ZoveCloud
