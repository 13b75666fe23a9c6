#pragma once

#include "Runtime/Component.h"
#include "Runtime/Event.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Math.h"
#include "Runtime/Task.h"
#include "Runtime/UI/Color.h"
#include "Runtime/UI/Events/EventHandlers.h"

#include <string>
#include <vector>

namespace Runtime {
class Image;
class RectTransform;
class Text;
} // namespace Runtime

namespace Zove::UI::Components {

// A horizontal ruler: a strip of ticks (Content) slides under a fixed centre mark, the tick
// under the centre is the value, and on release the strip glides so that the nearest tick sits
// exactly under it. Tick i has the value MinValue + Step * i and sits at half + TickSpacing * i
// in the strip (half: half the viewport's width, 400 without one); contentX = -i * TickSpacing
// centres it. OnValueChanged tells of every tick that reaches the centre (at most once per drag
// event or frame), OnValueSelected of the value at rest after a glide.
//
// Built only by Initialize. A step of zero or less, a range of more than MAX_TICKS steps or one
// that is not a number builds no ticks and says why in the log; a reversed range builds none.
class SlideSelector : public Runtime::Component,
                      public Runtime::IBeginDragHandler,
                      public Runtime::IDragHandler,
                      public Runtime::IEndDragHandler {
public:
    static constexpr int MAX_TICKS = 10000;

    enum class TickKind { Major, Middle, Minor };
    struct TickData {
        float Value = 0.f;
        Runtime::WeakRef<Runtime::RectTransform> TickRect;
        Runtime::WeakRef<Runtime::Image> TickImage;
        Runtime::WeakRef<Runtime::RectTransform> NumberRect;
        Runtime::WeakRef<Runtime::Text> NumberText;
        bool IsMajor = false;
        TickKind Kind = TickKind::Minor;
    };

    float MinValue = 2.f;
    float MaxValue = 4.f;
    float DefaultValue = 3.f;
    float Step = 0.1f;
    int DecimalPlaces = 1;
    float TickSpacing = 20.f;
    float NumberOffsetY = -50.f;
    bool ShowNumberOnAllTicks = false;
    float MajorStep = 1.f;
    float MiddleStep = 0.5f;
    float MajorTickHeight = 50.f;
    float MajorTickWidth = 3.f;
    Runtime::Color MajorTickColor{0.7f, 0.7f, 0.7f, 1.f};
    float MiddleTickHeight = 35.f;
    float MiddleTickWidth = 2.f;
    Runtime::Color MiddleTickColor{0.6f, 0.6f, 0.6f, 1.f};
    float MinorTickHeight = 20.f;
    float MinorTickWidth = 2.f;
    Runtime::Color MinorTickColor{0.5f, 0.5f, 0.5f, 1.f};
    float NumberSize = 36.f;
    Runtime::Color NumberColor{1.f, 1.f, 1.f, 1.f};
    Runtime::Vector2 NumberRectSize{60.f, 50.f};
    Runtime::Color SelectedTickColor{0.f, 1.f, 1.f, 1.f};
    Runtime::Color SelectedNumberColor{0.f, 1.f, 1.f, 1.f};
    float SelectedScale = 1.f;
    float NormalScale = 1.f;
    float SnapDuration = 0.15f;
    Runtime::WeakRef<Runtime::RectTransform> Content;
    Runtime::WeakRef<Runtime::RectTransform> Viewport;

    float currentValue = 0.f;
    float contentX = 0.f;
    std::vector<TickData> ticks;

    Runtime::Event<float> OnValueChanged;
    Runtime::Event<float> OnValueSelected;

    // ClearContent, CreateTicks, then SetValue(DefaultValue, false).
    void Initialize();
    void Refresh() { Initialize(); }
    // Selects the tick nearest to the value (held in range), at once or with a glide. At once
    // raises nothing and stops a glide in progress without its OnValueSelected.
    void SetValue(float value, bool animate);
    float GetValue() const { return currentValue; }
    // Destroys the ticks and labels and stops a glide (without OnValueSelected).
    void ClearContent();
    void CreateTicks();
    void ApplyContentPosition();
    void UpdateHighlight();
    void SnapToNearest();
    bool IsGliding() const { return _glide.IsRunning(); }

    void OnBeginDrag(Runtime::PointerEventData& eventData) override;
    void OnDrag(Runtime::PointerEventData& eventData) override;
    void OnEndDrag(Runtime::PointerEventData& eventData) override;

    // Ticks the settings give, or why they give none (an empty text: they give some).
    static std::string RangeProblem(float minValue, float maxValue, float step);
    // The number of steps of the range, rounded half to even; valid only without a problem.
    static int StepCount(float minValue, float maxValue, float step);
    // A label: with every tick labelled, `decimals` digits less trailing zeros ("3", "2.5");
    // else the value rounded half to even.
    static std::string LabelText(float value, bool everyTick, int decimals);
    static TickKind KindOf(float value, float majorStep, float middleStep, bool everyTick);

private:
    float Half() const;
    // Only the ticks within the viewport (and a little beyond) stay active, so that a long
    // ruler costs a frame no more than a short one.
    void UpdateVisibleTicks();
    void SetTickShown(size_t index, bool shown);
    int CenteredIndex() const;
    void Paint(size_t index, bool selected);
    void StartGlide(float target);
    void StopGlide();
    Runtime::Task<> Glide(float target);

    Runtime::Task<> _glide;
    int _highlighted = -1;
    // The active ticks: [_shownFirst, _shownLast), empty when equal.
    size_t _shownFirst = 0;
    size_t _shownLast = 0;
};

} // namespace Zove::UI::Components
