/*
 * Declares the JSON bodies for signing in, registering, resetting a password and binding a
 * Firebase sign-in, with the user record that a login returns. Each struct is plain data:
 * ZOVE_JSON_FIELDS builds the key list from the member names, and JsonRecord walks that list to
 * read or write it. Answers are wrapped in DataResponse, so a LoginResponse holds a LoginData,
 * which in turn holds the token and the user.
 */
#pragma once

#include "Managers/DataBase/JsonField.h"
#include "Managers/DataBase/ReplyRecords.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Zove::Managers {

// password_type of the account requests.
inline constexpr int32_t PASSWORD_TYPE_SIMPLE = 0;
inline constexpr int32_t PASSWORD_TYPE_COMPLEX = 1;

struct LoginRequest {
    std::optional<std::string> email;
    std::optional<std::string> password;

    ZOVE_JSON_FIELDS(LoginRequest, email, password)
};

struct RegisterRequest {
    std::optional<std::string> email;
    std::optional<std::string> password;
    // Starts as PASSWORD_TYPE_SIMPLE and, being a plain integer, has no unset state; a request
    // with a complex password has to set PASSWORD_TYPE_COMPLEX itself.
    int32_t password_type = 0;

    ZOVE_JSON_FIELDS(RegisterRequest, email, password, password_type)
};

struct ResetPasswordRequest {
    std::optional<std::string> email;
    std::optional<std::string> password;
    int32_t password_type = 0;

    ZOVE_JSON_FIELDS(ResetPasswordRequest, email, password, password_type)
};

struct EmailCodeRequest {
    std::optional<std::string> email;

    ZOVE_JSON_FIELDS(EmailCodeRequest, email)
};

struct VerifyCodeRequest {
    std::optional<std::string> email;
    std::optional<std::string> code;

    ZOVE_JSON_FIELDS(VerifyCodeRequest, email, code)
};

struct PasswordRequest {
    std::optional<std::string> password;

    ZOVE_JSON_FIELDS(PasswordRequest, password)
};

struct FireBaseLoginRequest {
    std::optional<std::string> firebase_token;

    ZOVE_JSON_FIELDS(FireBaseLoginRequest, firebase_token)
};

struct BindFireBaseRequest {
    std::optional<std::string> email;
    std::optional<std::string> temp_token;
    std::optional<std::string> password;
    int32_t password_type = 0;

    ZOVE_JSON_FIELDS(BindFireBaseRequest, email, temp_token, password, password_type)
};

struct FirebaseBindData {
    bool firebase_bind = false;

    ZOVE_JSON_FIELDS(FirebaseBindData, firebase_bind)
};

// The cloud's user record (the device's own user entry is Bluetooth::Protocol::UserInfo).
struct UserInfo {
    std::optional<std::string> id;
    std::optional<std::string> email;
    std::optional<std::string> avatar;
    std::optional<std::string> username;
    std::optional<std::string> role;
    std::optional<std::string> country_code;
    // The flags and counts are plain values, so false or 0 can also mean that nothing was filled
    // in; the optional texts above can tell absent from empty.
    bool exam_completed = false;
    int32_t device_count = 0;
    int32_t total_kill_count = 0;
    int32_t unit_system = 0; // 0 metric, 1 imperial
    bool has_simple_password = false;
    bool has_complex_password = false;

    // Members and keys share one spelling, so renaming a member changes the JSON; a member missing
    // from this list is neither read nor written.
    ZOVE_JSON_FIELDS(UserInfo, id, email, avatar, username, role, country_code, exam_completed, device_count,
                     total_kill_count, unit_system, has_simple_password, has_complex_password)
};

struct LoginData {
    std::optional<std::string> token;
    std::optional<UserInfo> user;

    ZOVE_JSON_FIELDS(LoginData, token, user)
};

} // namespace Zove::Managers

namespace Zove::Managers::ResponseModels {

using FirebaseBindResponse = DataResponse<FirebaseBindData>;
using LoginResponse = DataResponse<LoginData>;

} // namespace Zove::Managers::ResponseModels
