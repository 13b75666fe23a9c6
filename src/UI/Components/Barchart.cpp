#include "UI/Components/Barchart.h"

#include "Runtime/Object.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Zove::UI::Components {

float Barchart::AxisTop(const std::vector<int32_t>& values) {
    const int32_t max = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    float top = max > 0 ? static_cast<float>(max) : 3.f;
    if (const float r = std::fmod(top, 3.f); r != 0.f)
        top = top + 3.f - r;
    return top;
}

void Barchart::Start() {
    Init({});
}

namespace {

// The bars this chart made, in order: the children of `bars` but the template, when all of them
// are its own bars (named Bar0, Bar1, ...). Empty when anything else sits among them.
std::vector<Runtime::Object*> OwnBars(Runtime::Object& bars, const Runtime::Object* tmpl) {
    std::vector<Runtime::Object*> found;
    for (size_t i = 0; i < bars.ChildCount(); ++i) {
        Runtime::Object* child = bars.Child(i);
        if (child == tmpl || child->IsDestroying())
            continue;
        if (child->Name() != fmt::format("Bar{}", found.size()))
            return {};
        found.push_back(child);
    }
    return found;
}

} // namespace

void Barchart::Init(const std::vector<int32_t>& values) {
    Runtime::Object* bar = sonTemplate.Get();
    Runtime::Object* bars = parent.Get();
    // New values reuse the bars already made: a chart redrawn every few seconds rebuilds no tree.
    std::vector<Runtime::Object*> kept;
    if (bars && bar && !values.empty())
        kept = OwnBars(*bars, bar);
    if (const auto wanted = static_cast<size_t>(std::max<int32_t>(dataCount, 0)); kept.size() > wanted)
        kept.resize(wanted);
    if (bars) {
        // The template may sit among the bars: it is never removed.
        for (size_t i = 0; i < bars->ChildCount(); ++i)
            if (Runtime::Object* child = bars->Child(i);
                child != bar && !child->IsDestroying() &&
                std::find(kept.begin(), kept.end(), child) == kept.end())
                Runtime::Object::Destroy(child);
    }
    if (values.empty())
        return;
    data = values;

    const float top = AxisTop(data);
    const float step = top / 3.f;
    for (size_t i = 0; i < 3 && i < yAxisTexts.size(); ++i)
        if (auto* label = yAxisTexts[i].Get())
            label->text = fmt::format("{}", step * static_cast<float>(i + 1));

    if (!bar || !bars)
        return;
    for (int32_t i = 0; i < dataCount; ++i) {
        const auto at = static_cast<size_t>(i);
        Runtime::Object* copy = at < kept.size() ? kept[at] : Runtime::ObjectCloner::Clone(*bar, bars);
        if (!copy)
            continue;
        if (at >= kept.size())
            copy->SetName(fmt::format("Bar{}", i));
        copy->SetActive(true);
        const int32_t value = i < static_cast<int32_t>(data.size()) ? data[at] : 0;
        if (auto* image = copy->GetComponentInChildren<Runtime::Image>(true))
            image->fillAmount = std::clamp(static_cast<float>(value) / top, 0.f, 1.f);
    }
}

} // namespace Zove::UI::Components
