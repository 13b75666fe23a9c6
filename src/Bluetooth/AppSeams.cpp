/*
 * Passes calls from the device link to hooks held in one process-wide object, testing each hook
 * first: an unset one is skipped, answers false, or, for queued actions, gives way to the runtime
 * dispatcher.
 */
#include "Bluetooth/AppSeams.h"

#include "Runtime/Dispatcher.h"

namespace Zove::Bluetooth {

AppSeams& AppSeams::Current() {
    static AppSeams seams;
    return seams;
}

void AppSeams::Reset() { Current() = AppSeams{}; }

void AppSeams::ShowToast(const std::string& key) {
    if (Current().showToast) Current().showToast(key);
}

void AppSeams::HideLoading() {
    if (Current().hideLoading) Current().hideLoading();
}

void AppSeams::QueueOnMainThread(std::function<void()> action) {
    if (Current().queueOnMainThread) Current().queueOnMainThread(std::move(action));
    else Runtime::Dispatcher::Post(std::move(action));
}

bool AppSeams::IsHomePageShown() { return Current().isHomePageShown ? Current().isHomePageShown() : false; }

void AppSeams::OpenHomePage() {
    if (Current().openHomePage) Current().openHomePage();
}

} // namespace Zove::Bluetooth
