#pragma once

#include "App/HomeRig.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The whole app on the shipped home page (with its setting pages), signed in with the bound
// device; the steps are a person's: taps on what the screen shows, drags, the back key.
class SettingPagesRig : public HomeRig {
protected:
    void SetUp() override {
        HomeRig::SetUp();
        if (HasFatalFailure())
            return;
        std::filesystem::copy_file(ZOVE_BUILT_SHIPPED_DIR "/home.ab", shipped / "home.ab",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // Linked over BLE (and, with `online`, also online at the cloud), start-up done.
    bool OpenBle(bool online = true) {
        if (!OpenHome({.devicePresent = true, .online = online}) || !UntilBleReady())
            return false;
        Unlock();
        StepSeconds(1);
        return true;
    }

    // Reached only through the cloud.
    bool OpenCloudOnly() {
        if (!OpenHome({.devicePresent = false, .online = true}))
            return false;
        if (!StepUntil([] { return Controls() && Controls()->controlsEnabled; }, 3000))
            return false;
        Unlock();
        StepSeconds(1);
        return true;
    }

    // The open setting page of a kind (not the hidden template), or none.
    template <typename P> static P* Live() {
        if (!Page())
            return nullptr;
        for (auto* p : Page()->GetObject().GetComponentsInChildren<P>(true))
            if (p->GetObject().ActiveInHierarchy() && !p->GetObject().IsDestroying())
                return p;
        return nullptr;
    }

    // Taps the home page's row that opens a setting page ("Fov", "Distance", "Light", "Safety")
    // and waits until the page has read the device.
    template <typename P> P* OpenFromHome(const char* row) {
        auto* home = Page();
        if (!home)
            return nullptr;
        Tap(home->GetObject().Find(std::string("Normal/Scroll/Content/ValuesCard/") + row));
        if (!StepUntil([] { return Live<P>() != nullptr; }, 50))
            return nullptr;
        StepUntil([this] { return !Busy(); }, 100);
        StepSeconds(0.5);
        return Live<P>();
    }

    // The object at `path` under an open page.
    template <typename P> static Runtime::Object* In(std::string_view path) {
        auto* p = Live<P>();
        return p ? p->GetObject().Find(path) : nullptr;
    }
    template <typename P> static std::string TextIn(std::string_view path) {
        auto* o = In<P>(path);
        auto* t = o ? o->template GetComponent<Runtime::Text>() : nullptr;
        return t ? t->text : "<none>";
    }

    template <typename P> void TapIn(std::string_view path) {
        auto* o = In<P>(path);
        ASSERT_NE(o, nullptr) << "nothing to tap at " << path;
        Tap(o);
    }

    // Drags horizontally from the object's centre and lets go, then waits for the glide.
    void DragBy(Runtime::Object* o, float dx) {
        ASSERT_NE(o, nullptr) << "nothing to drag";
        const auto start = CentreOf(*o);
        driver.TouchDown(start);
        for (int i = 1; i <= 10; ++i)
            driver.TouchMove({start.x + dx * static_cast<float>(i) / 10.f, start.y});
        driver.TouchUp({start.x + dx, start.y});
        StepSeconds(1);
    }

    // The payloads of the writes of one command the device received, in order.
    std::vector<std::vector<uint8_t>> Writes(uint8_t command) const {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& f : device->received)
            if (f.command == command && f.readWrite == 1)
                out.push_back(f.data);
        return out;
    }
    size_t Reads(uint8_t command) const {
        size_t n = 0;
        for (const auto& f : device->received)
            if (f.command == command && f.readWrite == 0)
                ++n;
        return n;
    }
    std::vector<std::string> Relayed() {
        std::vector<std::string> out;
        for (const auto& c : server.State().RelayedCommands())
            out.push_back(c.command);
        return out;
    }
    size_t ConfigSyncs() { return Requests("PUT", "/api/v1/device/config"); }
    static Zove::Managers::DeviceConfig& Snapshot() {
        return Zove::Managers::DataManager::Instance()->deviceConfig;
    }
    static std::vector<uint8_t> U16(uint16_t v) {
        return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
    }
};
