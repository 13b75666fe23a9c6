/*
 * Checks how templates are parsed from JSON, turned into object trees and cloned, using a
 * component that notes what it holds at the moment it wakes. One registry with the built-in
 * components and this probe is passed to parsing, instantiation and cloning, since type and method
 * names are looked up in it. References and click bindings start as names in the JSON, become
 * links to objects of one instance, and are remapped when that instance is cloned.
 */
#include "Runtime/Templates/Template.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/BuiltinComponents.h"
#include "Runtime/Templates/ComponentFields.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/Templates/TemplateBinding.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"

#include <gtest/gtest.h>

using namespace Runtime;

namespace {

// Records what it had at Awake: settings and references must already be there.
struct Probe : Component {
    std::string label;
    WeakRef<Text> caption;
    // Not set by the dialog JSON; the clone test points it at an object outside the cloned tree.
    WeakRef<Object> outside;
    std::vector<TemplateBinding> onClick;

    std::string seenLabel;
    bool seenCaption = false;
    int awakes = 0;
    void Awake() override {
        ++awakes;
        seenLabel = label;
        seenCaption = caption.IsAlive();
    }
};

// Built on the first call and then shared. The apply handler inside calls TestRegistry() again,
// which works because it runs later, when a component is set up; a call while the static is still
// being built would re-enter its own initialisation.
ComponentRegistry& TestRegistry() {
    static ComponentRegistry registry = [] {
        ComponentRegistry r;
        BuiltinComponents::RegisterAll(r);
        ComponentFields<Probe>()
            .Field("label", &Probe::label)
            .Field("caption", &Probe::caption)
            .Field("outside", &Probe::outside)
            .RegisterIn(r, "Probe");
        // Bindings read with the object they sit on; copies remap their targets.
        auto* type = r.Find("Probe");
        // Both handlers are copied out before the name is registered a second time, so the
        // wrappers below call the field handlers and not themselves.
        auto apply = type->apply;
        auto copy = type->copy;
        r.Register<Probe>(
            "Probe",
            [apply](Component& c, const nlohmann::json& s, const ObjectMap& m) {
                // Plain fields come first, then the bindings, which need the owning object and the
                // map to find their targets. Without onClick the list stays as it is.
                apply(c, s, m);
                if (s.contains("onClick"))
                    static_cast<Probe&>(c).onClick =
                        TemplateBinding::ReadList(s["onClick"], c.GetObject(), m, TestRegistry());
            },
            [copy](const Component& from, Component& to, const ObjectMap& m) {
                copy(from, to, m);
                // This appends, so the new component must come with an empty list. Without
                // Remapped the copy's bindings would act on the original's objects.
                for (const auto& b : static_cast<const Probe&>(from).onClick)
                    static_cast<Probe&>(to).onClick.push_back(b.Remapped(m));
            });
        r.RegisterMethod("Probe.Relabel", [](Object& target, const nlohmann::json& arg) {
            // A target without a Probe is left alone; an argument that is not a string makes get
            // throw.
            if (auto* p = target.GetComponent<Probe>())
                p->label = arg.get<std::string>();
        });
        return r;
    }();
    return registry;
}

// The first binding names its target; the second has none and so acts on the object that holds it.
// Body is inactive and its image is disabled, two flags that are checked apart.
const char* kDialog = R"({
  "name": "Dialog", "rect": {"sizeDelta": [600, 400]},
  "components": [{"type": "Image", "color": [0, 0, 0, 0.5]},
                 {"type": "Probe", "label": "ok", "caption": {"ref": "Title"},
                  "onClick": [{"target": "Title", "call": "SetActive", "arg": false},
                              {"call": "Probe.Relabel", "arg": "tapped"}]}],
  "children": [
    {"name": "Title", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 80]},
     "components": [{"type": "Text", "text": "提示 Notice", "fontSize": 40, "alignment": "MiddleCenter"}]},
    {"name": "Body", "active": false, "components": [{"type": "Image", "enabled": false}]}
  ]
})";

} // namespace

TEST(Template, RefusesWhatTheRegistryDoesNotKnowAndNamesIt) {
    HeadlessDriver driver;
    struct Case {
        const char* what;
        const char* json;
        const char* logged;
    };
    const Case cases[] = {
        {"unknown type",
         R"({"name": "Root", "children": [{"name": "Panel", "components": [{"type": "Blinker"}]}]})",
         "[Template] bad: unknown component type 'Blinker' (at Root/Panel)"},
        {"unknown method",
         R"({"name": "Root", "components": [{"type": "Probe", "onClick": [{"call": "System.Exec"}]}]})",
         "unknown method 'System.Exec' (at Root)"},
        {"reference to nothing",
         R"({"name": "Root", "components": [{"type": "Probe", "caption": {"ref": "Nope"}}]})",
         "reference 'Nope' leads to no object of the template"},
        {"binding target to nothing",
         R"({"name": "Root", "components": [{"type": "Probe", "onClick": {"target": "X", "call": "Destroy"}}]})",
         "reference 'X' leads to no object"},
        {"not JSON", "{\"name\": ", "not valid JSON"},
        {"no name", R"({"children": []})", "an object has no name"},
        {"slash in a name", R"({"name": "a/b"})", "holds '/'"},
        {"component without type", R"({"name": "Root", "components": [{}]})", "a component has no type"},
        {"children not a list", R"({"name": "Root", "children": {}})", "'children' is not a list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Otherwise a message from an earlier case could satisfy the check.
        driver.Logs().Clear();
        EXPECT_EQ(Template::Parse(c.json, "bad", TestRegistry()), nullptr);
        EXPECT_TRUE(driver.Logs().Contains(LogLevel::Error, c.logged));
    }
    // Builds well-formed JSON, so that the refusal comes from the depth limit and not from the
    // parser. The loops open and close MAX_DEPTH + 1 child lists: a limit of 3 would give 4 lists
    // and 5 nested objects. The spaces in the middle are plain whitespace to JSON.
    std::string deep = R"({"name": "n")";
    for (size_t i = 0; i < Template::MAX_DEPTH + 1; ++i)
        deep.insert(deep.size(), R"(, "children": [{"name": "n")");
    deep += std::string(Template::MAX_DEPTH + 1, ' ');
    for (size_t i = 0; i < Template::MAX_DEPTH + 1; ++i)
        deep += "}]";
    deep += "}";
    EXPECT_EQ(Template::Parse(deep, "deep", TestRegistry()), nullptr);
    EXPECT_TRUE(driver.Logs().Contains("nesting deeper than"));
}

TEST(Template, InstancesGetSettingsAndReferencesBeforeTheyWake) {
    HeadlessDriver driver;
    auto t = Template::Parse(kDialog, "Dialog", TestRegistry());
    ASSERT_TRUE(t);
    auto* parent = Object::Create("Canvas");
    Object* a = t->Instantiate(parent, TestRegistry());
    Object* b = t->Instantiate(parent, TestRegistry());
    ASSERT_TRUE(a && b);
    auto* probe = a->GetComponent<Probe>();
    // No frame has been stepped yet, so Awake ran inside Instantiate, after the settings and
    // references were in place.
    EXPECT_EQ(probe->awakes, 1);
    EXPECT_EQ(probe->seenLabel, "ok");
    EXPECT_TRUE(probe->seenCaption);
    // Each instance refers to its own objects.
    EXPECT_EQ(probe->caption.Get(), a->Find("Title")->GetComponent<Text>());
    EXPECT_EQ(b->GetComponent<Probe>()->caption.Get(), b->Find("Title")->GetComponent<Text>());

    auto* title = a->Find("Title")->GetComponent<RectTransform>();
    EXPECT_EQ(title->anchorMax, Vector2(1, 1));
    EXPECT_EQ(title->sizeDelta, Vector2(0, 80));
    EXPECT_EQ(a->Find("Title")->GetComponent<Text>()->alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(a->Find("Title")->GetComponent<Text>()->text, "提示 Notice");
    EXPECT_FALSE(a->Find("Body")->ActiveSelf());
    EXPECT_FALSE(a->Find("Body")->GetComponent<Image>()->Enabled());
    EXPECT_NEAR(a->GetComponent<Image>()->color.a, 0.5f, 1e-6f);

    ASSERT_EQ(probe->onClick.size(), 2u);
    // The first call hides the title, the second relabels the probe. The other instance must not
    // notice, as its bindings lead to its own objects.
    for (const auto& binding : probe->onClick)
        binding.Invoke();
    EXPECT_FALSE(a->Find("Title")->ActiveSelf());
    EXPECT_TRUE(b->Find("Title")->ActiveSelf());
    EXPECT_EQ(probe->label, "tapped");
}

TEST(Template, ClonesRemapReferencesInsideAndKeepThoseOutside) {
    HeadlessDriver driver;
    auto t = Template::Parse(kDialog, "Dialog", TestRegistry());
    ASSERT_TRUE(t);
    auto* page = Object::Create("Page");
    auto* elsewhere = Object::Create("Elsewhere");
    Object* original = t->Instantiate(page, TestRegistry());
    auto* source = original->GetComponent<Probe>();
    // Changed after instantiation, so the copy can get these values from the live objects but not
    // from the template.
    source->label = "changed at run time";
    source->outside = elsewhere->Weak();
    original->Find("Title")->GetComponent<Text>()->text = "copied";

    Object* copy = ObjectCloner::Clone(*original, page, TestRegistry());
    ASSERT_TRUE(copy);
    auto* probe = copy->GetComponent<Probe>();
    EXPECT_EQ(probe->seenLabel, "changed at run time"); // copied before Awake
    EXPECT_TRUE(probe->seenCaption);
    EXPECT_EQ(probe->caption.Get(), copy->Find("Title")->GetComponent<Text>());
    EXPECT_EQ(probe->outside.Get(), elsewhere);
    EXPECT_EQ(copy->Find("Title")->GetComponent<Text>()->text, "copied");
    EXPECT_FALSE(copy->Find("Body")->ActiveSelf());

    ASSERT_EQ(probe->onClick.size(), 2u);
    probe->onClick[0].Invoke();
    EXPECT_FALSE(copy->Find("Title")->ActiveSelf());
    EXPECT_TRUE(original->Find("Title")->ActiveSelf());

    // A binding whose target is gone does nothing.
    Object::Destroy(copy->Find("Title"));
    driver.Step();
    // There is nothing to compare afterwards: the point is that the call returns although its
    // target is gone.
    probe->onClick[0].Invoke();
}

TEST(Template, UnregisteredComponentsAreLeftOutOfClones) {
    HeadlessDriver driver;
    // Declared inside the test, so the shared registry cannot know it. The clone is still made,
    // without this component and with a logged message.
    struct Local : Component {};
    auto* o = Object::Create("Thing");
    o->AddComponent<RectTransform>()->sizeDelta = {7, 9};
    o->AddComponent<Local>();
    Object* copy = ObjectCloner::Clone(*o, nullptr, TestRegistry());
    EXPECT_EQ(copy->GetComponent<RectTransform>()->sizeDelta, Vector2(7, 9));
    EXPECT_EQ(copy->GetComponent<Local>(), nullptr);
    EXPECT_TRUE(
        driver.Logs().Contains("[ObjectCloner] a component on 'Thing' has a type that is not registered"));
}
