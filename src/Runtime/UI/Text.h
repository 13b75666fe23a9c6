#pragma once

#include "Runtime/UI/Graphic.h"
#include "Runtime/UI/TextAnchor.h"
#include "Runtime/UI/TextLayout.h"

#include <optional>
#include <string>
#include <utility>

namespace Runtime {

// A label in the UI font (UTF-8, Chinese and Latin). Markup is read only with richText on,
// so that text from outside (server messages) shows as typed.
class Text : public Graphic {
public:
    using Kind = Text;
    static inline const uint32_t KIND_BIT = NewKindBit();
    Text() { AddKind(KIND_BIT); }

    enum class FontStyle { Normal, Bold };
    enum class HorizontalOverflow { Wrap, Overflow };
    enum class VerticalOverflow { Truncate, Overflow };

    std::string text;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalOverflow horizontalOverflow = HorizontalOverflow::Wrap;
    VerticalOverflow verticalOverflow = VerticalOverflow::Truncate;
    bool richText = false;
    float lineSpacing = 1.f;

    void Populate(DrawBuilder& builder) const override;
    // Width: the longest line without wrapping; height: the lines wrapped in the present width.
    std::optional<float> PreferredSize(int axis) const override;

    // The lines as laid out in the present rectangle.
    const TextLayout& Layout() const;
    // Whether every line lies inside the rectangle, across and down. Drawing a text that does
    // not logs a debug line naming the object, once for each text and size.
    bool Fits() const;

    uint64_t Settings() const override {
        return SettingsHash()
            .Add(Graphic::Settings())
            .Add(std::string_view(text))
            .Add(fontSize)
            .Add(fontStyle)
            .Add(alignment)
            .Add(horizontalOverflow)
            .Add(verticalOverflow)
            .Add(richText)
            .Add(lineSpacing)
            .Value();
    }

private:
    struct Key {
        std::string text;
        int fontSize;
        FontStyle style;
        bool rich;
        float width;
        float lineSpacing;
        Color color;
        bool operator==(const Key&) const = default;
    };
    // Layout asks for the unwrapped width and the wrapped height in turn: each keeps its own.
    struct Slot {
        std::optional<Key> key;
        TextLayout layout;
    };
    bool Matches(const Key& key, float width) const;
    const TextLayout& LayoutFor(float width) const;
    // The layout in a rectangle of this size (the present one, known to the caller).
    const TextLayout& LayoutIn(Vector2 size) const;

    // `size`: the present rectangle's.
    void ReportFit(Vector2 size) const;

    mutable Slot _slots[2];
    mutable int _lastSlot = -1; // the layout last asked for, for the fit report
    mutable std::optional<std::pair<Key, Vector2>> _fitReported;
};

} // namespace Runtime
