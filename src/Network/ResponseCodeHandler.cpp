/*
 * Maps business codes to texts and reacts to an expired session. Handle passes each code other
 * than success to CheckGlobalHandle, which starts HandleUnauthorized on a match with 601. The
 * steps that follow act on the NetworkCtrl and UIManager instances and skip either one when it is
 * absent.
 */
#include "Network/ResponseCodeHandler.h"

#include "Network/NetworkCtrl.h"
#include "Network/ResponseCode.h"
#include "Runtime/Log.h"
#include "UI/Components/ToastUI.h"
#include "UI/UIManager.h"

#include <fmt/format.h>

namespace Zove::Network {

namespace {

const Runtime::Logger log("ResponseCodeHandler");

int CodeOf(ResponseCode code) {
    return static_cast<int>(code);
}

} // namespace

// Built once, on the first call, and returned by reference from then on.
const std::map<int, std::string>& ResponseCodeHandler::CodeMessages() {
    static const std::map<int, std::string> messages{
        {CodeOf(ResponseCode::SUCCESS), "操作成功"},
        {CodeOf(ResponseCode::NOT_FOUND), "访问对象不存在"},
        {CodeOf(ResponseCode::FORBIDDEN), "禁止访问"},
        {CodeOf(ResponseCode::INTERNAL_ERROR), "服务器内部错误"},
        {CodeOf(ResponseCode::RECORD_EXISTS), "访问对象已存在"},
        {CodeOf(ResponseCode::UNAUTHORIZED), "登录已过期，请重新登录"},
        {CodeOf(ResponseCode::ERROR_PASSWORD), "密码错误"},
        {CodeOf(ResponseCode::INVALID_PARAM), "参数错误"},
        {CodeOf(ResponseCode::INVALID_STATUS), "数据状态导致操作无效"},
        {CodeOf(ResponseCode::INVALID_FORMAT), "格式错误"},
    };
    return messages;
}

bool ResponseCodeHandler::CheckGlobalHandle(int code) {
    if (code == UNAUTHORIZED_CODE)
        HandleUnauthorized();
    return code == UNAUTHORIZED_CODE;
}

bool ResponseCodeHandler::Handle(int code, const std::string& /*message*/) {
    // False covers both 601, which has already been answered with a tip and the login page, and
    // codes for which nothing has been shown yet.
    if (code != ReplyEnvelope::SUCCESS_CODE)
        CheckGlobalHandle(code);
    return code == ReplyEnvelope::SUCCESS_CODE;
}

// With an empty server message, 610 gives "访问对象已存在", while 999, which is not in the table, gives
// "未知错误（999）".
std::string ResponseCodeHandler::GetMessage(int code, const std::string& serverMessage) {
    if (!serverMessage.empty())
        return serverMessage;
    const auto& messages = CodeMessages();
    if (const auto it = messages.find(code); it != messages.end())
        return it->second;
    return fmt::format("未知错误（{}）", code);
}

void ResponseCodeHandler::HandleUnauthorized() {
    log.Warning("Token失效，需要重新登录");
    // The header is removed first, so the expired token is no longer set when the login page
    // opens.
    ClearAuthData();
    ShowErrorTip(std::string(SESSION_EXPIRED_TIP));
    JumpToLoginPage();
}

void ResponseCodeHandler::ClearAuthData() {
    if (auto* network = NetworkCtrl::Instance())
        network->RemoveGlobalHeader(SESSION_HEADER);
}

void ResponseCodeHandler::JumpToLoginPage() {
    if (auto* ui = UI::UIManager::Instance())
        ui->OpenPage(UI::UIManager::PageName::loginPage, {}, false);
    log.Info("跳转到登录页");
}

void ResponseCodeHandler::ShowErrorTip(const std::string& languageKey) {
    UI::Components::ToastUI::Show(languageKey);
}

void ResponseCodeHandler::ShowText(const std::string& text) {
    UI::Components::ToastUI::ShowText(text);
}

} // namespace Zove::Network
