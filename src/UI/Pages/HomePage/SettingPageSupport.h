#pragma once

#include "Runtime/Component.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Zove::UI::Pages {

// What the home-settings pages share: the path to the device, the rounding of device values and
// the busy overlay as one page holds it.
struct SettingPagePath {
    // True when the device is reached only through the cloud relay; decided afresh every time.
    static bool CloudOnly();
    // True while the command layer would send (a ready BLE link).
    static bool Linked();
};

// The nearest whole number, halves to the even neighbour.
int RoundHalfEven(double value);

// The busy overlay as a page holds it. A device command refused for want of a link hides the
// overlay itself, so only commands that go out count; what the page still holds when it goes is
// given back, and nothing it did not show is ever hidden.
class SettingPageBusy {
public:
    // Shows the overlay for a device command about to be sent.
    void ShowForCommand();
    // Shows the overlay for work of the page's own (a relay call).
    void Show();
    // Hides once what this page showed; nothing when it holds none.
    void Hide();
    void Release();
    int Held() const { return _held; }

private:
    int _held = 0;
};

// Writes one record by the path that applies now. Over BLE `bleWrite` sends it with the callback
// it is given, whose answer is handled at the next frame; cloud-only the relay carries the same
// command and bytes while the page's overlay shows. `done(ok, relayed)` never runs once `page` is gone.
void WriteSetting(const Runtime::Component& page, SettingPageBusy& busy, uint8_t command,
                  std::vector<uint8_t> bytes, const std::function<void(std::function<void(bool)>)>& bleWrite,
                  std::function<void(bool ok, bool relayed)> done);

} // namespace Zove::UI::Pages
