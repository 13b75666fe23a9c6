/*
 * Steps a headless application by fixed frame times and checks when components are called, stopped
 * and destroyed. Destruction is deferred to the end of a frame, so tests destroy, step once and
 * then look through weak references. The same pattern is applied to what a component owns: its
 * routines, tasks, event subscriptions and its place as the single instance. The last test covers
 * events alone, with handlers that unsubscribe during a raise.
 */
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/SingleInstance.h"
#include "Runtime/Time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Runtime;

namespace {

// One-off callbacks go into the list, while the per-frame ones are just counted, so the last list
// entry stays the latest change of state.
struct Recorder : Component {
    std::vector<std::string>* calls;
    explicit Recorder(std::vector<std::string>* c) : calls(c) {}
    int updates = 0;
    int fixedSteps = 0;
    void Awake() override { calls->push_back("Awake"); }
    void OnEnable() override { calls->push_back("OnEnable"); }
    void Start() override { calls->push_back("Start"); }
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixedSteps; }
    void OnDisable() override { calls->push_back("OnDisable"); }
    void OnDestroy() override { calls->push_back("OnDestroy"); }
    void OnApplicationPause(bool paused) override { calls->push_back(paused ? "Pause" : "Resume"); }
};

// Counts resumptions, so a coroutine that was stopped can be told from one that ran on after its
// wait.
struct Waiter : Component {
    int resumed = 0;
    Task<> WaitThenCount(double seconds) {
        co_await WaitSeconds(seconds);
        ++resumed;
    }
    // The source is taken by value, so the coroutine's frame holds its own copy during the wait.
    Task<> WaitForSource(TaskSource<int> source) {
        int v = co_await source.GetTask();
        resumed += v;
    }
};

} // namespace

TEST(Lifecycle, CallbacksRunInOrderAndStopAtDestroy) {
    HeadlessDriver driver(0.05);
    std::vector<std::string> calls;
    auto* obj = Object::Create("A");
    auto* rec = obj->AddComponent<Recorder>(&calls);
    // Both calls happen inside AddComponent. Start waits for the first frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"Awake", "OnEnable"}));

    driver.Step(1); // first frame: no time has passed, so no fixed step
    EXPECT_EQ(calls.back(), "Start");
    EXPECT_EQ(rec->updates, 1);
    EXPECT_EQ(rec->fixedSteps, 0);
    driver.Step(1); // 0.05 s: two fixed steps of 0.02, 0.01 carried over
    EXPECT_EQ(rec->fixedSteps, 2);
    driver.Step(1); // 0.06 s accumulated: three
    EXPECT_EQ(rec->fixedSteps, 5);

    obj->SetActive(false);
    EXPECT_EQ(calls.back(), "OnDisable");
    // An inactive object gets no Update, so the count stays at the 3 reached before.
    driver.Step(1);
    EXPECT_EQ(rec->updates, 3);
    obj->SetActive(true);
    EXPECT_EQ(calls.back(), "OnEnable");

    driver.Pause(true);
    EXPECT_EQ(calls.back(), "Pause");

    WeakRef<Recorder> weak = rec->WeakAs<Recorder>();
    WeakRef<Object> weakObj = obj->Weak();
    Object::Destroy(obj);
    EXPECT_TRUE(weak); // takes effect at the end of the frame
    const int updatesBefore = weak->updates;
    // Pending destruction is carried out even while the application is paused. The component is
    // disabled first and then destroyed, so OnDestroy can count on OnDisable having run.
    driver.Step(1);
    EXPECT_FALSE(weak);
    EXPECT_FALSE(weakObj);
    EXPECT_EQ(calls[calls.size() - 2], "OnDisable");
    EXPECT_EQ(calls.back(), "OnDestroy");
    EXPECT_EQ(updatesBefore, 3);
    EXPECT_EQ(driver.App().Find("A"), nullptr);
}

TEST(Lifecycle, DestroyingAParentTakesChildrenAndInactiveParentsHideChildren) {
    HeadlessDriver driver;
    std::vector<std::string> calls;
    auto* parent = Object::Create("Root");
    auto* child = Object::Create("Child", parent);
    auto* rec = child->AddComponent<Recorder>(&calls);
    EXPECT_EQ(driver.App().Find("Root/Child"), child);

    // The child's own flag stays set, so it is hidden by its parent's state and not by a change to
    // itself.
    parent->SetActive(false);
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_FALSE(rec->IsActiveAndEnabled());
    driver.Step(1);
    EXPECT_EQ(rec->updates, 0);

    auto weak = rec->Weak();
    Object::Destroy(parent);
    driver.Step(1);
    EXPECT_FALSE(weak);
    EXPECT_EQ(calls.back(), "OnDestroy");
}

TEST(Lifecycle, ComponentsUpdateInCreationOrder) {
    HeadlessDriver driver;
    std::vector<int> order;
    struct Tagged : Component {
        std::vector<int>* order;
        int tag;
        Tagged(std::vector<int>* o, int t) : order(o), tag(t) {}
        void Update() override { order->push_back(tag); }
    };
    // B is created before A and gets its second component after A's. The result 1, 2, 3 rules out
    // sorting by name and also grouping by object.
    auto* b = Object::Create("B");
    auto* a = Object::Create("A");
    b->AddComponent<Tagged>(&order, 1);
    a->AddComponent<Tagged>(&order, 2);
    b->AddComponent<Tagged>(&order, 3);
    driver.Step(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(Lifecycle, DestroyedOwnerResumesNoRoutineOrTask) {
    HeadlessDriver driver(0.1);
    auto* obj = Object::Create("W");
    auto* w = obj->AddComponent<Waiter>();
    // One coroutine is started as a routine and another is called directly and held as a task.
    // Both belong to the component, and neither may resume after it is gone.
    w->StartRoutine(w->WaitThenCount(1.0));
    TaskSource<int> source;
    Task<> waiting = w->WaitForSource(source);
    auto weak = w->WeakAs<Waiter>();

    // Three frames are at most 0.3 s, so the one-second wait is still pending when the owner is
    // destroyed.
    driver.Step(3);
    Object::Destroy(obj);
    driver.Step(1);
    EXPECT_FALSE(weak);
    source.SetResult(5); // must not touch the dead component
    // Twenty frames of 0.1 s run well past the one-second wait, so a timer left behind would have
    // fired by now.
    driver.Step(20);
    // The abandoned task does not count as finished, so code polling it would wait for good. The
    // scheduler keeps no entry for the dead owner either.
    EXPECT_FALSE(waiting.IsDone());
    EXPECT_EQ(Scheduler::Main().WaitingCount(), 0u);
}

TEST(Lifecycle, DeactivatingStopsRoutinesButNotOwnedTasks) {
    HeadlessDriver driver(0.1);
    auto* obj = Object::Create("W");
    auto* w = obj->AddComponent<Waiter>();
    // The same wait is begun twice, once as a routine and once as a plain task. Ten frames outlast
    // the 0.5 s, so a count of 1 means just the task survived the deactivation.
    w->StartRoutine(w->WaitThenCount(0.5));
    Task<> task = w->WaitThenCount(0.5);
    obj->SetActive(false);
    driver.Step(10);
    EXPECT_EQ(w->resumed, 1);
    EXPECT_TRUE(task.IsDone());
}

namespace {
struct Manager : Component, SingleInstance<Manager> {
    bool registered = false;
    // Registering reports whether this component became the instance. A refused one stays alive
    // and has to check the result itself.
    void Awake() override { registered = RegisterInstance(this); }
};
} // namespace

TEST(Lifecycle, SingleInstanceRefusesASecondAndReadsNoneWhenGone) {
    HeadlessDriver driver;
    auto* first = Object::Create("M1")->AddComponent<Manager>();
    auto* second = Object::Create("M2")->AddComponent<Manager>();
    EXPECT_TRUE(first->registered);
    EXPECT_FALSE(second->registered);
    EXPECT_EQ(Manager::Instance(), first);
    Object::Destroy(&first->GetObject());
    driver.Step(1);
    // The second manager still exists at this point, but having been refused earlier it does not
    // move up into the free place.
    EXPECT_EQ(Manager::Instance(), nullptr);
}

TEST(Lifecycle, ListenEndsWithTheComponent) {
    HeadlessDriver driver;
    Event<int> event;
    int seen = 0;
    struct L : Component {};
    auto* l = Object::Create("L")->AddComponent<L>();
    // No subscription is kept here because the component holds it. Destroying just the component,
    // not its object, is enough to end it, so the total stays at 2 and not 5.
    l->Listen(event, [&](int v) { seen += v; });
    event.Raise(2);
    Component::Destroy(l);
    driver.Step(1);
    event.Raise(3);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(event.SubscriberCount(), 0u);
}

TEST(Event, HandlersMayUnsubscribeWhileRaising) {
    Event<> event;
    int a = 0, b = 0;
    // Declared ahead of the first handler so that its lambda can capture it by reference. It is
    // filled in afterwards, before the first raise.
    Subscription second;
    Subscription first = event.Subscribe([&] {
        ++a;
        second.Reset(); // removed before its turn: not called
    });
    second = event.Subscribe([&] { ++b; });
    event.Raise();
    event.Raise();
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
    {
        // The subscription is declared outside this block and so outlives the event it refers to.
        Event<> shortLived;
        first = shortLived.Subscribe([] {});
    }
    first.Reset(); // the event is gone first: no crash
}
