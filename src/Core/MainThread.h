#pragma once

#include "Runtime/Component.h"

#include <deque>
#include <functional>
#include <mutex>

namespace Zove::Core {

// A queue of actions for the main thread that exists before the first screen. Its pass runs the
// queued actions under its lock, so an action queued from inside the pass runs in the same pass.
class MainThread : public Runtime::Component {
public:
    static void Initialize();
    static MainThread* Instance();
    static void Enqueue(std::function<void()> action);
    // Before the first frame the action waits for the pass; afterwards it runs at once.
    static void Run(std::function<void()> action);

protected:
    void Update() override;
    void OnDestroy() override;
};

} // namespace Zove::Core
