/*
 * Lays out the text, remembers the result and draws one quad for each run that has a texture.
 * Populate, Fits and PreferredSize all end in LayoutFor, where a width of 0 means no wrapping. The
 * layouts are returned by reference into the mutable slots, so a later call that refills the same
 * slot changes what an earlier reference shows.
 */
#include "Runtime/UI/Text.h"

#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/Render/DrawBuilder.h"
#include "Runtime/Render/TextRunCache.h"
#include "Runtime/UI/RectTransform.h"

#include <cmath>

namespace Runtime {

bool Text::Matches(const Key& key, float width) const {
    // The string is compared last, so a difference in any cheaper setting ends the test early.
    return key.width == width && key.fontSize == fontSize && key.style == fontStyle && key.rich == richText &&
           key.lineSpacing == lineSpacing && key.color == color && key.text == text;
}

const TextLayout& Text::LayoutFor(float width) const {
    // Slot 0 holds the unwrapped layout and slot 1 the wrapped one. A wrapping text in a rectangle
    // without width also lands in slot 0.
    _lastSlot = width > 0.f ? 1 : 0;
    Slot& slot = _slots[_lastSlot];
    if (slot.key && Matches(*slot.key, width))
        return slot.layout;
    TextSpan base;
    base.size = fontSize;
    base.bold = fontStyle == FontStyle::Bold;
    base.color = color;
    const auto spans = richText ? RichText::Parse(text, base) : RichText::Plain(text, base);
    slot.layout = TextLayout::Build(spans, width, lineSpacing);
    slot.key = Key{text, fontSize, fontStyle, richText, width, lineSpacing, color};
    return slot.layout;
}

const TextLayout& Text::Layout() const {
    auto* rt = rectTransform();
    return LayoutIn(rt ? rt->Size() : Vector2{});
}

const TextLayout& Text::LayoutIn(Vector2 size) const {
    return LayoutFor(horizontalOverflow == HorizontalOverflow::Wrap ? size.x : 0.f);
}

std::optional<float> Text::PreferredSize(int axis) const {
    if (axis == 0)
        return LayoutFor(0.f).Width();
    // Depends on the rectangle's present width when wrapping, so the width must be settled before
    // the height is asked for.
    return Layout().Height();
}

bool Text::Fits() const {
    auto* rt = rectTransform();
    if (!rt || text.empty())
        return true;
    // Half a pixel of slack for rounding.
    const Vector2 size = rt->Size();
    const TextLayout& layout = Layout();
    return layout.Width() <= size.x + 0.5f && layout.Height() <= size.y + 0.5f;
}

void Text::ReportFit(Vector2 size) const {
    if (_lastSlot < 0 || !_slots[_lastSlot].key)
        return;
    const Slot& last = _slots[_lastSlot];
    const Key& key = *last.key;
    if (_fitReported && _fitReported->first == key && _fitReported->second == size)
        return;
    // Recorded before the check, so a text that fits is not checked again on every draw either.
    _fitReported = {{key, size}};
    if (Fits())
        return;
    Log::Info(fmt::format("[Text] '{}' does not fit its rectangle: {:.0f}x{:.0f} in {:.0f}x{:.0f}",
                          GetObject().Path(), last.layout.Width(), last.layout.Height(), size.x, size.y));
}

void Text::Populate(DrawBuilder& builder) const {
    auto* rt = rectTransform();
    if (!rt || text.empty())
        return;
    const Rect r = builder.Placed();
    const TextLayout& layout = LayoutIn(r.size());
    ReportFit(r.size());
    // In a rectangle from 0 to 100 with a layout 40 high, align.y 0.5 puts the block's top at 100
    // - 60 * 0.5 = 70.
    const Vector2 align = AnchorFraction(alignment);
    // Whole pixels keep glyphs sharp on an unscaled canvas.
    const float blockTop = std::round(r.yMax() - (r.height - layout.Height()) * (1.f - align.y));
    // Line tops are measured downwards from the block's top. Truncation drops whole lines that
    // pass the bottom by more than half a pixel, but the first line is drawn even if it is too
    // tall.
    for (const auto& line : layout.Lines()) {
        if (verticalOverflow == VerticalOverflow::Truncate &&
            blockTop - line.top - line.height < r.yMin() - 0.5f && &line != &layout.Lines().front())
            break;
        const float left = std::round(r.xMin() + (r.width - line.width) * align.x);
        for (const auto& run : line.runs) {
            auto texture = TextRunCache::Get(run.span.text, run.span.size, run.span.bold);
            if (!texture)
                continue;
            // Runs of different sizes share a baseline: in a line with ascent 20, a run with
            // ascent 14 starts 6 lower.
            const float top = blockTop - line.top - (line.ascent - run.ascent);
            const Rect quad{left + run.x, top - static_cast<float>(texture->Height()),
                            static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
            builder.AddQuad(quad, {0, 0, 1, 1}, run.span.color, texture);
        }
    }
}

} // namespace Runtime
