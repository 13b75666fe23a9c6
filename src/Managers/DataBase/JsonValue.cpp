/*
 * Turns single JSON values into C++ scalars and back, for the record templates that walk a reply
 * field by field. A reader first picks a branch by the kind of the JSON value, then checks syntax
 * or range, and assigns the result only once it is accepted. On refusal it returns false with a
 * short reason, and the list and record readers put the path in front of it.
 */
#include "Managers/DataBase/JsonValue.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <utility>

namespace Zove::Managers {

namespace {

template <typename I> bool ParseWholeInteger(std::string_view text, I& out) {
    const char* end = text.data() + text.size();
    // from_chars stops at the first character that does not fit, so "12a" parses as 12 and only
    // the ptr == end test refuses it; "300" for uint8_t fails through ec.
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}

} // namespace

template <typename I> bool ReadJsonInteger(const nlohmann::json& v, I& out, std::string& error) {
    // Unsigned comes first because is_number_integer is also true for unsigned values, and one
    // above the int64_t maximum would not survive get<int64_t>.
    if (v.is_number_unsigned()) {
        const auto value = v.get<uint64_t>();
        if (std::in_range<I>(value)) {
            out = static_cast<I>(value);
            return true;
        }
    } else if (v.is_number_integer()) {
        const auto value = v.get<int64_t>();
        if (std::in_range<I>(value)) {
            out = static_cast<I>(value);
            return true;
        }
    } else if (v.is_number_float()) {
        // 3.0 is accepted as 3; a fraction or a value beyond the width is not.
        const double value = v.get<double>();
        // The upper bound is exclusive: for uint8_t it is 256, so 255.0 passes. The int64_t
        // maximum becomes 2^63 as a double, where adding 1.0 changes nothing, and < still refuses
        // 2^63, whose cast would be undefined.
        if (std::isfinite(value) && std::trunc(value) == value &&
            value >= static_cast<double>(std::numeric_limits<I>::min()) &&
            value < static_cast<double>(std::numeric_limits<I>::max()) + 1.0) {
            out = static_cast<I>(value);
            return true;
        }
        if (std::trunc(value) != value) {
            error = "expected a whole number";
            return false;
        }
    } else if (v.is_string()) {
        I value{};
        if (ParseWholeInteger(v.get_ref<const std::string&>(), value)) {
            out = value;
            return true;
        }
        error = "expected a whole number within range";
        return false;
    } else {
        error = "expected a number";
        return false;
    }
    error = "number out of range";
    return false;
}

// The template body lives in this source file, so a width missing from this list fails at link
// time.
template bool ReadJsonInteger(const nlohmann::json&, int32_t&, std::string&);
template bool ReadJsonInteger(const nlohmann::json&, uint32_t&, std::string&);
template bool ReadJsonInteger(const nlohmann::json&, int64_t&, std::string&);
template bool ReadJsonInteger(const nlohmann::json&, uint8_t&, std::string&);

bool JsonValue<std::string>::Read(const nlohmann::json& v, std::string& out, std::string& error) {
    if (v.is_string()) {
        out = v.get<std::string>();
        return true;
    }
    if (v.is_number()) {
        // An id sent as 42 becomes "42".
        out = v.dump();
        return true;
    }
    error = "expected text";
    return false;
}

bool JsonValue<bool>::Read(const nlohmann::json& v, bool& out, std::string& error) {
    if (v.is_boolean()) {
        out = v.get<bool>();
        return true;
    }
    error = "expected true or false";
    return false;
}

bool JsonValue<float>::Read(const nlohmann::json& v, float& out, std::string& error) {
    double value = 0;
    if (v.is_number()) {
        value = v.get<double>();
    } else if (v.is_string()) {
        const auto& text = v.get_ref<const std::string&>();
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, value);
        if (text.empty() || ec != std::errc() || ptr != end) {
            error = "expected a number";
            return false;
        }
    } else {
        error = "expected a number";
        return false;
    }
    // Text such as "inf" parses, so the finite test is needed for it too; 1e39 fits a double but
    // not a float.
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
        error = "number out of range";
        return false;
    }
    out = static_cast<float>(value);
    return true;
}

nlohmann::ordered_json JsonValue<float>::Write(float value) {
    if (!std::isfinite(value)) {
        // JSON has no form for NaN or infinity.
        return nullptr;
    }
    const std::string shortest = fmt::format("{}", value);
    double asDouble = value;
    std::from_chars(shortest.data(), shortest.data() + shortest.size(), asDouble);
    return asDouble;
}

bool JsonValue<DateTime>::Read(const nlohmann::json& v, DateTime& out, std::string& error) {
    if (v.is_string()) {
        if (auto parsed = DateTime::Parse(v.get_ref<const std::string&>())) {
            out = *parsed;
            return true;
        }
        error = "unreadable date and time";
        return false;
    }
    error = "expected a date and time text";
    return false;
}

} // namespace Zove::Managers
