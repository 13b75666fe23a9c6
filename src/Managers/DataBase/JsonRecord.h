#pragma once

#include "Managers/DataBase/JsonValue.h"
#include "Managers/DataBase/ReplyRecords.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace Zove::Managers {

// Entry points for reading and writing the cloud records. Nothing here throws: a reader
// reports failure with a reason (the path of the offending key, never its value, since bodies
// may hold credentials) and leaves `out` untouched.
class JsonRecord {
public:
    template <typename T> static bool Parse(std::string_view text, T& out, std::string* error = nullptr) {
        nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
        if (value.is_discarded()) {
            SetError(error, "not JSON");
            return false;
        }
        return FromJson(value, out, error);
    }

    template <typename T>
    static bool FromJson(const nlohmann::json& value, T& out, std::string* error = nullptr) {
        std::string reason;
        T record{};
        bool ok = false;
        try {
            ok = JsonValue<T>::Read(value, record, reason);
        } catch (const nlohmann::json::exception& e) {
            reason = e.what();
        }
        if (!ok) {
            SetError(error, reason);
            return false;
        }
        out = std::move(record);
        return true;
    }

    // Every field in the record's order; absent values as null.
    template <typename T> static nlohmann::ordered_json ToJson(const T& record) {
        return JsonValue<T>::Write(record);
    }

    // Compact text, or indented by `indent` spaces when it is 0 or more.
    template <typename T> static std::string Serialize(const T& record, int indent = -1) {
        return ToJson(record).dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }

    // Appends the compact text of Serialize(record) field by field, without building the record's
    // object: a body of thousands of records is written straight into one string.
    template <JsonRecordType T> static void AppendTo(std::string& out, const T& record) {
        // nlohmann's own writer, straight into `out`: the bytes dump() would give.
        Writer writer(nlohmann::detail::output_adapter<char>(out), ' ',
                      nlohmann::ordered_json::error_handler_t::replace);
        char separator = '{';
        std::apply([&](const auto&... field) { (AppendField(out, writer, separator, record, field), ...); },
                   T::JsonFields());
        if (separator == '{')
            out += separator;
        out += '}';
    }

private:
    using Writer = nlohmann::detail::serializer<nlohmann::ordered_json>;

    template <typename T, typename Field>
    static void AppendField(std::string& out, Writer& writer, char& separator, const T& record,
                            const Field& field) {
        out += separator;
        separator = ',';
        // Keys are member names: nothing in them to escape.
        out += '"';
        out += field.key;
        out += "\":";
        writer.dump(JsonValue<typename Field::MemberType>::Write(record.*(field.member)), false, false, 0);
    }

    static void SetError(std::string* error, std::string_view reason) {
        if (error) {
            *error = std::string(reason);
        }
    }
};

} // namespace Zove::Managers

// Free reader and writer found by argument-dependent lookup, so code below this layer (the
// request pipeline) can read and write any record without knowing it. Envelopes live in
// ResponseModels and the rest in Managers; each namespace serves only its own, so a lookup
// that sees both (an envelope of a Managers record) finds one.
namespace Zove::Managers::ResponseModels {

template <typename T> struct IsReplyEnvelope : std::false_type {};
template <typename Data> struct IsReplyEnvelope<DataResponse<Data>> : std::true_type {};
template <> struct IsReplyEnvelope<NoDataResponse> : std::true_type {};

template <JsonRecordType T>
requires IsReplyEnvelope<T>::value bool FromJson(const nlohmann::json& value, T& out, std::string* error) {
    return JsonRecord::FromJson(value, out, error);
}

template <JsonRecordType T>
requires IsReplyEnvelope<T>::value nlohmann::ordered_json ToJson(const T& record) {
    return JsonRecord::ToJson(record);
}

} // namespace Zove::Managers::ResponseModels

namespace Zove::Managers {

template <JsonRecordType T>
requires(!ResponseModels::IsReplyEnvelope<T>::value) bool FromJson(const nlohmann::json& value, T& out,
                                                                   std::string* error) {
    return JsonRecord::FromJson(value, out, error);
}

template <JsonRecordType T>
requires(!ResponseModels::IsReplyEnvelope<T>::value) nlohmann::ordered_json ToJson(const T& record) {
    return JsonRecord::ToJson(record);
}

} // namespace Zove::Managers
