#include "Runtime/UI/TrackedComponent.h"

#include <cstring>
#include <vector>

namespace Runtime {

namespace {
// Main thread only, like the components themselves. Dense, so that the poll walks it in order.
std::vector<TrackedComponent::Entry>& Table() {
    static std::vector<TrackedComponent::Entry> table;
    return table;
}
} // namespace

SettingsHash& SettingsHash::Add(std::string_view text) {
    // Word by word like every other setting: a change of any one byte changes the sum, and
    // the frame's poll of every label costs a few multiplies each, not a byte hash.
    size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        Mix(word);
    }
    if (at < text.size()) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + at, text.size() - at);
        Mix(word);
    }
    Mix(text.size());
    return *this;
}

TrackedComponent::TrackedComponent() : _trackSlot(Table().size()) {
    Table().push_back({this, 0, 0});
}

TrackedComponent::~TrackedComponent() {
    auto& table = Table();
    table[_trackSlot] = table.back();
    table[_trackSlot].component->_trackSlot = _trackSlot;
    table.pop_back();
}

std::span<TrackedComponent::Entry> TrackedComponent::Entries() {
    return Table();
}

} // namespace Runtime
