/*
 * Forwards toast and login-page requests to replaceable hooks kept in one process-wide object; a
 * call whose hook is not set does nothing.
 */
#include "Network/AppSeams.h"

namespace Zove::Network {

AppSeams& AppSeams::Current() {
    static AppSeams seams;
    return seams;
}

void AppSeams::Reset() {
    // Assigned in place, so references from Current() stay valid.
    Current() = AppSeams{};
}

void AppSeams::ShowToast(const std::string& languageKey) {
    if (Current().showToast)
        Current().showToast(languageKey);
}

void AppSeams::ShowToastText(const std::string& text) {
    if (Current().showToastText)
        Current().showToastText(text);
}

void AppSeams::OpenLoginPage() {
    if (Current().openLoginPage)
        Current().openLoginPage();
}

} // namespace Zove::Network
