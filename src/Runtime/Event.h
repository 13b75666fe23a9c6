/*
 * An event keeps its handlers as shared entries, and each Subscribe returns a Subscription whose
 * cancel function takes one entry out again. That function holds only weak pointers, so event and
 * subscription may be destroyed in either order. Raise works on a copy of the list and checks each
 * entry's flag just before calling it.
 */
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace Runtime {

// Ends its subscription when destroyed or reset; movable, not copyable.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : _cancel(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : _cancel(std::move(other._cancel)) {
        // A moved-from std::function has an unspecified value; without this the source could
        // cancel the subscription as well.
        other._cancel = nullptr;
    }
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            // The subscription held so far ends before the new one is taken over.
            Reset();
            _cancel = std::move(other._cancel);
            other._cancel = nullptr;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset() {
        if (_cancel) {
            // Emptied before the call, so a Reset reached from within cancel finds nothing and the
            // function runs once.
            auto cancel = std::move(_cancel);
            _cancel = nullptr;
            cancel();
        }
    }
    bool IsActive() const { return static_cast<bool>(_cancel); }

private:
    std::function<void()> _cancel;
};

// Multicast event for the main thread. Raising iterates over a snapshot, so handlers may
// subscribe or unsubscribe (themselves included) while it runs; a handler removed before its
// turn is not called.
template <typename... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : _state(std::make_shared<State>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Dropping the returned handle would end the subscription at once, hence nodiscard.
    [[nodiscard]] Subscription Subscribe(Handler handler) {
        auto entry = std::make_shared<Entry>(Entry{std::move(handler), true});
        _state->entries.push_back(entry);
        std::weak_ptr<State> weakState = _state;
        std::weak_ptr<Entry> weakEntry = entry;
        return Subscription([weakState, weakEntry] {
            auto e = weakEntry.lock();
            // The flag reaches a Raise already under way, whose snapshot still holds the entry;
            // the erase below affects later ones.
            if (e)
                e->active = false;
            if (auto s = weakState.lock()) {
                std::erase_if(s->entries, [&](const std::shared_ptr<Entry>& x) { return x == e; });
            }
        });
    }

    void Raise(Args... args) const {
        // The copy also keeps a handler alive while it runs, even if it unsubscribes itself.
        // Handlers added meanwhile are first called by the next Raise.
        auto snapshot = _state->entries;
        for (const auto& entry : snapshot) {
            if (entry->active)
                entry->handler(args...);
        }
    }

    void operator()(Args... args) const { Raise(args...); }

    size_t SubscriberCount() const { return _state->entries.size(); }

private:
    struct Entry {
        Handler handler;
        bool active;
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
    };
    std::shared_ptr<State> _state;
};

} // namespace Runtime
