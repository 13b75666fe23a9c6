#pragma once

#include "Managers/DataBase/DateTime.h"
#include "Managers/DataBase/JsonField.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace Zove::Managers {

template <typename T>
concept JsonRecordType = requires {
    T::JsonFields();
};

// Reading and writing of one value of a cloud record. Reading is lenient where the cloud is
// known to vary (a number sent as text, an integral number sent with a fraction part of zero)
// and fails, with a reason in `error`, on a value of another kind; it never throws.
template <typename T> struct JsonValue;

// Scalars. Text also takes a JSON number (ids sent as numbers); integers and floats also take
// text holding a whole decimal number; integers must fit their width.
template <> struct JsonValue<std::string> {
    static bool Read(const nlohmann::json& v, std::string& out, std::string& error);
    static nlohmann::ordered_json Write(const std::string& value) { return value; }
};
template <> struct JsonValue<bool> {
    static bool Read(const nlohmann::json& v, bool& out, std::string& error);
    static nlohmann::ordered_json Write(bool value) { return value; }
};
// Integers of every width the records use; defined for int32_t, uint32_t, int64_t, uint8_t.
template <typename I> bool ReadJsonInteger(const nlohmann::json& v, I& out, std::string& error);

template <typename I> struct JsonIntegerValue {
    static bool Read(const nlohmann::json& v, I& out, std::string& error) {
        return ReadJsonInteger(v, out, error);
    }
    static nlohmann::ordered_json Write(I value) { return value; }
};
// Full specialisations rather than a constrained partial one: clang 14 does not always pick the
// latter and leaves the primary template's members undefined.
template <> struct JsonValue<int32_t> : JsonIntegerValue<int32_t> {};
template <> struct JsonValue<uint32_t> : JsonIntegerValue<uint32_t> {};
template <> struct JsonValue<int64_t> : JsonIntegerValue<int64_t> {};
template <> struct JsonValue<uint8_t> : JsonIntegerValue<uint8_t> {};
template <> struct JsonValue<float> {
    static bool Read(const nlohmann::json& v, float& out, std::string& error);
    // The shortest decimal form of the float (0.1f is written 0.1, not 0.10000000149).
    static nlohmann::ordered_json Write(float value);
};
template <> struct JsonValue<DateTime> {
    static bool Read(const nlohmann::json& v, DateTime& out, std::string& error);
    static nlohmann::ordered_json Write(const DateTime& value) { return value.ToString(); }
};

// JSON null means no value.
template <typename T> struct JsonValue<std::optional<T>> {
    static bool Read(const nlohmann::json& v, std::optional<T>& out, std::string& error) {
        if (v.is_null()) {
            out.reset();
            return true;
        }
        T value{};
        if (!JsonValue<T>::Read(v, value, error)) {
            return false;
        }
        out = std::move(value);
        return true;
    }
    static nlohmann::ordered_json Write(const std::optional<T>& value) {
        return value ? JsonValue<T>::Write(*value) : nlohmann::ordered_json(nullptr);
    }
};

// A null entry of a list reads as the entry's default.
template <typename T> struct JsonValue<std::vector<T>> {
    static bool Read(const nlohmann::json& v, std::vector<T>& out, std::string& error) {
        if (!v.is_array()) {
            error = "expected a list";
            return false;
        }
        std::vector<T> items;
        items.reserve(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            T item{};
            if (!v[i].is_null() && !JsonValue<T>::Read(v[i], item, error)) {
                const bool nested = error.starts_with('.') || error.starts_with('[');
                error = "[" + std::to_string(i) + "]" + (nested ? "" : ": ") + error;
                return false;
            }
            items.push_back(std::move(item));
        }
        out = std::move(items);
        return true;
    }
    static nlohmann::ordered_json Write(const std::vector<T>& value) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& item : value) {
            list.push_back(JsonValue<T>::Write(item));
        }
        return list;
    }
};

// Records: keys the record does not know are ignored; a missing key or null leaves the field
// at its default.
template <JsonRecordType T> struct JsonValue<T> {
    static bool Read(const nlohmann::json& v, T& out, std::string& error) {
        if (!v.is_object()) {
            error = "expected an object";
            return false;
        }
        bool ok = true;
        std::apply([&](const auto&... field) { ((ok = ok && ReadField(v, out, field, error)), ...); },
                   T::JsonFields());
        return ok;
    }

    // Every field, in the record's order; a field without a value is written as null.
    static nlohmann::ordered_json Write(const T& value) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        std::apply(
            [&](const auto&... field) {
                ((object[field.key] =
                      JsonValue<typename std::remove_cvref_t<decltype(field)>::MemberType>::Write(
                          value.*(field.member))),
                 ...);
            },
            T::JsonFields());
        return object;
    }

private:
    template <typename Field>
    static bool ReadField(const nlohmann::json& v, T& out, const Field& field, std::string& error) {
        using Member = typename Field::MemberType;
        const auto it = v.find(field.key);
        if (it == v.end()) {
            return true;
        }
        if (it->is_null()) {
            out.*(field.member) = Member{};
            return true;
        }
        if (!JsonValue<Member>::Read(*it, out.*(field.member), error)) {
            const bool nested = error.starts_with('.') || error.starts_with('[');
            error = std::string(".") + field.key + (nested ? "" : ": ") + error;
            return false;
        }
        return true;
    }
};

} // namespace Zove::Managers
