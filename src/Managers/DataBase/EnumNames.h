#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Zove::Managers {

// Member names of an enumeration, read at compile time from the compiler's signature text, so
// any protocol enumeration can be named without a hand-kept table. Values 0..255 are covered:
// the protocol's enumerations are one byte on the wire.
template <typename E> class EnumNames {
    static_assert(std::is_enum_v<E>);

public:
    static constexpr int MAX_VALUE = 255;

    // The member's name as declared ("Standby"); none when no member has that value.
    static constexpr std::optional<std::string_view> NameOf(E value) {
        using U = std::underlying_type_t<E>;
        const auto raw = static_cast<U>(value);
        if (raw < 0 || raw > static_cast<U>(MAX_VALUE)) {
            return std::nullopt;
        }
        const std::string_view name = kNames[static_cast<size_t>(raw)];
        if (name.empty()) {
            return std::nullopt;
        }
        return name;
    }

    // Every member in value order, with its name.
    template <typename F> static constexpr void ForEach(F&& visit) {
        for (int i = 0; i <= MAX_VALUE; ++i) {
            if (!kNames[static_cast<size_t>(i)].empty()) {
                visit(static_cast<E>(i), kNames[static_cast<size_t>(i)]);
            }
        }
    }

private:
    template <E V> static constexpr std::string_view Signature() { return __PRETTY_FUNCTION__; }

    // g++: "... [with E V = Ns::Enum::Member; ...]"; clang: "... [V = Ns::Enum::Member]".
    // A value without a member prints as a cast, "(Ns::Enum)9".
    template <E V> static constexpr std::string_view MemberName() {
        constexpr std::string_view text = Signature<V>();
        constexpr size_t start = text.find("V = ") + 4;
        constexpr size_t stop = text.find_first_of(";]", start);
        constexpr std::string_view value = text.substr(start, stop - start);
        if constexpr (value.empty() || value.front() == '(') {
            return {};
        } else {
            return value.substr(value.rfind(':') + 1);
        }
    }

    template <size_t... I> static constexpr auto MakeNames(std::index_sequence<I...>) {
        return std::array<std::string_view, sizeof...(I)>{MemberName<static_cast<E>(I)>()...};
    }

    static constexpr auto kNames = MakeNames(std::make_index_sequence<MAX_VALUE + 1>{});
};

} // namespace Zove::Managers
