#pragma once
// Render tests' helpers: a coloured box at a rectangle of its parent (bottom-left anchored), and
// the count of pixels in which two pictures of the screen differ.
#include "Runtime/Object.h"
#include "Runtime/Render/Texture2D.h"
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

inline int DifferingPixels(const Runtime::Texture2D& a, const Runtime::Texture2D& b) {
    int differing = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            differing += a.GetPixel32(x, y) != b.GetPixel32(x, y);
    return differing;
}
