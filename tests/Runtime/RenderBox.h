#pragma once
// A coloured box at a rectangle of its parent (bottom-left anchored), for render tests.
#include "Runtime/Object.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"

inline Runtime::Image* RenderBox(const char* name, Runtime::Object* parent, Runtime::Rect r,
                                 Runtime::Color color) {
    auto* o = Runtime::Object::Create(name, parent);
    auto* rt = o->AddComponent<Runtime::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->anchoredPosition = r.min();
    rt->sizeDelta = r.size();
    auto* image = o->AddComponent<Runtime::Image>();
    image->color = color;
    return image;
}
