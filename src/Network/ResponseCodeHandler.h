#pragma once

#include "Network/HttpResponse.h"
#include "Network/ReplyEnvelope.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace Zove::Network {

// The one judge of every cloud reply. Transport failures (no reply, or one the pipeline could
// not read) are told apart from business failures (the envelope's code); an expired session
// (601) is dealt with the same way for every caller; a caller without an error handler gets a
// toast. The envelope is read by member name (ReplyEnvelope), so a text code holding a number
// counts as that number.
class ResponseCodeHandler {
public:
    // Receives the code and the message (empty when the reply had none).
    using ErrorHandler = std::function<void(int code, const std::string& message)>;
    template <typename T> using SuccessHandler = std::type_identity_t<std::function<void(const T&)>>;

    struct GlobalCheck {
        // Dealt with here: a transport failure or code 601.
        bool handled = false;
        int code = ReplyEnvelope::MISSING_RECORD_CODE;
        std::optional<std::string> message;
    };

    static constexpr int UNAUTHORIZED_CODE = 601;
    static constexpr std::string_view NETWORK_ERROR_TEXT = "网络异常";
    static constexpr std::string_view NETWORK_ERROR_TIP = "100036";
    static constexpr std::string_view SESSION_EXPIRED_TIP = "100038";
    static constexpr std::string_view SESSION_HEADER = "token";

    // The text of every named code.
    static const std::map<int, std::string>& CodeMessages();

    template <typename T>
    static void HandleResponse(const HttpResponse<T>& response, SuccessHandler<T> onSuccess,
                               ErrorHandler onError = nullptr, bool silentErrorTip = false) {
        Judge(&response, onSuccess, onError, silentErrorTip);
    }
    // An absent response is a call that never produced one.
    template <typename T>
    static void HandleResponse(const std::optional<HttpResponse<T>>& response, SuccessHandler<T> onSuccess,
                               ErrorHandler onError = nullptr, bool silentErrorTip = false) {
        Judge(response ? &*response : nullptr, onSuccess, onError, silentErrorTip);
    }

    template <typename T>
    static GlobalCheck CheckGlobalHandle(const HttpResponse<T>& response, bool silentErrorTip = false) {
        return Check(&response, silentErrorTip);
    }
    template <typename T>
    static GlobalCheck CheckGlobalHandle(const std::optional<HttpResponse<T>>& response,
                                         bool silentErrorTip = false) {
        return Check(response ? &*response : nullptr, silentErrorTip);
    }

    // HandleResponse without error handler and not silent; true only for a read reply of code 200.
    template <typename T>
    static bool HandleSimple(const HttpResponse<T>& response, SuccessHandler<T> onSuccess) {
        Judge(&response, onSuccess, nullptr, false);
        return response.IsSuccess && ReplyEnvelope::Code(response.Data) == ReplyEnvelope::SUCCESS_CODE;
    }

    // Code 601 runs the expired-session steps; true for 601.
    static bool CheckGlobalHandle(int code);
    // True for 200; any other code goes through CheckGlobalHandle(code).
    static bool Handle(int code, const std::string& message);
    // The server's message when it has one, else the code's own text, else "未知错误（code）".
    static std::string GetMessage(int code, const std::string& serverMessage);

    static void HandleUnauthorized();
    // Drops the session header; the stored token stays.
    static void ClearAuthData();
    static void JumpToLoginPage();
    static void ShowErrorTip(const std::string& languageKey);

private:
    static void ShowText(const std::string& text);

    template <typename T> static GlobalCheck Check(const HttpResponse<T>* response, bool silentErrorTip) {
        GlobalCheck result;
        if (response && response->IsSuccess) {
            result.code = ReplyEnvelope::Code(response->Data);
            result.message = ReplyEnvelope::Message(response->Data);
            if (result.code == UNAUTHORIZED_CODE) {
                HandleUnauthorized();
                result.handled = true;
            }
            return result;
        }
        result.message = response && !response->ErrorMessage.empty() ? response->ErrorMessage
                                                                     : std::string(NETWORK_ERROR_TEXT);
        if (!silentErrorTip)
            ShowErrorTip(std::string(NETWORK_ERROR_TIP));
        result.handled = true;
        return result;
    }

    template <typename T>
    static void Judge(const HttpResponse<T>* response, const std::function<void(const T&)>& onSuccess,
                      const ErrorHandler& onError, bool silentErrorTip) {
        const GlobalCheck check = Check(response, silentErrorTip);
        if (check.handled) {
            // Silent callers still learn what happened; everyone else has had the toast.
            if (onError && silentErrorTip)
                onError(check.code, check.message.value_or(std::string(NETWORK_ERROR_TEXT)));
            return;
        }
        if (check.code == ReplyEnvelope::SUCCESS_CODE) {
            // Code 200 is only ever read from a record that is there.
            if (onSuccess)
                onSuccess(*response->Data);
        } else if (onError) {
            onError(check.code, check.message.value_or(std::string()));
        } else {
            ShowText(check.message.value_or(std::string()));
        }
    }
};

} // namespace Zove::Network
