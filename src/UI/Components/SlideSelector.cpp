/*
 * Builds a strip of tick objects from the range settings and slides it under the centre of the
 * viewport. The shared state is contentX: drags, SetValue and the glide coroutine write it,
 * ApplyContentPosition holds it within limits and moves the strip, and UpdateHighlight derives the
 * centred tick, the value and OnValueChanged from it. The two must run in that order, since the
 * highlight reads the limited position. Releasing a drag glides to the exact place of the current
 * tick, and the end of the glide raises OnValueSelected.
 */
#include "UI/Components/SlideSelector.h"

#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Time.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Zove::UI::Components {

namespace {

const Runtime::Logger log("SlideSelector");

// Defined for reversed bounds too: below lo gives lo, above hi gives hi.
float Hold(float v, float lo, float hi) {
    // A NaN fails both comparisons and comes back unchanged, so CenteredIndex tests for it before
    // its cast.
    return v < lo ? lo : (v > hi ? hi : v);
}

// Half to even, as the default rounding mode does.
float RoundEven(float v) {
    return std::nearbyint(v);
}

} // namespace

std::string SlideSelector::RangeProblem(float minValue, float maxValue, float step) {
    // Written as a negation so that a NaN step is refused along with zero and negative ones.
    if (!(step > 0.f) || !std::isfinite(step))
        return fmt::format("Step {} is not greater than 0", step);
    const float count = RoundEven((maxValue - minValue) / step);
    if (!std::isfinite(count))
        return fmt::format("the range {} .. {} is not a number of steps", minValue, maxValue);
    // A reversed range gives a negative count and passes this test; CreateTicks stops on it later.
    if (count > static_cast<float>(MAX_TICKS))
        return fmt::format("the range {} .. {} in steps of {} has more than {} ticks", minValue, maxValue,
                           step, MAX_TICKS);
    return "";
}

int SlideSelector::StepCount(float minValue, float maxValue, float step) {
    // Rounding keeps the last tick when the quotient falls just short of a whole number: 2 to 4 in
    // steps of 0.1 gives 20. A range of 0 to 1 in steps of 0.3 gives 3, so its last tick is 0.9.
    return static_cast<int>(RoundEven((maxValue - minValue) / step));
}

std::string SlideSelector::LabelText(float value, bool everyTick, int decimals) {
    if (!everyTick)
        return fmt::format("{}", static_cast<long long>(RoundEven(value)));
    std::string text = fmt::format("{:.{}f}", value, std::clamp(decimals, 0, 9));
    // Zeros are cut only behind a point, so 10 without decimals stays 10, while 2.50 becomes 2.5
    // and 3.0 becomes 3.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    // With one decimal -0.04 is formatted as -0.0 and trimmed to -0.
    if (text == "-0")
        text = "0";
    return text;
}

SlideSelector::TickKind SlideSelector::KindOf(float value, float majorStep, float middleStep,
                                              bool everyTick) {
    const float r = std::fabs(std::fmod(value, majorStep));
    // Float error can leave the remainder just above zero or just below the step, so both ends
    // count: with a major step of 1, 2.9999 leaves 0.9999 and is still major. A step of zero gives
    // a NaN remainder, which fails both tests.
    if (r < 0.001f || std::fabs(r - majorStep) < 0.001f)
        return TickKind::Major;
    if (!everyTick) {
        const float s = std::fabs(std::fmod(value, middleStep));
        if (s < 0.001f || std::fabs(s - middleStep) < 0.001f)
            return TickKind::Middle;
    }
    return TickKind::Minor;
}

float SlideSelector::Half() const {
    auto* viewport = Viewport.Get();
    return viewport ? viewport->Size().x * 0.5f : 400.f;
}

void SlideSelector::Initialize() {
    // The old strip goes first and the value is set last, because ApplyContentPosition limits the
    // strip by the number of ticks built.
    ClearContent();
    CreateTicks();
    SetValue(DefaultValue, false);
}

void SlideSelector::ClearContent() {
    StopGlide();
    for (auto& tick : ticks) {
        if (auto* rect = tick.TickRect.Get())
            Runtime::Object::Destroy(&rect->GetObject());
        // Labels are children of the content, not of their tick, so they have to be destroyed
        // separately.
        if (auto* rect = tick.NumberRect.Get())
            Runtime::Object::Destroy(&rect->GetObject());
    }
    ticks.clear();
    // Without this reset UpdateHighlight would take a new tick with the old index for one already
    // painted and leave it plain.
    _highlighted = -1;
    _shownFirst = _shownLast = 0;
    if (auto* content = Content.Get()) {
        contentX = 0.f;
        content->anchoredPosition = {0.f, 0.f};
    }
}

void SlideSelector::CreateTicks() {
    auto* content = Content.Get();
    if (!content) {
        log.Error("Content is null!");
        return;
    }
    if (auto problem = RangeProblem(MinValue, MaxValue, Step); !problem.empty()) {
        log.Warning("no ticks: {}", problem);
        return;
    }
    const int count = StepCount(MinValue, MaxValue, Step);
    const float half = Half();
    // Half a viewport of padding on each side gives the first and last tick room at the centre: 20
    // steps of 20 with a half of 400 make 1200.
    content->SetSizeWithCurrentAnchors(Runtime::RectTransform::Axis::Horizontal,
                                       std::max(0.f, TickSpacing * static_cast<float>(count) + 2.f * half));
    // A negative count builds nothing, while a count of 0 still builds one tick.
    if (count < 0)
        return;
    ticks.reserve(static_cast<size_t>(count) + 1);
    const int fontSize = static_cast<int>(RoundEven(NumberSize));
    for (int i = 0; i <= count; ++i) {
        // Computed from the index rather than summed up, so rounding errors do not grow along the
        // strip and the value agrees with the one SetValue computes.
        const float v = MinValue + Step * static_cast<float>(i);
        TickData tick;
        tick.Value = v;
        tick.Kind = KindOf(v, MajorStep, MiddleStep, ShowNumberOnAllTicks);
        tick.IsMajor = tick.Kind == TickKind::Major;
        const float x = half + TickSpacing * static_cast<float>(i);

        auto* tickObject = Runtime::Object::Create(fmt::format("Tick_{:.1f}", v), &content->GetObject());
        auto* rect = tickObject->AddComponent<Runtime::RectTransform>();
        rect->anchorMin = rect->anchorMax = {0.f, 0.f};
        rect->pivot = {0.5f, 0.f};
        rect->anchoredPosition = {x, 0.f};
        rect->sizeDelta = tick.Kind == TickKind::Major ? Runtime::Vector2{MajorTickWidth, MajorTickHeight}
                          : tick.Kind == TickKind::Middle
                              ? Runtime::Vector2{MiddleTickWidth, MiddleTickHeight}
                              : Runtime::Vector2{MinorTickWidth, MinorTickHeight};
        auto* image = tickObject->AddComponent<Runtime::Image>();
        image->raycastTarget = false;
        tick.TickRect = rect->WeakAs<Runtime::RectTransform>();
        tick.TickImage = image->WeakAs<Runtime::Image>();

        if (tick.IsMajor || ShowNumberOnAllTicks) {
            auto* label = Runtime::Object::Create(fmt::format("Number_{:.0f}", v), &content->GetObject());
            auto* labelRect = label->AddComponent<Runtime::RectTransform>();
            labelRect->anchorMin = labelRect->anchorMax = {0.f, 0.f};
            labelRect->pivot = {0.5f, 0.f};
            labelRect->anchoredPosition = {x, NumberOffsetY};
            labelRect->sizeDelta = NumberRectSize;
            auto* text = label->AddComponent<Runtime::Text>();
            text->fontSize = fontSize;
            text->alignment = Runtime::TextAnchor::MiddleCenter;
            text->horizontalOverflow = Runtime::Text::HorizontalOverflow::Overflow;
            text->raycastTarget = false;
            text->text = LabelText(v, ShowNumberOnAllTicks, DecimalPlaces);
            tick.NumberRect = labelRect->WeakAs<Runtime::RectTransform>();
            tick.NumberText = text->WeakAs<Runtime::Text>();
        }
        ticks.push_back(tick);
        // Paint reads the tick from the vector, so it has to follow the push.
        Paint(ticks.size() - 1, false);
    }
    // The range starts as the whole strip, so that UpdateVisibleTicks switches off the ticks out
    // of reach; it would not touch them if the range started empty.
    _shownFirst = 0;
    _shownLast = ticks.size();
    UpdateVisibleTicks();
}

void SlideSelector::SetTickShown(size_t index, bool shown) {
    const TickData& tick = ticks[index];
    if (auto* rect = tick.TickRect.Get())
        rect->GetObject().SetActive(shown);
    if (auto* rect = tick.NumberRect.Get())
        rect->GetObject().SetActive(shown);
}

void SlideSelector::UpdateVisibleTicks() {
    if (ticks.empty() || !(TickSpacing > 0.f))
        return;
    // Tick i lies at half + spacing * i + contentX in the viewport, which is 2 * half wide; a
    // label reaches half its box beyond its tick.
    const float half = Half();
    const float reach =
        std::max({MajorTickWidth, MiddleTickWidth, MinorTickWidth, NumberRectSize.x}) * 0.5f + TickSpacing;
    // Solves the tick position for i at both edges. With half 400, spacing 20, reach 50 and
    // contentX -1000, lo is 27 and hi is 74, so ticks 27 to 73 stay active in a long enough strip.
    const float lo = std::floor((-contentX - half - reach) / TickSpacing);
    const float hi = std::ceil((-contentX + half + reach) / TickSpacing) + 1.f;
    const float count = static_cast<float>(ticks.size());
    // Held before the cast, because converting a negative float to size_t is undefined.
    const size_t first = static_cast<size_t>(Hold(lo, 0.f, count));
    const size_t last = std::max(first, static_cast<size_t>(Hold(hi, 0.f, count)));
    if (first == _shownFirst && last == _shownLast)
        return;
    // Only ticks that leave or enter the range are switched; both loops need the old range, so it
    // is overwritten last.
    for (size_t i = _shownFirst; i < _shownLast; ++i)
        if (i < first || i >= last)
            SetTickShown(i, false);
    for (size_t i = first; i < last; ++i)
        if (i < _shownFirst || i >= _shownLast)
            SetTickShown(i, true);
    _shownFirst = first;
    _shownLast = last;
}

void SlideSelector::SetValue(float value, bool animate) {
    StopGlide();
    // Without a usable step there is no grid to snap to: the value is only held in range and the
    // strip stays where it is.
    if (!RangeProblem(MinValue, MaxValue, Step).empty()) {
        currentValue = Hold(value, MinValue, MaxValue);
        return;
    }
    value = Hold(value, MinValue, MaxValue);
    // Snaps to the grid: from 2 in steps of 0.1, 3.14 gives k = 11 and the value 3.1, and at
    // spacing 20 the target is -220.
    const float k = RoundEven((value - MinValue) / Step);
    currentValue = MinValue + k * Step;
    const float j = RoundEven((currentValue - MinValue) / Step);
    const float target = -j * TickSpacing;
    // currentValue already holds the goal here, but during the glide UpdateHighlight sets it to
    // the ticks passing the centre, until the goal is reached.
    if (animate) {
        StartGlide(target);
        return;
    }
    contentX = target;
    ApplyContentPosition();
    UpdateHighlight();
}

void SlideSelector::ApplyContentPosition() {
    auto* content = Content.Get();
    if (!content)
        return;
    const float last = ticks.empty() ? 0.f : static_cast<float>(ticks.size() - 1);
    // To the left the strip stops with the last tick centred; to the right it may go half a
    // viewport past the first. With 21 ticks, spacing 20 and half 400, contentX stays within -400
    // .. 400.
    contentX = Hold(contentX, -last * TickSpacing, Half());
    content->anchoredPosition = {contentX, 0.f};
    UpdateVisibleTicks();
}

// Needs at least one tick, since size() - 1 would wrap; UpdateHighlight checks this first. At
// spacing 20 a contentX of -226 gives 11.3 and so tick 11.
int SlideSelector::CenteredIndex() const {
    const float raw = RoundEven(-contentX / TickSpacing);
    // A spacing of zero gives an infinity or a NaN, which must not reach the cast.
    if (!std::isfinite(raw))
        return 0;
    return static_cast<int>(Hold(raw, 0.f, static_cast<float>(ticks.size() - 1)));
}

void SlideSelector::UpdateHighlight() {
    if (!Content.Get() || ticks.empty())
        return;
    const int i = CenteredIndex();
    if (std::fabs(ticks[static_cast<size_t>(i)].Value - currentValue) > 0.001f) {
        // Stored before the event, so a listener that calls GetValue reads the new value. A
        // listener may also clear the strip, which is why emptiness is tested again below.
        currentValue = ticks[static_cast<size_t>(i)].Value;
        OnValueChanged.Raise(currentValue);
    }
    // Only the tick that leaves the centre and the one that reaches it change their look; the
    // others keep the look they were built with.
    if (i == _highlighted || ticks.empty())
        return;
    if (_highlighted >= 0 && static_cast<size_t>(_highlighted) < ticks.size())
        Paint(static_cast<size_t>(_highlighted), false);
    Paint(static_cast<size_t>(i), true);
    _highlighted = i;
}

void SlideSelector::Paint(size_t index, bool selected) {
    const TickData& tick = ticks[index];
    if (auto* image = tick.TickImage.Get())
        image->color = selected                        ? SelectedTickColor
                       : tick.Kind == TickKind::Major  ? MajorTickColor
                       : tick.Kind == TickKind::Middle ? MiddleTickColor
                                                       : MinorTickColor;
    if (auto* text = tick.NumberText.Get())
        text->color = selected ? SelectedNumberColor : NumberColor;
    if (auto* rect = tick.NumberRect.Get()) {
        const float s = selected ? SelectedScale : NormalScale;
        rect->localScale = {s, s, 1.f};
    }
}

void SlideSelector::OnBeginDrag(Runtime::PointerEventData&) {
    // A glide left running would keep writing contentX against the drag.
    StopGlide();
}

void SlideSelector::OnDrag(Runtime::PointerEventData& eventData) {
    contentX += eventData.delta.x;
    ApplyContentPosition();
    UpdateHighlight();
}

void SlideSelector::OnEndDrag(Runtime::PointerEventData&) {
    SnapToNearest();
}

void SlideSelector::SnapToNearest() {
    StopGlide();
    if (!RangeProblem(MinValue, MaxValue, Step).empty())
        return;
    // Relies on UpdateHighlight having put currentValue on the centred tick. A release exactly on
    // a tick glides too, so OnValueSelected still follows.
    const float j = RoundEven((currentValue - MinValue) / Step);
    StartGlide(-j * TickSpacing);
}

void SlideSelector::StartGlide(float target) {
    StopGlide();
    _glide = StartRoutine(Glide(target));
}

void SlideSelector::StopGlide() {
    if (_glide.IsRunning())
        StopRoutine(_glide);
    _glide = {};
}

Runtime::Task<> SlideSelector::Glide(float target) {
    const float start = contentX;
    float elapsed = 0.f;
    while (elapsed < SnapDuration) {
        elapsed += static_cast<float>(Runtime::Time::deltaTime());
        // Held at 1, so a long frame cannot carry the strip past the target.
        const float t = Hold(elapsed / SnapDuration, 0.f, 1.f);
        // Eases in and out: t = 0.25 gives about 0.16 of the way, 0.5 gives half.
        const float e = 3.f * t * t - 2.f * t * t * t;
        contentX = start + (target - start) * e;
        ApplyContentPosition();
        UpdateHighlight();
        co_await Runtime::NextFrame{};
    }
    // Sets the exact target, which the interpolation may miss by rounding; with a SnapDuration of
    // zero the loop is skipped and this is the whole move.
    contentX = target;
    ApplyContentPosition();
    UpdateHighlight();
    // Forgotten before the event, so that a listener may start the next glide.
    _glide = {};
    OnValueSelected.Raise(currentValue);
}

} // namespace Zove::UI::Components
