#include "Runtime/UI/TrackedComponent.h"

#include <functional>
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
    Mix(std::hash<std::string_view>{}(text));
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
