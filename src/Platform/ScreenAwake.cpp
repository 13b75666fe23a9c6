/*
 * Keeps a list of distinct holder addresses and flips an installable switch only when that list
 * goes from empty to one entry or back to empty. Holds made before a switch is installed are still
 * recorded, and installing one replays the current state. The list and the switch are unlocked
 * function-local statics.
 */
#include "Platform/ScreenAwake.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

namespace Platform {

namespace {

std::vector<const void*>& HolderList() {
    static std::vector<const void*> holders;
    return holders;
}

ScreenAwake::Switch& CurrentSwitch() {
    static ScreenAwake::Switch toggle;
    return toggle;
}

void Apply(bool keepAwake) {
    if (CurrentSwitch())
        CurrentSwitch()(keepAwake);
}

} // namespace

void ScreenAwake::Hold(const void* holder) {
    auto& holders = HolderList();
    // Holders are compared by address and not dereferenced. A repeated hold adds nothing, so one
    // Release undoes it.
    if (std::find(holders.begin(), holders.end(), holder) != holders.end())
        return;
    holders.push_back(holder);
    if (holders.size() == 1)
        Apply(true);
}

void ScreenAwake::Release(const void* holder) {
    auto& holders = HolderList();
    auto it = std::find(holders.begin(), holders.end(), holder);
    // An unknown holder must not reach the empty check below, or it would switch sleep on again
    // needlessly.
    if (it == holders.end())
        return;
    holders.erase(it);
    if (holders.empty())
        Apply(false);
}

int ScreenAwake::Holders() {
    return static_cast<int>(HolderList().size());
}

void ScreenAwake::Install(Switch toggle) {
    CurrentSwitch() = std::move(toggle);
    Apply(IsHeld());
}

ScreenAwake::Switch ScreenAwake::SystemSwitch() {
    // SDL keeps the screen awake from its video start; the app lets it sleep unless held.
    return [](bool keepAwake) {
        if (keepAwake)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    };
}

} // namespace Platform
