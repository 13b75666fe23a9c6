/*
 * Walks an object tree depth first and collects one line for each active, non-empty text that does
 * not fit its rectangle. The names met on the way down form the path that labels an entry. The
 * caller's vector is only appended to, so one list can gather several trees.
 */
#pragma once

#include "Runtime/Object.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"

#include <string>
#include <vector>

// Every active text whose wrapped lines need more height than its rectangle holds (or, unwrapped,
// more width).
inline void Overflowing(const Runtime::Object& object, const std::string& path,
                        std::vector<std::string>& out) {
    // An inactive object ends the walk here, so its children are skipped whatever their own state.
    if (!object.ActiveSelf())
        return;
    const std::string here = path.empty() ? object.Name() : path + "/" + object.Name();
    auto* text = object.GetComponent<Runtime::Text>();
    auto* rect = object.GetComponent<Runtime::RectTransform>();
    if (text && rect && !text->text.empty()) {
        const auto height = text->PreferredSize(1);
        const auto width = text->PreferredSize(0);
        const bool wraps = text->horizontalOverflow == Runtime::Text::HorizontalOverflow::Wrap;
        // Half a unit of slack absorbs rounding: in a rectangle 20 high, 20.4 passes and 20.6 is
        // listed.
        if ((height && *height > rect->Size().y + 0.5f) ||
            (!wraps && width && *width > rect->Size().x + 0.5f))
            out.push_back(here + " \"" + text->text + "\"");
    }
    for (size_t i = 0; i < object.ChildCount(); ++i)
        Overflowing(*object.Child(i), here, out);
}
