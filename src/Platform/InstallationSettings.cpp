/*
 * Turns a JSON settings file into an InstallationSettings value or one error text. Load reads the
 * file and Parse checks that it holds an object, then a Reader copies each dotted key into its
 * field. After the first problem the Reader ignores all further reads, so Parse can list the keys
 * in a row and check for an error once at the end. Half-filled settings are never returned.
 */
#include "Platform/InstallationSettings.h"

#include <cstdlib>

#include "Platform/Files.h"
#include "Platform/Folders.h"
#include "Platform/Json.h"

#include <fmt/format.h>

#include <limits>

namespace Platform {

namespace {

using Node = nlohmann::ordered_json;

// Reads typed values by dotted key and keeps the first problem as the error text.
class Reader {
public:
    // Keeps a reference to the JSON tree, which must outlive the Reader, but its own copy of the
    // file name.
    Reader(const Node& root, std::string_view fileName) : _root(root), _file(fileName) {}

    const std::string& Error() const { return _error; }

    // As in the other readers, the target keeps its value when the key is missing or of the wrong
    // type; the error text tells of it.
    void String(const std::string& key, std::string& out) {
        if (const Node* n = Find(key, "a string", &Node::is_string))
            out = n->get<std::string>();
    }
    // Only an absent key is excused. One that is present with another type, null included, is
    // still an error.
    void OptionalString(const std::string& key, std::string& out) {
        if (_error.empty() && Has(key))
            String(key, out);
    }
    void Bool(const std::string& key, bool& out) {
        if (const Node* n = Find(key, "true or false", &Node::is_boolean))
            out = n->get<bool>();
    }
    void Seconds(const std::string& key, float& out) {
        if (const Node* n = Find(key, "a number", &Node::is_number))
            out = n->get<float>();
    }
    // Accepts whole numbers that fit an int and reach the minimum. A value such as 3.0 is a
    // floating-point number in JSON terms here and is refused.
    void Int(const std::string& key, int& out, int minimum = std::numeric_limits<int>::min()) {
        const Node* n = Find(key, "an integer", &Node::is_number_integer);
        if (!n)
            return;
        // The parser stores non-negative integers as unsigned and negative ones as signed, so each
        // is compared in its own type. 3000000000 is above 2147483647 and fails here, before
        // get<int> could cut it down to a wrong number.
        const bool fits = n->is_number_unsigned()
                              ? n->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
                              : n->get<int64_t>() >= std::numeric_limits<int>::min() &&
                                    n->get<int64_t>() <= std::numeric_limits<int>::max();
        if (!fits)
            return Fail(key, "must be a 32-bit integer");
        const int value = n->get<int>();
        if (value < minimum)
            return Fail(key, fmt::format("must be at least {}", minimum));
        out = value;
    }
    // Left out: the default stays.
    void OptionalCount(const std::string& key, int64_t& out) {
        if (!_error.empty() || !Has(key))
            return;
        const Node* n = Find(key, "an integer", &Node::is_number_integer);
        if (!n)
            return;
        // The sign check also uses the stored type, so a huge unsigned value is not mistaken for a
        // negative one.
        if (n->is_number_unsigned() ? n->get<uint64_t>() < 1 : n->get<int64_t>() < 1)
            return Fail(key, "must be at least 1");
        // Only unsigned values can exceed the int64_t range; signed ones already fit.
        if (n->is_number_unsigned() &&
            n->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return Fail(key, "must be a 64-bit integer");
        }
        out = n->get<int64_t>();
    }
    void StringList(const std::string& key, std::vector<std::string>& out) {
        const Node* n = Find(key, "a list of strings", &Node::is_array);
        if (!n)
            return;
        // Collected aside and moved over at the end, so a bad item leaves the target untouched.
        std::vector<std::string> items;
        for (size_t i = 0; i < n->size(); ++i) {
            // The error names the exact item: a number in third place of commonList is reported as
            // "commonList[2]".
            if (!(*n)[i].is_string())
                return Fail(fmt::format("{}[{}]", key, i), "must be a string");
            items.push_back((*n)[i].get<std::string>());
        }
        out = std::move(items);
    }
    // [{"key": ..., "value": ...}, ...], in order.
    void Headers(const std::string& key, std::vector<std::pair<std::string, std::string>>& out) {
        const Node* n = Find(key, "a list of {\"key\", \"value\"} objects", &Node::is_array);
        if (!n)
            return;
        std::vector<std::pair<std::string, std::string>> items;
        for (size_t i = 0; i < n->size(); ++i) {
            const std::string at = fmt::format("{}[{}]", key, i);
            const Node& entry = (*n)[i];
            if (!entry.is_object())
                return Fail(at, "must be an object");
            std::string name, value;
            // Field has already recorded the error, with a path such as
            // "requests.globalHeaders[0].value", so returning is enough.
            if (!Field(entry, at, "key", name) || !Field(entry, at, "value", value))
                return;
            items.emplace_back(std::move(name), std::move(value));
        }
        out = std::move(items);
    }
    // {"pageName": "bundleName", ...}, in file order.
    void Table(const std::string& key, std::vector<std::pair<std::string, std::string>>& out) {
        const Node* n = Find(key, "an object of strings", &Node::is_object);
        if (!n)
            return;
        std::vector<std::pair<std::string, std::string>> items;
        // The tree is an ordered_json, which keeps members in file order where the default type
        // would sort them by name.
        for (const auto& [name, value] : n->items()) {
            if (!value.is_string())
                return Fail(key + "." + name, "must be a string");
            items.emplace_back(name, value.get<std::string>());
        }
        out = std::move(items);
    }

private:
    // Tells whether a dotted key is present, walking the same path as Find but recording no error.
    // A missing parent counts as absent, so leaving out "limits" altogether keeps all of its
    // defaults.
    bool Has(const std::string& key) const {
        const Node* node = &_root;
        size_t start = 0;
        while (true) {
            const size_t dot = key.find('.', start);
            // A parent of the wrong type is reported as present on purpose: with "limits": 5 the
            // caller goes on to Find, which records the error and does not let the default hide
            // it.
            if (!node->is_object())
                return true; // Find names the problem
            auto it =
                node->find(key.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (it == node->end())
                return false;
            node = &*it;
            if (dot == std::string::npos)
                return true;
            start = dot + 1;
        }
    }

    // Walks the key one part at a time and checks the final value with the given nlohmann
    // predicate. Returns null after recording an error, or at once if there already is one. For
    // "server.baseUrl" it looks up "server", then "baseUrl" inside it.
    const Node* Find(const std::string& key, const char* kind, bool (Node::*isKind)() const noexcept) {
        if (!_error.empty())
            return nullptr;
        const Node* node = &_root;
        size_t start = 0;
        while (true) {
            const size_t dot = key.find('.', start);
            const std::string part =
                key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            if (!node->is_object()) {
                // Names the parent that is not an object, by cutting the key before the current
                // part: with start at 7 in "server.baseUrl" the result is "server".
                Fail(key.substr(0, start == 0 ? 0 : start - 1), "must be an object");
                return nullptr;
            }
            auto it = node->find(part);
            if (it == node->end()) {
                // Can be assigned directly, since this point is only reached while no error is
                // set.
                _error = fmt::format("{}: missing key \"{}\"", _file, key);
                return nullptr;
            }
            node = &*it;
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        if (!(node->*isKind)()) {
            Fail(key, fmt::format("must be {}", kind));
            return nullptr;
        }
        return node;
    }

    // Reads one required string member of a list entry. The name is taken literally, without
    // splitting at dots, and the position text serves only the error message.
    bool Field(const Node& entry, const std::string& at, const char* name, std::string& out) {
        auto it = entry.find(name);
        if (it == entry.end()) {
            _error = fmt::format("{}: missing key \"{}.{}\"", _file, at, name);
            return false;
        }
        if (!it->is_string()) {
            Fail(at + "." + name, "must be a string");
            return false;
        }
        out = it->get<std::string>();
        return true;
    }

    // Keeps the first problem and drops later ones, so the text points at the earliest fault in
    // reading order.
    void Fail(const std::string& key, const std::string& problem) {
        if (_error.empty())
            _error = fmt::format("{}: key \"{}\" {}", _file, key, problem);
    }

    const Node& _root;
    std::string _file;
    std::string _error;
};

} // namespace

// The result holds either settings or an error text that starts with the file's path.
InstallationSettingsLoad InstallationSettings::Load(const std::filesystem::path& file) {
    auto text = Files::ReadText(file);
    if (!text)
        return {std::nullopt, fmt::format("{}: cannot be read", file.string())};
    return Parse(*text, file.string());
}

InstallationSettingsLoad InstallationSettings::LoadShipped() {
    return Load(ShippedFile());
}

// An environment variable set to an empty string counts as unset, and the shipped file is used.
std::filesystem::path InstallationSettings::ShippedFile() {
    // A run on one machine points the app at its own stand-in cloud without touching the shipped file.
    if (const char* file = std::getenv("ZOVE_INSTALLATION_FILE"); file && *file)
        return file;
    return Folders::ShippedFolder() / FILE_NAME;
}

InstallationSettingsLoad InstallationSettings::Parse(std::string_view text, std::string_view fileName) {
    std::string parseError;
    auto root = Json::ParseOrdered(text, &parseError);
    if (!root)
        return {std::nullopt, fmt::format("{}: not valid JSON: {}", fileName, parseError)};
    // Checked here so that the Reader starts from an object and its errors can name a key.
    if (!root->is_object())
        return {std::nullopt, fmt::format("{}: must hold a JSON object", fileName)};

    InstallationSettings s;
    // The tree is declared before the Reader and so outlives the reference the Reader keeps.
    Reader r(*root, fileName);
    std::string testUrl, officialUrl;
    r.String("server.baseUrl", s.serverBaseUrl);
    r.String("server.testUrl", testUrl);
    r.String("server.officialUrl", officialUrl);
    r.Bool("server.switchEnabled", s.enableServerBackdoor);
    // The last argument is the lowest value allowed, so a tap count of 0 is an error.
    r.Int("server.switchTapCount", s.backdoorTapCount, 1);
    r.Seconds("server.switchTapInterval", s.backdoorTapInterval);

    // Zero is allowed for these three, but negative numbers are not.
    r.Int("requests.timeout", s.defaultTimeout, 0);
    r.Int("requests.maxRetries", s.defaultMaxRetries, 0);
    r.Int("requests.retryDelayMs", s.retryDelayMs, 0);
    r.Bool("requests.exponentialBackoff", s.useExponentialBackoff);
    r.Headers("requests.globalHeaders", s.globalHeaders);
    // No minimum is given, so any 32-bit integer is accepted, zero and negatives included.
    r.Int("requests.maxConcurrent", s.maxConcurrentRequests);

    r.Table("pages", s.pages);
    r.StringList("commonList", s.commonList);

    r.String("ble.backend", s.bleBackend);
    r.String("ble.deviceNameKeyword", s.blueToothNameKeyWord);
    r.String("ble.serviceUuid", s.serviceUUID);
    r.String("ble.writeCharacteristicUuid", s.writeCharacteristicUUID);
    r.String("ble.notifyCharacteristicUuid", s.notifyCharacteristicUUID);
    r.OptionalString("console.filePickerClass", s.filePickerClass);

    r.String("display.fontPath", s.fontPath);
    r.Int("display.logicalWidth", s.logicalWidth, 1);
    r.Int("display.logicalHeight", s.logicalHeight, 1);
    r.Int("display.targetFrameRate", s.targetFrameRate, 1);

    ReplyLimits& limits = s.replyLimits;
    // These limits may be left out one by one; each absent one keeps the value that ReplyLimits
    // starts with.
    r.OptionalCount("limits.jsonReplyBytes", limits.jsonReplyBytes);
    r.OptionalCount("limits.pictureBytes", limits.pictureBytes);
    r.OptionalCount("limits.bundleBytes", limits.bundleBytes);
    r.OptionalCount("limits.firmwareBytes", limits.firmwareBytes);
    r.OptionalCount("limits.eventLineBytes", limits.eventLineBytes);
    r.OptionalCount("limits.eventBytes", limits.eventBytes);
    r.OptionalCount("limits.pictureMaxPixels", limits.pictureMaxPixels);

    if (!r.Error().empty())
        return {std::nullopt, r.Error()};
    // The order is fixed, test address first and official second, whatever their order in the
    // file.
    s.serverBaseUrls = {testUrl, officialUrl};
    return {std::move(s), {}};
}

// Scans the pages in order and returns a copy of the first exact, case-sensitive match, or nullopt
// for an unknown page.
std::optional<std::string> InstallationSettings::BundleOfPage(std::string_view pageName) const {
    for (const auto& [page, bundle] : pages)
        if (page == pageName)
            return bundle;
    return std::nullopt;
}

} // namespace Platform
