#pragma once

#include <nlohmann/json.hpp>

#include <concepts>
#include <string>
#include <type_traits>

namespace Zove::Network {

namespace detail {

template <typename T>
concept HasFromJson = requires(const nlohmann::json& j, T& v, std::string* e) {
    { FromJson(j, v, e) } -> std::convertible_to<bool>;
};
template <typename T>
concept HasFromJsonFields = requires(const nlohmann::json& j, T& v, std::string* e) {
    { FromJsonFields(j, v, e) } -> std::convertible_to<bool>;
};
template <typename T>
concept HasToJson = requires(const T& v) {
    ToJson(v).dump();
};
template <typename T>
concept NlohmannReadable = requires(const nlohmann::json& j, T& v) {
    nlohmann::adl_serializer<T>::from_json(j, v);
};
template <typename T>
concept NlohmannWritable = requires(nlohmann::json& j, const T& v) {
    nlohmann::adl_serializer<T>::to_json(j, v);
};

template <typename> inline constexpr bool ALWAYS_FALSE = false;

} // namespace detail

// How the request pipeline reads and writes a record type T. It uses, when T offers them
// (found by argument-dependent lookup in T's namespace):
//   reading:         bool FromJson(const nlohmann::json&, T&, std::string* error), else nlohmann's from_json;
//   field-wise read: bool FromJsonFields(const nlohmann::json&, T&, std::string* error), else the reading
//   above; writing:         ToJson(const T&) returning a nlohmann json value, else nlohmann's to_json.
// A layer may also specialise JsonCodec for a family of types. Readers report failure with a
// reason that must not quote values, since bodies can carry credentials.
template <typename T> struct JsonCodec {
    static constexpr bool CAN_READ = std::is_same_v<T, nlohmann::json> || detail::HasFromJson<T> ||
                                     detail::NlohmannReadable<T> || detail::HasFromJsonFields<T>;

    static bool Read(const nlohmann::json& value, T& out, std::string& error) {
        if constexpr (std::is_same_v<T, nlohmann::json>) {
            out = value;
            return true;
        } else if constexpr (detail::HasFromJson<T>) {
            return FromJson(value, out, &error);
        } else if constexpr (detail::NlohmannReadable<T>) {
            try {
                out = value.get<T>();
                return true;
            } catch (const nlohmann::json::exception& e) {
                error = e.what();
                return false;
            }
        } else if constexpr (detail::HasFromJsonFields<T>) {
            return FromJsonFields(value, out, &error);
        } else {
            error = "no JSON reader for this type";
            return false;
        }
    }

    static bool ReadFields(const nlohmann::json& value, T& out, std::string& error) {
        if constexpr (detail::HasFromJsonFields<T>) {
            return FromJsonFields(value, out, &error);
        } else {
            return Read(value, out, error);
        }
    }

    static std::string Write(const T& value) {
        if constexpr (detail::HasToJson<T>) {
            return ToJson(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        } else if constexpr (detail::NlohmannWritable<T>) {
            const nlohmann::json j = value;
            return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        } else {
            static_assert(detail::ALWAYS_FALSE<T>, "no JSON writer for this type");
        }
    }
};

// A body already written as JSON text (a long list written record by record), sent as it stands.
struct JsonText {
    std::string text;
};

template <> struct JsonCodec<JsonText> {
    static constexpr bool CAN_READ = false;
    static std::string Write(const JsonText& value) { return value.text; }
};

} // namespace Zove::Network
