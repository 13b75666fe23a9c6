#pragma once

#include <algorithm>
#include <functional>
#include <vector>

namespace Zove::UI::Pages {

// Keeps the phone's screen from sleeping while any holder asks for it (a firmware update
// from its tap until its page goes). The screen's owner installs `onChange`.
class ScreenAwake {
public:
    static void Hold(const void* holder) {
        auto& h = Holders();
        if (std::find(h.begin(), h.end(), holder) != h.end())
            return;
        h.push_back(holder);
        if (h.size() == 1)
            Notify(true);
    }
    static void Release(const void* holder) {
        auto& h = Holders();
        auto it = std::find(h.begin(), h.end(), holder);
        if (it == h.end())
            return;
        h.erase(it);
        if (h.empty())
            Notify(false);
    }
    static bool IsHeld() { return !Holders().empty(); }
    static std::function<void(bool keepAwake)>& OnChange() {
        static std::function<void(bool)> hook;
        return hook;
    }

private:
    static std::vector<const void*>& Holders() {
        static std::vector<const void*> holders;
        return holders;
    }
    static void Notify(bool keepAwake) {
        if (OnChange())
            OnChange()(keepAwake);
    }
};

} // namespace Zove::UI::Pages
