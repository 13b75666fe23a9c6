/*
 * Checks the two ways of handing work to the main thread, Loom and MainThread, and Loom's pool for
 * background actions. Queued work runs inside driver.Step, so a test queues actions, steps frames
 * and then reads what they left in the log. Within a frame MainThread's queue runs before Loom's.
 * The fixture sets up MainThread and runs one frame first; the plain tests build their own driver
 * because they need a state without that setup or control Loom's lifetime themselves.
 */
#include "Core/Loom.h"
#include "Core/MainThread.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Zove::Core;
using Runtime::HeadlessDriver;

namespace {

struct Dispatch : ::testing::Test {
    HeadlessDriver driver{0.1};
    std::vector<std::string> log;
    void SetUp() override {
        MainThread::Initialize();
        driver.Step(1);
    }
    // The action holds its own copy of the text but only a pointer to the fixture, so it must not
    // run after the fixture is gone.
    std::function<void()> Note(std::string what) {
        return [this, what] { log.push_back(what); };
    }
};

} // namespace

TEST_F(Dispatch, LoomRunsImmediateBeforeDelayedAndQueuedDuringAPassWaits) {
    // A negative delay still makes this a delayed action, one that is already due. It therefore
    // runs in the first pass, but after the immediate ones, although it was queued before them.
    Loom::QueueOnMainThread(Note("late"), -1.0f);
    Loom::QueueOnMainThread(Note("a"));
    Loom::QueueOnMainThread([this] {
        log.push_back("b");
        // Loom works on the batch it had when the pass began, so an action queued from inside
        // another one waits for the next frame.
        Loom::QueueOnMainThread(Note("from inside"));
    });
    driver.Step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "late"}));
    driver.Step(1);
    EXPECT_EQ(log.back(), "from inside");
}

TEST_F(Dispatch, DelayedActionRunsOnceTheClockHasAdvancedEnough) {
    Loom::QueueOnMainThread(Note("due"), 2.5f);
    // At 0.1 s a frame, 24 frames bring the clock to 2.4 s, short of the 2.5 s delay; the 25th
    // makes the action due.
    driver.Step(24);
    EXPECT_TRUE(log.empty());
    driver.Step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"due"}));
}

TEST_F(Dispatch, AThrowingActionDoesNotCostTheRestOfItsBatch) {
    // Each queue gets a throwing action ahead of a good one. The exception must end in the error
    // log and not leave the pass, or the survivors would be lost.
    Loom::QueueOnMainThread([] { throw std::runtime_error("boom"); });
    Loom::QueueOnMainThread(Note("loom survivor"));
    MainThread::Enqueue([] { throw std::runtime_error("boom"); });
    MainThread::Enqueue(Note("main survivor"));
    driver.Step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"main survivor", "loom survivor"}));
    EXPECT_TRUE(driver.Logs().Contains(Runtime::LogLevel::Error, "boom"));
}

TEST_F(Dispatch, MainThreadRunsReentrantWorkInTheSamePassBeforeLoom) {
    Loom::QueueOnMainThread(Note("loom"));
    // Unlike Loom, MainThread keeps going until its queue is empty, so work added during the pass
    // runs in the same frame.
    MainThread::Enqueue([this] {
        log.push_back("outer");
        MainThread::Enqueue(Note("inner"));
    });
    driver.Step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner", "loom"}));
}

TEST_F(Dispatch, WorkFromOtherThreadsRunsOnTheMainThread) {
    // Only a use on the main thread creates Loom. Without this line the worker's action would be
    // dropped and loomThread would keep its default id.
    Loom::Current(); // created by a main-thread use first
    std::thread::id loomThread, mainQueueThread;
    std::thread worker([&] {
        Loom::QueueOnMainThread([&] { loomThread = std::this_thread::get_id(); });
        MainThread::Enqueue([&] { mainQueueThread = std::this_thread::get_id(); });
    });
    // Joining before the step makes sure both actions are queued when the frame runs.
    worker.join();
    driver.Step(1);
    EXPECT_EQ(loomThread, std::this_thread::get_id());
    EXPECT_EQ(mainQueueThread, std::this_thread::get_id());
}

TEST_F(Dispatch, ADisabledLoomDropsActionsAndIsNotCreatedAgain) {
    Loom* loom = Loom::Current();
    ASSERT_NE(loom, nullptr);
    loom->SetEnabled(false);
    Loom::QueueOnMainThread(Note("dropped"));
    // Current() gives null for a disabled Loom instead of making a new one, so callers have to
    // expect null even on the main thread.
    EXPECT_EQ(Loom::Current(), nullptr);
    driver.Step(2);
    EXPECT_TRUE(log.empty());
}

TEST(LoomBeforeFirstUse, AnotherThreadNeitherCreatesNorUsesIt) {
    HeadlessDriver driver;
    Loom* seenByWorker = nullptr;
    bool ran = false;
    std::thread worker([&] {
        seenByWorker = Loom::Current();
        Loom::QueueOnMainThread([&] { ran = true; });
    });
    worker.join();
    EXPECT_EQ(seenByWorker, nullptr);
    EXPECT_EQ(driver.App().Find("Loom"), nullptr);
    // The first main-thread use still creates it.
    EXPECT_NE(Loom::Current(), nullptr);
    // The worker's action was dropped when it was queued, not kept for later: creating Loom
    // afterwards does not bring it back.
    driver.Step(2);
    EXPECT_FALSE(ran);
}

TEST(LoomTeardown, AProducerOnAnotherThreadNeverReachesADestroyedDispatcher) {
    HeadlessDriver driver;
    ASSERT_NE(Loom::Current(), nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::thread producer([&] {
        while (!stop) {
            Loom::QueueOnMainThread([] {});
            ++posted;
        }
    });
    // Waits until the producer is really posting, so that the destruction below overlaps with its
    // calls.
    while (posted < 100)
        std::this_thread::yield();
    Runtime::Object::Destroy(driver.App().Find("Loom"));
    driver.Step(1); // destroyed at the end of this frame, while the producer keeps posting
    const int afterDestroy = posted;
    // Another hundred posts must get through after the destruction, which shows that queueing to a
    // Loom that is gone returns normally.
    while (posted < afterDestroy + 100)
        std::this_thread::yield();
    stop = true;
    producer.join();
    EXPECT_EQ(Loom::Current(), nullptr);
}

TEST(MainThreadWithoutInstance, RunsAtOnceAndIgnoresMissingActions) {
    HeadlessDriver driver;
    bool ran = false;
    // With no instance an action runs inside Enqueue itself, with no frame needed, and a null
    // action is skipped.
    MainThread::Enqueue(nullptr);
    MainThread::Enqueue([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(LoomPool, ANinthActionWaitsForAFreeThread) {
    HeadlessDriver driver;
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<int> started{0};
    for (int i = 0; i < Loom::maxThreads; ++i) {
        Loom::RunAsync([&] {
            // Counted before blocking, so started reaches maxThreads once every pool thread is
            // occupied.
            ++started;
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return release; });
        });
    }
    std::atomic<bool> ninthQueued{false};
    // RunAsync blocks its caller while the pool is full. Called on the test's own thread it would
    // never return, since that thread is the one that sets release.
    std::thread caller([&] {
        Loom::RunAsync([] {});
        ninthQueued = true;
    });
    auto waitFor = [](const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + HeadlessDriver::DEFAULT_WAIT;
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        // Evaluated once more after the loop, so a condition that comes true right at the deadline
        // still counts.
        return condition();
    };
    ASSERT_TRUE(waitFor([&] { return started == Loom::maxThreads; }));
    EXPECT_FALSE(ninthQueued);
    {
        // Set under the mutex so that no action can check release, find it false and then miss the
        // notification before it starts waiting.
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    caller.join();
    EXPECT_TRUE(ninthQueued);
    // The actions use this test's mutex and condition: all of them are done before those go.
    EXPECT_TRUE(waitFor([] { return Loom::RunningThreads() == 0; }));
}
