/*
 * Holds parked coroutines and, on each pass, resumes those that are due and destroys those whose
 * owner is gone or that were asked to stop. Each entry carries a token of its frame, so a handle
 * is used only while that frame lives.
 */
#include "Runtime/Scheduler.h"

namespace Runtime {

Scheduler& Scheduler::Main() {
    static Scheduler scheduler;
    return scheduler;
}

void Scheduler::Add(Entry entry) {
    _entries.push_back(std::move(entry));
}

void Scheduler::AddAfterSeconds(std::coroutine_handle<> h, detail::PromiseCore& core, double seconds) {
    Add({h, &core, core.frameLife.Watch(), Time::time() + seconds, Time::frameCount(), nullptr});
}

void Scheduler::AddNextFrame(std::coroutine_handle<> h, detail::PromiseCore& core) {
    Add({h, &core, core.frameLife.Watch(), 0.0, Time::frameCount(), nullptr});
}

void Scheduler::AddUntil(std::coroutine_handle<> h, detail::PromiseCore& core,
                         std::function<bool()> condition) {
    Add({h, &core, core.frameLife.Watch(), 0.0, Time::frameCount(), std::move(condition)});
}

void Scheduler::RunPass() {
    // Resumed code may add new waits, so the loop runs over a moved-out list and the new entries
    // are appended after the kept ones.
    auto current = std::move(_entries);
    _entries.clear();
    std::vector<Entry> kept;
    const double now = Time::time();
    const int64_t frame = Time::frameCount();
    for (auto& e : current) {
        // Checked first, because `core` lies inside the frame and dies with it.
        if (e.frame.expired())
            continue;
        if (e.core->OwnerGone() || e.core->stopRequested) {
            e.handle.destroy();
            continue;
        }
        // A wait added in frame 10 is first considered in frame 11, its condition included.
        bool ready = e.frameAdded < frame;
        if (ready && e.condition) {
            try {
                ready = e.condition();
            } catch (const std::exception& ex) {
                Log::Error(std::string("[Scheduler] wait condition failed: ") + ex.what());
                // A throwing condition counts as met, so the coroutine does not wait forever.
                ready = true;
            }
        } else if (ready) {
            ready = now + Time::EPSILON >= e.due;
        }
        if (!ready) {
            kept.push_back(std::move(e));
            continue;
        }
        e.handle.resume();
    }
    kept.insert(kept.end(), std::make_move_iterator(_entries.begin()),
                std::make_move_iterator(_entries.end()));
    _entries = std::move(kept);
}

void Scheduler::Clear() {
    // Destroying a frame can run code that parks another one, hence the repeat.
    while (!_entries.empty()) {
        auto current = std::move(_entries);
        _entries.clear();
        for (auto& e : current) {
            if (!e.frame.expired())
                e.handle.destroy();
        }
    }
}

} // namespace Runtime
