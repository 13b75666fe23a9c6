#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Runtime {

// A widget's event with two lists of listeners: the bindings that its template carries, and
// the listeners that code adds. Code can only remove its own: RemoveAllListeners leaves the
// template's bindings in place. Invoking calls the bindings first, then the code listeners,
// each over a snapshot so that a listener may add or remove listeners while it runs.
template <typename... Args> class UIEvent {
public:
    using Listener = std::function<void(Args...)>;
    using ListenerId = uint64_t;

    UIEvent() = default;
    UIEvent(const UIEvent&) = delete;
    UIEvent& operator=(const UIEvent&) = delete;

    // A binding from the template; `name` says what it calls, for logs and tests. `source` is what
    // the binding was made from, kept so that a clone can make its own.
    void AddTemplateBinding(std::string name, Listener listener, std::any source = {}) {
        _bindings.push_back(
            std::make_shared<Entry>(Entry{0, std::move(name), std::move(listener), true, std::move(source)}));
    }
    template <typename F> void ForEachTemplateBindingSource(F&& f) const {
        for (const auto& e : _bindings)
            if (e->source.has_value())
                f(e->source);
    }
    size_t TemplateBindingCount() const { return _bindings.size(); }
    const std::string& TemplateBindingName(size_t index) const { return _bindings.at(index)->name; }

    ListenerId AddListener(Listener listener) {
        const ListenerId id = ++_nextId;
        _listeners.push_back(std::make_shared<Entry>(Entry{id, {}, std::move(listener), true, {}}));
        return id;
    }
    void RemoveListener(ListenerId id) {
        std::erase_if(_listeners, [&](const std::shared_ptr<Entry>& e) {
            if (e->id != id)
                return false;
            e->active = false;
            return true;
        });
    }
    void RemoveAllListeners() {
        for (auto& e : _listeners)
            e->active = false;
        _listeners.clear();
    }
    size_t ListenerCount() const { return _listeners.size(); }

    void Invoke(Args... args) const {
        auto bindings = _bindings;
        for (const auto& e : bindings)
            if (e->listener)
                e->listener(args...);
        auto listeners = _listeners;
        for (const auto& e : listeners)
            if (e->active && e->listener)
                e->listener(args...);
    }

private:
    struct Entry {
        ListenerId id;
        std::string name;
        Listener listener;
        bool active;
        std::any source;
    };
    std::vector<std::shared_ptr<Entry>> _bindings;
    std::vector<std::shared_ptr<Entry>> _listeners;
    ListenerId _nextId = 0;
};

} // namespace Runtime
