/*
 * Forwards each start-up step to a hook stored in one shared StartupSeams object and treats an
 * unset hook as a step with nothing to do. Run covers the awaitable hooks, Call the plain ones
 * without arguments.
 */
#include "Network/StartupSeams.h"

namespace Zove::Network {

namespace {

// An empty task, so that callers can co_await a step whose hook is unset.
Runtime::Task<> Done() { co_return; }

Runtime::Task<> Run(const std::function<Runtime::Task<>()>& hook) { return hook ? hook() : Done(); }

void Call(const std::function<void()>& hook) {
    if (hook) hook();
}

} // namespace

StartupSeams& StartupSeams::Current() {
    static StartupSeams seams;
    return seams;
}

// openFirstPage alone decides this; the other hooks may still be unset.
bool StartupSeams::IsWired() { return static_cast<bool>(Current().openFirstPage); }

void StartupSeams::Reset() { Current() = StartupSeams{}; }

Runtime::Task<> StartupSeams::LoadResources() { return Run(Current().loadResources); }
// An unset hook counts as false.
bool StartupSeams::BundleMode() { return Current().bundleMode && Current().bundleMode(); }
void StartupSeams::UnloadAllBundles() { Call(Current().unloadAllBundles); }
void StartupSeams::ShowLoading() { Call(Current().showLoading); }
void StartupSeams::HideLoading() { Call(Current().hideLoading); }
void StartupSeams::ShowUpdateProgress() { Call(Current().showUpdateProgress); }
void StartupSeams::SetUpdateProgress(float fraction) {
    if (Current().setUpdateProgress) Current().setUpdateProgress(fraction);
}
void StartupSeams::HideUpdateProgress() { Call(Current().hideUpdateProgress); }
Runtime::Task<> StartupSeams::RestoreSession() { return Run(Current().restoreSession); }
Runtime::Task<> StartupSeams::OpenFirstPage() { return Run(Current().openFirstPage); }

} // namespace Zove::Network
