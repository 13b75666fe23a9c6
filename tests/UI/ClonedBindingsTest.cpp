#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Templates/ComponentRegistry.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/Templates/Template.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Events/EventTrigger.h"
#include "UI/AppComponents.h"
#include "UI/Components/VerticalScrollLoader.h"

#include <gtest/gtest.h>

namespace {

// A row as pages keep it to clone: its button, its trigger and its loader each switch one of
// its own children off.
const char* kRow = R"({
  "name": "Row", "rect": {"sizeDelta": [600, 120]},
  "components": [
    {"type": "Image"},
    {"type": "Button", "onClick": [{"target": "A", "call": "SetActive", "arg": false}]},
    {"type": "EventTrigger", "PointerDown": [{"target": "B", "call": "SetActive", "arg": false}]},
    {"type": "VerticalScrollLoader", "onLoadTriggered": [{"target": "C", "call": "SetActive", "arg": false}]}],
  "children": [{"name": "A"}, {"name": "B"}, {"name": "C"}]
})";

} // namespace

// A live row cloned by a page keeps its template's bindings, pointed at the clone's own children.
TEST(ClonedBindings, ButtonsTriggersAndLoadersCallTheClonesOwnObjects) {
    Runtime::HeadlessDriver driver;
    auto& registry = Runtime::ComponentRegistry::Default();
    Zove::UI::AppComponents::RegisterAll(registry);
    auto row = Runtime::Template::Parse(kRow, "Row", registry);
    ASSERT_TRUE(row);
    auto* page = Runtime::Object::Create("Page");
    auto* original = row->Instantiate(page, registry);
    auto* copy = Runtime::ObjectCloner::Clone(*original, page, registry);
    ASSERT_TRUE(copy);

    copy->GetComponent<Runtime::Button>()->onClick.Invoke();
    Runtime::PointerEventData down;
    copy->GetComponent<Runtime::EventTrigger>()->On(Runtime::EventTriggerType::PointerDown).Invoke(down);
    copy->GetComponent<Zove::UI::Components::VerticalScrollLoader>()->onLoadTriggered.Invoke();

    for (const char* child : {"A", "B", "C"}) {
        EXPECT_FALSE(copy->Find(child)->ActiveSelf()) << child;
        EXPECT_TRUE(original->Find(child)->ActiveSelf()) << child;
    }
    // Each event of the clone carries exactly the one binding of the template.
    EXPECT_EQ(copy->GetComponent<Runtime::Button>()->onClick.TemplateBindingCount(), 1u);
    EXPECT_EQ(copy->GetComponent<Zove::UI::Components::VerticalScrollLoader>()
                  ->onLoadTriggered.TemplateBindingCount(),
              1u);
}
