#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Task.h"

#include <functional>
#include <string_view>

namespace Zove {

// The start-up sequence up to the first page, run once when the app's screen is first active:
// resources, the cloud client's managers and bundle update, the stored session, then the first
// page. It sits above the links and the session because it drives all of them.
class AppStartup : public Runtime::Component {
public:
    // The last one created; none once it is gone.
    static AppStartup* Instance() { return _instance.Get(); }

    // Every step is guarded: a step that fails is logged and the next one runs, so a page always
    // opens and the busy overlay is balanced. Each step is logged as it begins.
    Runtime::Task<> Init();
    // Set once Init has run to its end.
    bool IsStarted() const { return _started; }

protected:
    void Awake() override;
    void Start() override;

private:
    Runtime::Task<> RunStep(std::string_view step, std::function<Runtime::Task<>()> body);

    bool _started = false;
    Runtime::Task<> _startup;

    static inline Runtime::WeakRef<AppStartup> _instance;
};

} // namespace Zove
