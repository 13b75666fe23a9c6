#pragma once

#include <tuple>

namespace Zove::Managers {

// One field of a cloud record: its JSON key and the member that holds it. A record lists its
// fields once, in order, in a static `JsonFields()`; reading, writing, copying and change
// detection all walk that one list.
template <typename Owner, typename Member> struct JsonField {
    using OwnerType = Owner;
    using MemberType = Member;

    constexpr JsonField(const char* fieldKey, Member Owner::*fieldMember)
        : key(fieldKey), member(fieldMember) {}

    const char* key;
    Member Owner::*member;
};

template <typename Owner, typename Member>
JsonField(const char*, Member Owner::*) -> JsonField<Owner, Member>;

} // namespace Zove::Managers

// ZOVE_JSON_FIELDS(Type, a, b, c) declares Type::JsonFields() with the keys "a", "b", "c", so a
// key can never drift from its field's name.
#define ZOVE_JSON_PARENS ()
#define ZOVE_JSON_EXPAND(...)                                                                                \
    ZOVE_JSON_EXPAND3(ZOVE_JSON_EXPAND3(ZOVE_JSON_EXPAND3(ZOVE_JSON_EXPAND3(__VA_ARGS__))))
#define ZOVE_JSON_EXPAND3(...)                                                                               \
    ZOVE_JSON_EXPAND2(ZOVE_JSON_EXPAND2(ZOVE_JSON_EXPAND2(ZOVE_JSON_EXPAND2(__VA_ARGS__))))
#define ZOVE_JSON_EXPAND2(...)                                                                               \
    ZOVE_JSON_EXPAND1(ZOVE_JSON_EXPAND1(ZOVE_JSON_EXPAND1(ZOVE_JSON_EXPAND1(__VA_ARGS__))))
#define ZOVE_JSON_EXPAND1(...) __VA_ARGS__
#define ZOVE_JSON_FOR_EACH(Type, ...) __VA_OPT__(ZOVE_JSON_EXPAND(ZOVE_JSON_FOR_EACH_STEP(Type, __VA_ARGS__)))
#define ZOVE_JSON_FOR_EACH_STEP(Type, name, ...)                                                             \
    ::Zove::Managers::JsonField{#name, &Type::name},                                                         \
        __VA_OPT__(ZOVE_JSON_FOR_EACH_AGAIN ZOVE_JSON_PARENS(Type, __VA_ARGS__))
#define ZOVE_JSON_FOR_EACH_AGAIN() ZOVE_JSON_FOR_EACH_STEP

#define ZOVE_JSON_FIELDS(Type, ...)                                                                          \
    static constexpr auto JsonFields() {                                                                     \
        return std::tuple{ZOVE_JSON_FOR_EACH(Type, __VA_ARGS__)};                                            \
    }
