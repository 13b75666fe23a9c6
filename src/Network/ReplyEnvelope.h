#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

namespace Zove::Network {

// Finds the envelope's "code" and "message" on any reply record by member name, so reply
// records need no common base.
//   code: an integer member gives its value; a text member that holds a whole decimal integer
//   is judged as that integer; any other record (no code, other text) counts as success (200);
//   a missing record gives -1.
//   message: the member as text; none without such a member, when it holds nothing, or when
//   the record is missing.
class ReplyEnvelope {
public:
    static constexpr int SUCCESS_CODE = 200;
    static constexpr int MISSING_RECORD_CODE = -1;

    template <typename T> static int Code(const T& record) {
        if constexpr (requires { record.code; }) {
            return CodeOf(record.code);
        } else {
            return SUCCESS_CODE;
        }
    }

    template <typename T> static int Code(const std::optional<T>& record) {
        return record ? Code(*record) : MISSING_RECORD_CODE;
    }

    template <typename T> static int Code(const T* record) {
        return record ? Code(*record) : MISSING_RECORD_CODE;
    }

    template <typename T> static std::optional<std::string> Message(const T& record) {
        if constexpr (requires { record.message; }) {
            return TextOf(record.message);
        } else {
            return std::nullopt;
        }
    }

    template <typename T> static std::optional<std::string> Message(const std::optional<T>& record) {
        return record ? Message(*record) : std::nullopt;
    }

    template <typename T> static std::optional<std::string> Message(const T* record) {
        return record ? Message(*record) : std::nullopt;
    }

    // A whole decimal integer within 32 bits ("200", "-1"); anything else is none.
    static std::optional<int> ParseCodeText(std::string_view text) {
        int value = 0;
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, value);
        if (text.empty() || ec != std::errc() || ptr != end) {
            return std::nullopt;
        }
        return value;
    }

private:
    template <typename C> static int CodeOf(const C& code) {
        using V = std::remove_cvref_t<C>;
        if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>) {
            if (std::in_range<int>(code)) {
                return static_cast<int>(code);
            }
            return SUCCESS_CODE;
        } else if constexpr (std::is_enum_v<V>) {
            return CodeOf(static_cast<std::underlying_type_t<V>>(code));
        } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
            return ParseCodeText(std::string_view(code)).value_or(SUCCESS_CODE);
        } else if constexpr (requires {
                                 code.has_value();
                                 *code;
                             }) {
            return code.has_value() ? CodeOf(*code) : SUCCESS_CODE;
        } else {
            return SUCCESS_CODE;
        }
    }

    template <typename M> static std::optional<std::string> TextOf(const M& message) {
        using V = std::remove_cvref_t<M>;
        if constexpr (std::is_convertible_v<const V&, std::string_view>) {
            return std::string(std::string_view(message));
        } else if constexpr (std::is_arithmetic_v<V>) {
            return fmt::format("{}", message);
        } else if constexpr (requires {
                                 message.has_value();
                                 *message;
                             }) {
            return message.has_value() ? TextOf(*message) : std::nullopt;
        } else {
            return std::nullopt;
        }
    }
};

} // namespace Zove::Network
