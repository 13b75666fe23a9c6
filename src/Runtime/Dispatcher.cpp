/*
 * Two queues share one mutex: posted actions in posting order, and deliveries sorted by due time.
 * Callers add to them under the lock and then signal g_arrived. Work is taken out under the lock
 * but run after it is released, so an action can post or deliver again without deadlock. WaitUntil
 * joins the two sides: it runs deliveries as they fall due until the deadline, while posted
 * actions wait for RunPending.
 */
#include "Runtime/Dispatcher.h"

#include "Runtime/Clock.h"
#include "Runtime/Log.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>

namespace Runtime {

namespace {

struct Delivery {
    double due; // -infinity: as soon as it arrived
    uint64_t seq;
    std::function<void()> action;
};

std::mutex g_mutex;
std::condition_variable g_arrived;
std::vector<std::function<void()>> g_pending;
// Sorted by (due, seq); a deque, as a burst of thousands is taken from the front one by one.
std::deque<Delivery> g_deliveries;
uint64_t g_seq = 0;
// Set only while RunDelivery runs an action. It is not guarded by g_mutex, so it belongs to the
// thread that runs the deliveries.
std::optional<double> g_deliveryTime;

// An exception ends here, so one failing action does not keep those behind it from running.
void RunGuarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        Log::Error(std::string("[Dispatcher] posted action failed: ") + e.what());
    } catch (...) {
        Log::Error("[Dispatcher] posted action failed");
    }
}

void Insert(double due, std::function<void()> action) {
    {
        std::lock_guard lock(g_mutex);
        Delivery d{due, g_seq++, std::move(action)};
        // upper_bound places a delivery behind those with the same due time, which keeps arrival
        // order: with 2 and 5 queued, another 2 goes between them.
        auto at = std::upper_bound(g_deliveries.begin(), g_deliveries.end(), d.due,
                                   [](double t, const Delivery& x) { return t < x.due; });
        g_deliveries.insert(at, std::move(d));
    }
    g_arrived.notify_all();
}

// The earliest delivery due by `now`, taken out of the queue.
std::optional<Delivery> TakeDue(double now) {
    std::lock_guard lock(g_mutex);
    if (g_deliveries.empty() || g_deliveries.front().due > now)
        return std::nullopt;
    Delivery d = std::move(g_deliveries.front());
    g_deliveries.pop_front();
    return d;
}

void RunDelivery(Delivery& d, double now) {
    // A due time of 2.5 is reported as 2.5, one of -3 as 0, and a delivery without one as `now`.
    g_deliveryTime = d.due == -std::numeric_limits<double>::infinity() ? now : std::max(d.due, 0.0);
    RunGuarded(d.action);
    g_deliveryTime.reset();
}

} // namespace

void Dispatcher::Post(std::function<void()> action) {
    // Calling an empty std::function throws, so it is never queued.
    if (!action)
        return;
    {
        std::lock_guard lock(g_mutex);
        g_pending.push_back(std::move(action));
    }
    g_arrived.notify_all();
}

void Dispatcher::RunPending() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(g_mutex);
        if (g_pending.empty())
            return;
        // The swap leaves an empty list behind, so work posted by this batch waits for the next
        // call.
        batch.swap(g_pending);
    }
    for (auto& action : batch)
        RunGuarded(action);
}

size_t Dispatcher::PendingCount() {
    std::lock_guard lock(g_mutex);
    return g_pending.size();
}

void Dispatcher::Deliver(std::function<void()> action) {
    if (action)
        Insert(-std::numeric_limits<double>::infinity(), std::move(action));
}

void Dispatcher::DeliverAt(double due, std::function<void()> action) {
    if (action)
        Insert(due, std::move(action));
}

void Dispatcher::RunDeliveries(double now) {
    // Deliveries are taken one by one, so one queued by a running action and already due still
    // runs in this call.
    while (auto d = TakeDue(now))
        RunDelivery(*d, now);
}

void Dispatcher::WaitUntil(Clock& clock, double deadline) {
    // A manual clock moves only when set. From 0 to a deadline of 1 with deliveries due at 0.25
    // and 0.5, it is set to 0.25, 0.5 and then 1.
    if (auto* manual = dynamic_cast<ManualClock*>(&clock)) {
        for (;;) {
            std::optional<double> next;
            {
                std::lock_guard lock(g_mutex);
                if (!g_deliveries.empty() && g_deliveries.front().due <= deadline)
                    next = g_deliveries.front().due;
            }
            if (!next)
                break;
            // An overdue delivery runs at the current time; the clock is not set back for it.
            if (*next > manual->Now())
                manual->Set(*next);
            RunDeliveries(manual->Now());
        }
        if (deadline > manual->Now())
            manual->Set(deadline);
        return;
    }
    for (;;) {
        RunDeliveries(clock.Now());
        // Read again, as the deliveries just run may have taken time.
        const double now = clock.Now();
        if (now >= deadline)
            return;
        std::unique_lock lock(g_mutex);
        double until = deadline;
        if (!g_deliveries.empty())
            until = std::min(until, g_deliveries.front().due);
        // Something fell due since the clock was read; the next round runs it, after this round's
        // lock is released.
        if (until <= now)
            continue;
        g_arrived.wait_for(lock, std::chrono::duration<double>(until - now),
                           [&] { return !g_deliveries.empty() && g_deliveries.front().due <= clock.Now(); });
    }
}

std::optional<double> Dispatcher::DeliveryTime() {
    return g_deliveryTime;
}

size_t Dispatcher::DeliveryCount() {
    std::lock_guard lock(g_mutex);
    return g_deliveries.size();
}

void Dispatcher::Clear() {
    // The dropped functions are destroyed after the lock is released, as destroying what they
    // captured may call back into the dispatcher.
    std::vector<std::function<void()>> dropped;
    std::deque<Delivery> undelivered;
    {
        std::lock_guard lock(g_mutex);
        dropped.swap(g_pending);
        undelivered.swap(g_deliveries);
    }
}

} // namespace Runtime
