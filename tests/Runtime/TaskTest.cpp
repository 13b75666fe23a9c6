/*
 * Drives coroutine tasks and the dispatcher through whole frames and checks when, and on which
 * thread, waiting code continues. In the tests with a headless driver, time moves by a fixed step
 * per frame, so a wake-up can be tied to an exact frame number. A task runs inside the call that
 * creates it until its first wait; later parts run from a frame step or from the source that
 * completes it. Dispatcher work splits into posts, which run in a frame, and deliveries, which run
 * at their due time between frames. The last test uses the real clock and a second thread instead.
 */
#include "Runtime/Application.h"
#include "Runtime/Clock.h"
#include "Runtime/Dispatcher.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Runtime;

namespace {

// Notes the frame at the start and after three waits. The first entry is written during the call
// itself, before the caller steps again. The vector is held by pointer and must outlive the task.
Task<> RecordFrames(std::vector<int64_t>* frames) {
    frames->push_back(Time::frameCount());
    co_await NextFrame();
    frames->push_back(Time::frameCount());
    co_await WaitSeconds(1.0);
    frames->push_back(Time::frameCount());
    co_await WaitSeconds(0);
    frames->push_back(Time::frameCount());
}

// The source is taken by reference, so it must stay alive until this coroutine has resumed.
Task<int> Add(TaskSource<int>& a, int b) {
    int v = co_await a.GetTask();
    co_return v + b;
}

// The wait comes first, so the exception rises in a later frame and not inside the call that
// creates the task.
Task<int> Throws() {
    co_await NextFrame();
    throw std::runtime_error("bad reply");
}

} // namespace

TEST(Task, WaitsWakeInTheRightFrame) {
    HeadlessDriver driver(0.1);
    driver.Step(1); // frame 1 at t = 0.1
    std::vector<int64_t> frames;
    auto task = RecordFrames(&frames);
    EXPECT_EQ(frames, (std::vector<int64_t>{1}));
    driver.Step(1);
    EXPECT_EQ(frames, (std::vector<int64_t>{1, 2}));
    // 1.0 s after t = 0.2 is t = 1.2: frame 12, not one earlier through rounding.
    driver.Step(9);
    // This is frame 11 at t = 1.1, still short of the due time, so nothing may have been added.
    EXPECT_EQ(frames.size(), 2u);
    driver.Step(1);
    EXPECT_EQ(frames, (std::vector<int64_t>{1, 2, 12}));
    driver.Step(1); // a zero wait still yields to the next frame
    EXPECT_EQ(frames, (std::vector<int64_t>{1, 2, 12, 13}));
    EXPECT_TRUE(task.IsDone());
}

TEST(Task, WaitUntilIsCheckedFromTheNextFrame) {
    HeadlessDriver driver;
    bool flag = true;
    int64_t woke = 0;
    // Coroutine lambdas take what they use as parameters: captures die with the closure.
    auto task = [](bool* f, int64_t* w) -> Task<> {
        // The lambda copies the pointer, not the flag, so the flag is read afresh at each check.
        // It is already true here, yet the task still waits: the condition is not tested at the
        // call.
        co_await WaitUntil([f] { return *f; });
        *w = Time::frameCount();
    }(&flag, &woke);
    EXPECT_EQ(woke, 0);
    driver.Step(1);
    EXPECT_EQ(woke, 1);
    EXPECT_TRUE(task.IsDone());
}

TEST(Task, ResultsAndErrorsReachTheAwaiter) {
    HeadlessDriver driver;
    TaskSource<int> source;
    int got = 0;
    std::string error;
    auto outer = [](TaskSource<int>* src, int* g, std::string* err) -> Task<> {
        *g = co_await Add(*src, 2);
        try {
            co_await Throws();
        } catch (const std::exception& e) {
            *err = e.what();
        }
    }(&source, &got, &error);
    // Setting the result resumes the whole chain before returning: Add gives 40 + 2, and the outer
    // task stores 42 with no frame step. It then stops at the wait inside Throws, which is why a
    // step is needed before the error arrives.
    source.SetResult(40);
    EXPECT_EQ(got, 42);
    driver.Step(1);
    EXPECT_EQ(error, "bad reply");
    EXPECT_TRUE(outer.IsDone());
}

TEST(Task, AnUnobservedErrorIsLogged) {
    HeadlessDriver driver;
    // Nothing awaits this task, so no caller can catch its exception; the log is where it becomes
    // visible.
    auto task = Throws();
    driver.Step(1);
    EXPECT_TRUE(task.HasError());
    EXPECT_TRUE(driver.Logs().Contains(LogLevel::Error, "[Task] unhandled exception: bad reply"));
}

TEST(Task, AbandonedSourceEndsItsAwaiterWithoutLeaking) {
    HeadlessDriver driver;
    bool resumed = false;
    Task<> task;
    {
        TaskSource<int> source;
        // The source is passed by value because the local one ends with this block while the task
        // is still waiting.
        task = [](TaskSource<int> s, bool* r) -> Task<> {
            co_await s.GetTask();
            *r = true;
        }(source, &resumed);
    }
    // The coroutine still holds its copy of the source; stopping it frees everything.
    task.Stop();
    // Two more frames give a leftover wake-up the chance to run and set the flag.
    driver.Step(2);
    EXPECT_FALSE(resumed);
    EXPECT_FALSE(task.IsRunning());
}

TEST(Task, StopEndsARoutineAtItsWait) {
    HeadlessDriver driver(0.1);
    int ticks = 0;
    struct C : Component {};
    auto* c = Object::Create("C")->AddComponent<C>();
    auto routine = c->StartRoutine([](int* t) -> Task<> {
        for (;;) {
            ++*t;
            co_await WaitSeconds(0.2);
        }
    }(&ticks));
    // Ticks fall at t = 0, 0.2 and 0.4, so four steps of 0.1 s give three.
    driver.Step(4);
    EXPECT_EQ(ticks, 3);
    c->StopRoutine(routine);
    driver.Step(10);
    EXPECT_EQ(ticks, 3);
    // Stopping must also take the pending wait out of the scheduler, not merely keep the loop from
    // running on.
    EXPECT_EQ(Scheduler::Main().WaitingCount(), 0u);
}

TEST(Dispatcher, WorkPostedFromAnotherThreadRunsInTheNextFrame) {
    HeadlessDriver driver;
    std::atomic<bool> posted{false};
    std::thread::id ranOn;
    std::thread worker([&] {
        Dispatcher::Post([&] { ranOn = std::this_thread::get_id(); });
        posted = true;
    });
    // Joining first makes the pending count certain and shows that the work ran after its posting
    // thread had ended.
    worker.join();
    ASSERT_TRUE(posted);
    EXPECT_EQ(Dispatcher::PendingCount(), 1u);
    driver.Step(1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// Platform callbacks are taken at their due time between frames, the clock standing at it; what
// they hand on with Post waits for the next frame; a loop that does not wait gets them at the
// next frame's start.
TEST(Dispatcher, DeliveriesRunWhenDueBetweenFramesAndHandOverAtTheNextTick) {
    HeadlessDriver driver(0.010);
    std::vector<std::pair<std::string, double>> seen;
    // Records -1 when no delivery is in progress, so a note taken outside one cannot match an
    // expected due time.
    auto note = [&](std::string what) {
        seen.emplace_back(std::move(what), Dispatcher::DeliveryTime().value_or(-1.0));
    };
    // Registered first but due last, which shows that due time decides the order. It runs at
    // 0.017, in the wait before frame 2, and its post runs in that frame at 0.020.
    Dispatcher::DeliverAt(0.017, [&] {
        note("late");
        Dispatcher::Post([&] { seen.emplace_back("handed over", Time::time()); });
    });
    Dispatcher::DeliverAt(0.004, [&] {
        note("early");
        EXPECT_DOUBLE_EQ(driver.GetClock().Now(), 0.004);
        // Due at the time the clock already shows, so it is taken in the same wait, before frame 1
        // at 0.010.
        Dispatcher::DeliverAt(0.004, [&] { note("chained"); });
    });
    driver.Step(1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::pair<std::string, double>{"early", 0.004}));
    EXPECT_EQ(seen[1], (std::pair<std::string, double>{"chained", 0.004}));
    driver.Step(1);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2], (std::pair<std::string, double>{"late", 0.017}));
    EXPECT_EQ(seen[3].first, "handed over");
    EXPECT_DOUBLE_EQ(seen[3].second, 0.020);
    EXPECT_FALSE(Dispatcher::DeliveryTime());

    Dispatcher::DeliverAt(0.025, [&] { note("no wait"); });
    // Moving the clock by hand skips the wait in which a delivery due at 0.025 would have been
    // taken.
    driver.GetClock().Set(0.030);
    driver.App().RunFrame();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[4].first, "no wait");
}

// On the real clock the wait for the next tick ends its sleep for a callback from another thread.
TEST(Dispatcher, ARealClockWaitTakesACallbackFromAnotherThreadWhenItArrives) {
    RealClock clock;
    Application app(clock);
    // Written and read on this thread alone, since the callback runs inside the wait below; that
    // is why it needs no lock.
    std::optional<double> takenAt;
    std::thread::id ranOn;
    const double deadline = clock.Now() + 2.0; // the bound: a miss shows as a late time
    std::thread platform([&] {
        Dispatcher::Deliver([&] {
            takenAt = clock.Now();
            ranOn = std::this_thread::get_id();
        });
    });
    // A wait lasts at most 0.05 s before the loop looks again, and the deadline ends the loop if
    // the callback never comes.
    while (!takenAt && clock.Now() < deadline)
        Dispatcher::WaitUntil(clock, std::min(deadline, clock.Now() + 0.05));
    // The join comes before the assertions because a failing ASSERT returns at once, and
    // destroying a thread that is still joinable ends the program.
    platform.join();
    ASSERT_TRUE(takenAt);
    EXPECT_LT(*takenAt, deadline);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}
