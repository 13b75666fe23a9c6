#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace Runtime {

class Clock;

// Thread-safe hand-over to the main thread.
//  Post: work that runs at the start of the next frame, in posting order, outside the lock.
//    Platform services complete their background work through it.
//  Deliver / DeliverAt: platform callbacks (a notification, a finished transfer) that the main
//    thread takes as soon as they arrive, or when due on the runtime clock, between frames; what
//    they hand on waits for the next frame as usual. The main loop waits for the next frame tick
//    in WaitUntil, which runs them as they come; a frame takes those still due at its start.
class Dispatcher {
public:
    static void Post(std::function<void()> action);
    // Runs what was posted before this call; work posted meanwhile waits for the next frame.
    static void RunPending();
    static size_t PendingCount();

    static void Deliver(std::function<void()> action);
    // `due` in runtime clock seconds.
    static void DeliverAt(double due, std::function<void()> action);
    // Runs the deliveries due by `now` (in due order, then arrival order).
    static void RunDeliveries(double now);
    // Until `deadline` on the clock: runs deliveries as they arrive and fall due. A real clock
    // waits for them; a manual one is stepped to each due time, then to the deadline.
    static void WaitUntil(Clock& clock, double deadline);
    // The due time of the delivery running now (its arrival, when it had none); none outside one.
    static std::optional<double> DeliveryTime();
    static size_t DeliveryCount();

    // Drops what is waiting (the application is going away).
    static void Clear();
};

} // namespace Runtime
