/*
 * Drives simulated touches and scrolls through a headless frame loop and checks which objects
 * receive which pointer events. The fixture builds an event system and a canvas, and each test
 * adds boxes under the canvas and then taps or drags at their computed centres. Handlers append to
 * one shared log, which a test empties between steps, so the order of entries is as much under
 * test as their presence. Later tests cover button listeners and toggles through the same taps.
 */
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/Events/EventSystem.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Toggle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Runtime;

namespace {

// Records every pointer event it takes as "Event:object".
struct Recorder : Component,
                  IPointerDownHandler,
                  IPointerUpHandler,
                  IPointerClickHandler,
                  IBeginDragHandler,
                  IDragHandler,
                  IEndDragHandler,
                  IScrollHandler {
    // Borrowed from the fixture and shared by the recorders of a test, so entries from different
    // objects interleave in the order they arrive.
    std::vector<std::string>* log;
    explicit Recorder(std::vector<std::string>* l) : log(l) {}
    void Add(const char* what) { log->push_back(std::string(what) + ":" + GetObject().Name()); }
    void OnPointerDown(PointerEventData&) override { Add("Down"); }
    void OnPointerUp(PointerEventData&) override { Add("Up"); }
    void OnPointerClick(PointerEventData&) override { Add("Click"); }
    void OnBeginDrag(PointerEventData&) override { Add("BeginDrag"); }
    void OnDrag(PointerEventData& d) override {
        Add("Drag");
        lastDelta = d.delta;
    }
    void OnEndDrag(PointerEventData&) override { Add("EndDrag"); }
    void OnScroll(PointerEventData& d) override {
        Add("Scroll");
        lastScroll = d.scrollDelta;
    }
    // The last values are kept beside the log because its entries hold just the event and object
    // names.
    Vector2 lastDelta;
    Vector2 lastScroll;
};

struct EventsFixture : ::testing::Test {
    HeadlessDriver driver{1.0 / 60.0};
    Object* canvas = nullptr;
    std::vector<std::string> log;

    void SetUp() override {
        // The event system has to exist before a test sends touches, since it is what turns them
        // into handler calls.
        Object::Create("EventSystem")->AddComponent<EventSystem>();
        canvas = Object::Create("Canvas");
        canvas->AddComponent<Canvas>();
        driver.Step(1);
    }

    // A raycast target of `size` centred `offset` from its parent's centre.
    Object* Box(const char* name, Object* parent, Vector2 offset, Vector2 size = {200.f, 100.f}) {
        // The image is what makes the box hittable. A box without a handler still stops the ray,
        // and the event then climbs to its parents.
        auto* o = Object::Create(name, parent);
        auto* rt = RectTransform::Ensure(*o);
        rt->anchoredPosition = offset;
        rt->sizeDelta = size;
        o->AddComponent<Image>();
        return o;
    }
    Recorder* Recorded(Object* o) { return o->AddComponent<Recorder>(&log); }
    // Corners 0 and 2 are diagonal opposites, so their average is the centre in the same
    // coordinates the driver's touches use.
    static Vector2 Centre(Object* o) {
        auto c = o->GetComponent<RectTransform>()->GetWorldCorners();
        return (c[0] + c[2]) * 0.5f;
    }
    // Returns the entries and leaves the log empty, so each check sees just what happened since
    // the one before.
    std::vector<std::string> TakeLog() { return std::exchange(log, {}); }
};

using Calls = std::vector<std::string>;

} // namespace

TEST_F(EventsFixture, ATapAtAButtonsCentreClicksIt) {
    auto* panel = Box("Panel", canvas, {-200.f, 300.f}, {600.f, 600.f});
    auto* ok = Box("Ok", panel, {100.f, -50.f});
    auto* button = ok->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    driver.Tap(Centre(ok));
    EXPECT_EQ(clicks, 1);
    // The canvas centre is (540, 960). Adding the panel's offset (-200, 300) and the button's
    // (100, -50) gives (440, 1210).
    EXPECT_EQ(Centre(ok), Vector2(540.f - 200.f + 100.f, 960.f + 300.f - 50.f));
    // The button is 100 high, so 60 above its centre is 10 past its top edge but still well inside
    // the panel.
    driver.Tap(Centre(ok) + Vector2(0.f, 60.f)); // just above it: the panel, no handler
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventsFixture, PressReleaseAndClickArriveInOrder) {
    auto* a = Box("A", canvas, {0.f, 0.f});
    Recorded(a);
    driver.TouchDown(Centre(a));
    EXPECT_EQ(TakeLog(), (Calls{"Down:A"}));
    // Five pixels stay inside the box and under the drag threshold, so the release still counts as
    // a click on the same object.
    driver.TouchUp(Centre(a) + Vector2(5.f, 0.f));
    EXPECT_EQ(TakeLog(), (Calls{"Up:A", "Click:A"}));
}

TEST_F(EventsFixture, ReleaseAwayFromThePressedObjectIsNoClick) {
    auto* a = Box("A", canvas, {0.f, 0.f});
    auto* b = Box("B", canvas, {0.f, 400.f});
    a->AddComponent<Button>()->onClick.AddListener([&] { log.push_back("clicked A"); });
    b->AddComponent<Button>()->onClick.AddListener([&] { log.push_back("clicked B"); });
    // Both buttons have listeners, so the empty log shows that neither the pressed object nor the
    // one under the release is clicked.
    driver.TouchDown(Centre(a));
    driver.TouchUp(Centre(b));
    EXPECT_TRUE(log.empty());
}

TEST_F(EventsFixture, TheTopmostTargetInDrawOrderTakesTheRay) {
    // Later siblings draw over earlier ones, children over their parents, and a higher sorting
    // order over everything; a graphic that is no raycast target lets rays through.
    auto* under = Box("Under", canvas, {0.f, 0.f});
    auto* over = Box("Over", canvas, {0.f, 0.f});
    auto* child = Box("Child", over, {-50.f, 0.f}, {50.f, 50.f});
    auto* glass = Box("Glass", over, {50.f, 0.f}, {50.f, 50.f});
    glass->GetComponent<Image>()->raycastTarget = false;
    for (auto* o : {under, over, child, glass})
        Recorded(o);

    // At 40 above the centre the point is inside Over, whose half height is 50, but outside Child
    // and Glass, whose half height is 25.
    driver.Tap(Centre(over) + Vector2(0.f, 40.f));
    driver.Tap(Centre(child));
    // Glass has a recorder of its own, yet Over gets the events: being skipped by the ray matters
    // more than having a handler.
    driver.Tap(Centre(glass));
    EXPECT_EQ(TakeLog(), (Calls{"Down:Over", "Up:Over", "Click:Over", "Down:Child", "Up:Child", "Click:Child",
                                "Down:Over", "Up:Over", "Click:Over"}));

    auto* popup = Object::Create("Popup"); // created after, but sorted below the first canvas
    popup->AddComponent<Canvas>()->sortingOrder = -1;
    Recorded(Box("Behind", popup, {0.f, 0.f}, {1000.f, 1000.f}));
    driver.Tap(Centre(child));
    EXPECT_EQ(TakeLog(), (Calls{"Down:Child", "Up:Child", "Click:Child"}));
    // The order is changed on a live canvas, and the very next tap has to respect it.
    popup->GetComponent<Canvas>()->sortingOrder = 5;
    driver.Tap(Centre(child));
    EXPECT_EQ(TakeLog(), (Calls{"Down:Behind", "Up:Behind", "Click:Behind"}));
}

TEST_F(EventsFixture, EventsGoUpToTheNearestObjectThatTakesThem) {
    auto* outer = Box("Outer", canvas, {0.f, 0.f}, {600.f, 600.f});
    auto* inner = Box("Inner", outer, {0.f, 0.f}, {300.f, 300.f});
    auto* icon = Box("Icon", inner, {0.f, 0.f}, {50.f, 50.f});
    int outerClicks = 0, innerClicks = 0;
    outer->AddComponent<Button>()->onClick.AddListener([&] { ++outerClicks; });
    inner->AddComponent<Button>()->onClick.AddListener([&] { ++innerClicks; });
    // Icon is hit but has no handler, so the click climbs to Inner and stops there. Outer must not
    // get it as well.
    driver.Tap(Centre(icon));
    EXPECT_EQ(innerClicks, 1);
    EXPECT_EQ(outerClicks, 0);
    inner->GetComponent<Button>()->SetEnabled(false); // a disabled handler passes it on
    driver.Tap(Centre(icon));
    EXPECT_EQ(innerClicks, 1);
    EXPECT_EQ(outerClicks, 1);
}

TEST_F(EventsFixture, InvisibleInactiveAndNonInteractableTargets) {
    auto* clear = Box("Clear", canvas, {0.f, 0.f});
    clear->GetComponent<Image>()->color = Color::Clear();
    auto* button = clear->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    driver.Tap(Centre(clear));
    EXPECT_EQ(clicks, 1) << "a transparent graphic still takes taps";

    button->interactable = false;
    driver.Tap(Centre(clear));
    EXPECT_EQ(clicks, 1);
    button->interactable = true;

    clear->SetActive(false);
    // The point is written out as the canvas centre, where the now inactive box was.
    driver.Tap({540.f, 960.f});
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventsFixture, AMoveBeyondTheThresholdDragsAndStaysWithItsObject) {
    auto* a = Box("A", canvas, {0.f, 0.f});
    auto* b = Box("B", canvas, {0.f, 300.f});
    Recorded(a);
    Recorded(b);
    const Vector2 start = Centre(a);
    driver.TouchDown(start);
    driver.TouchMove(start + Vector2(6.f, 0.f)); // below 10 px: still a tap
    EXPECT_EQ(TakeLog(), (Calls{"Down:A"}));
    // The distance counts from the press, not from the last move: 12 px in total passes the
    // threshold although this move adds just 6. The begin and the first drag arrive together.
    driver.TouchMove(start + Vector2(12.f, 0.f));
    EXPECT_EQ(TakeLog(), (Calls{"BeginDrag:A", "Drag:A"}));
    driver.TouchMove(Centre(b)); // over another object: the drag stays with A
    EXPECT_EQ(TakeLog(), (Calls{"Drag:A"}));
    // The delta is measured from the previous pointer position, start plus 12 px, and not from
    // where the press began. Here it comes to (-12, 300).
    EXPECT_EQ(a->GetComponent<Recorder>()->lastDelta, Centre(b) - start - Vector2(12.f, 0.f));
    driver.Step(3); // a still finger sends no drag
    EXPECT_TRUE(log.empty());
    driver.TouchUp(Centre(b));
    // The pressed object gets its release before the drag ends. Handlers that clear state in one
    // of the two depend on this order.
    EXPECT_EQ(TakeLog(), (Calls{"Up:A", "EndDrag:A"})) << "no click after a drag";
}

TEST_F(EventsFixture, ADragFromAButtonGoesToTheDraggableParentAndCancelsTheClick) {
    auto* list = Box("List", canvas, {0.f, 0.f}, {600.f, 800.f});
    auto* row = Box("Row", list, {0.f, 0.f});
    // Only the list handles drags and only the row has a button, so press and drag go to different
    // objects in the same gesture.
    Recorded(list);
    auto* button = row->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    driver.TouchDown(Centre(row));
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(TakeLog(), Calls{}) << "the press belongs to the button";
    driver.TouchMove(Centre(row) + Vector2(0.f, 40.f));
    // The press is dropped as soon as the drag begins, not at release, so the button stops looking
    // pressed while the list scrolls.
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(TakeLog(), (Calls{"BeginDrag:List", "Drag:List"}));
    // Releasing back at the row's centre is itself a 40 px move, so one more drag comes before the
    // end. The list gets no Up because it was never given the press, and the button gets no click
    // although the finger is over it again.
    driver.TouchUp(Centre(row));
    EXPECT_EQ(TakeLog(), (Calls{"Drag:List", "EndDrag:List"}));
    EXPECT_EQ(clicks, 0);
}

TEST_F(EventsFixture, DragThresholdScalesWithTheScreen) {
    auto* es = EventSystem::Current();
    ASSERT_NE(es, nullptr);
    EXPECT_FLOAT_EQ(es->DragThresholdPixels(), 10.f);
    // Half the width and height halves the threshold, from 10 px to 5.
    Input::SetScreenSize(540, 960);
    EXPECT_FLOAT_EQ(es->DragThresholdPixels(), 5.f);
    // The size is set on Input and not on the fixture, so it is put back to the one the other
    // tests' coordinates assume.
    Input::SetScreenSize(1080, 1920);
}

TEST_F(EventsFixture, DownAndUpInOneFrameIsAClick) {
    auto* a = Box("A", canvas, {0.f, 0.f});
    Recorded(a);
    // Both events are queued before a single frame runs. Looking just at the pointer's state at
    // the end of the frame would miss the press.
    Input::QueuePointerDown(0, Centre(a));
    Input::QueuePointerUp(0, Centre(a));
    driver.Step(1);
    EXPECT_EQ(TakeLog(), (Calls{"Down:A", "Up:A", "Click:A"}));
}

TEST_F(EventsFixture, ScrollReachesTheHandlerUnderThePointer) {
    auto* a = Box("A", canvas, {0.f, 0.f});
    auto* inner = Box("Inner", a, {0.f, 0.f}, {20.f, 20.f});
    Recorded(a);
    // A queued scroll carries no position, so this tap first puts the pointer over Inner. Its own
    // events are then thrown away, and the scroll climbs from Inner to A.
    driver.Tap(Centre(inner));
    TakeLog();
    Input::QueueScroll({0.f, -2.f});
    driver.Step(1);
    EXPECT_EQ(TakeLog(), (Calls{"Scroll:A"}));
    EXPECT_EQ(a->GetComponent<Recorder>()->lastScroll, Vector2(0.f, -2.f));
}

TEST_F(EventsFixture, AnObjectDestroyedWhilePressedGetsNothingMore) {
    auto* a = Box("A", canvas, {0.f, 0.f});
    Recorded(a);
    auto* button = a->AddComponent<Button>();
    button->onClick.AddListener([&] { log.push_back("clicked"); });
    // Saved now because the box cannot be asked for its centre once it is destroyed.
    const Vector2 at = Centre(a);
    driver.TouchDown(at);
    Object::Destroy(a);
    driver.Step(1);
    driver.TouchMove(at + Vector2(50.f, 0.f));
    driver.TouchUp(at);
    EXPECT_EQ(TakeLog(), (Calls{"Down:A"}));
}

TEST_F(EventsFixture, DisablingTheEventSystemEndsAPressWithoutAClick) {
    auto* a = Box("A", canvas, {0.f, 0.f});
    Recorded(a);
    driver.TouchDown(Centre(a));
    // Handlers still get an Up, so nothing stays stuck in a pressed state, but no Click. The later
    // touch release adds nothing.
    EventSystem::Current()->SetEnabled(false);
    driver.TouchUp(Centre(a));
    EXPECT_EQ(TakeLog(), (Calls{"Down:A", "Up:A"}));
}

// --- buttons and toggles ------------------------------------------------------------------

TEST_F(EventsFixture, RemovingListenersKeepsTheTemplateBindings) {
    auto* o = Box("Ok", canvas, {0.f, 0.f});
    auto* button = o->AddComponent<Button>();
    // The binding is stored with its text, which can be read back by index. It runs before the
    // listeners added from code.
    button->onClick.AddTemplateBinding("Object.SetActive(Dialog, false)", [&] { log.push_back("binding"); });
    button->onClick.AddListener([&] { log.push_back("first"); });
    // The returned handle is what removes this one listener and leaves its neighbours alone.
    auto second = button->onClick.AddListener([&] { log.push_back("second"); });

    driver.Tap(Centre(o));
    EXPECT_EQ(TakeLog(), (Calls{"binding", "first", "second"}));

    button->onClick.RemoveListener(second);
    driver.Tap(Centre(o));
    EXPECT_EQ(TakeLog(), (Calls{"binding", "first"}));

    // Drops the listeners added from code but not the template binding, so code can replace a
    // button's behaviour without undoing what its template set up.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([&] { log.push_back("replacement"); });
    driver.Tap(Centre(o));
    EXPECT_EQ(TakeLog(), (Calls{"binding", "replacement"}));
    EXPECT_EQ(button->onClick.TemplateBindingCount(), 1u);
    EXPECT_EQ(button->onClick.TemplateBindingName(0), "Object.SetActive(Dialog, false)");
}

TEST_F(EventsFixture, AListenerMayRemoveTheOthersWhileTheClickRuns) {
    auto* o = Box("Ok", canvas, {0.f, 0.f});
    auto* button = o->AddComponent<Button>();
    // The listener removes itself as well while it is running. The second is skipped in the same
    // click, and the second tap finds nothing to call, which leaves one entry from two taps.
    button->onClick.AddListener([&] {
        log.push_back("first");
        button->onClick.RemoveAllListeners();
    });
    button->onClick.AddListener([&] { log.push_back("second"); });
    driver.Tap(Centre(o));
    driver.Tap(Centre(o));
    EXPECT_EQ(TakeLog(), (Calls{"first"}));
}

TEST_F(EventsFixture, AToggleFlipsOnTapAndShowsItsCheck) {
    auto* o = Box("Toggle", canvas, {0.f, 0.f});
    auto* check = Box("Check", o, {0.f, 0.f}, {40.f, 40.f});
    auto* toggle = o->AddComponent<Toggle>();
    // The toggle starts off, so handing it the check graphic hides that graphic at once, without
    // waiting for a change.
    toggle->SetCheckGraphic(check->GetComponent<Image>());
    std::vector<bool> changes;
    toggle->onValueChanged.AddListener([&](bool on) { changes.push_back(on); });
    EXPECT_FALSE(check->GetComponent<Image>()->Enabled());

    driver.Tap(Centre(o));
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_TRUE(check->GetComponent<Image>()->Enabled());
    toggle->SetIsOn(true); // no change, no event
    // Turns the toggle off silently, so the next tap turns it on again. The recorded changes are
    // therefore true, true, with no false between them.
    toggle->SetIsOnWithoutNotify(false);
    driver.Tap(Centre(o));
    EXPECT_EQ(changes, (std::vector<bool>{true, true}));
}
