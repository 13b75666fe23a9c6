#pragma once

#include "Runtime/Clock.h"
#include "Runtime/Event.h"
#include "Runtime/Lifetime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

namespace Runtime {

class Object;
class Component;

// The frame loop and the tree of screen objects. One frame:
//   sample the clock; run platform callbacks still due; run work posted from other threads; take in input;
//   frame-start hooks; fixed steps (0.02 s); every component's Update in creation order; wake routines and
//   tasks; frame-end hooks (drawing); destroy what was destroyed during the frame.
class Application {
public:
    static constexpr double FIXED_STEP = 0.02;
    static constexpr int MAX_FIXED_STEPS = 16;

    explicit Application(Clock& clock);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* Current();
    // The thread that created the running application (the main thread).
    static bool IsMainThread();
    // Counts the applications made in this process: one made where an earlier one stood is
    // still told apart from it.
    uint64_t RunNumber() const { return _runNumber; }

    void RunFrame();

    // Frame-start hooks run after input is taken in, frame-end hooks after the routines.
    // A hook may add hooks while it runs (a tap that starts the first tween adds the tween hook).
    void AddFrameStartHook(std::function<void()> hook) {
        _startHooks.push_back(std::make_shared<Hook>(std::move(hook)));
    }
    void AddFrameEndHook(std::function<void()> hook) {
        _endHooks.push_back(std::make_shared<Hook>(std::move(hook)));
    }

    size_t RootCount() const { return _roots.size(); }
    Object* Root(size_t index) const;
    // An object by slash-separated path from a root ("Canvas/Page/OkButton").
    Object* Find(std::string_view path) const;

    void SetPaused(bool paused);
    bool IsPaused() const { return _paused; }
    void Quit() { _quitRequested = true; }
    bool IsQuitRequested() const { return _quitRequested; }

    int targetFrameRate = 60;
    int vSyncCount = 1;
    bool fullScreen = false;
    // Whether the screen may sleep; kept for the platform layer.
    bool screenNeverSleeps = false;

    Clock& GetClock() const { return _clock; }
    size_t ComponentCount() const { return _liveComponents; }

private:
    friend class Object;
    friend class Component;

    void AddRoot(std::unique_ptr<Object> root, int index);
    std::unique_ptr<Object> TakeRoot(Object* root);
    int RootIndex(const Object* root) const;
    void Register(Component* component);
    void Unregister(Component* component);
    void QueueDestroy(Object* object);
    void QueueDestroy(Component* component);
    void ProcessDestroys();
    void CompactComponents();
    // Components that may still have an Update (or FixedUpdate) of their own, in creation order;
    // null where gone or found empty.
    struct CallList {
        std::vector<Component*> items;
        size_t dead = 0;
        bool fixed;
        size_t& SlotOf(Component* c) const;
        void Add(Component* c);
        void Remove(Component* c);
        void CompactIfSparse();
    };

    Clock& _clock;
    std::thread::id _mainThread = std::this_thread::get_id();
    Application* _previous = nullptr;
    uint64_t _runNumber;
    double _lastTime = 0.0;
    double _fixedAccumulator = 0.0;
    int64_t _frame = 0;
    bool _paused = false;
    bool _quitRequested = false;
    std::vector<std::unique_ptr<Object>> _roots;
    std::vector<Component*> _components; // creation order; null once gone
    size_t _liveComponents = 0;
    size_t _deadSlots = 0;
    CallList _updaters{{}, 0, false};
    CallList _fixedUpdaters{{}, 0, true};
    std::vector<WeakRef<Object>> _destroyObjects;
    std::vector<WeakRef<Component>> _destroyComponents;
    // Shared so that a running hook stays put when the list grows under it.
    using Hook = std::function<void()>;
    std::vector<std::shared_ptr<Hook>> _startHooks;
    std::vector<std::shared_ptr<Hook>> _endHooks;
};

} // namespace Runtime
