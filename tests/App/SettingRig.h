#pragma once

#include "App/HomeRigFull.h"
#include "Managers/LanguageManager.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/Image.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "Support/RecordingAudioOutput.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The whole app signed in on the shipped home page (HomeRigFull) with its setting pages, the
// device frames of one command, and a recording stand-in of the audio output.
class SettingRig : public HomeRigFull {
protected:
    using Frame = Platform::SimulatedDevice::Frame;
    static constexpr uint8_t READ = 0x00;
    static constexpr uint8_t WRITE = 0x01;

    void SetUp() override {
        HomeRigFull::SetUp();
        if (HasFatalFailure())
            return;
        audio = Zove::Testing::RecordingAudioOutput::Install();
    }
    void TearDown() override {
        Zove::Testing::RecordingAudioOutput::Uninstall();
        HomeRigFull::TearDown();
    }

    // Signed in up to the home page, with its start-up over (BLE or the cloud-only state).
    bool OpenHomeReady(Options options) {
        if (!OpenHome(options))
            return false;
        if (options.devicePresent)
            return UntilBleReady();
        return StepUntil([] { return Controls() && Controls()->controlsEnabled; }, 3000);
    }

    // Linked over BLE (and, with `online`, also online at the cloud), start-up done, unlocked.
    bool OpenBle(bool online = true) {
        if (!OpenHomeReady({.devicePresent = true, .online = online}))
            return false;
        Unlock();
        StepSeconds(1);
        return true;
    }

    // Reached only through the cloud, unlocked.
    bool OpenCloudOnly() {
        if (!OpenHomeReady({.devicePresent = false, .online = true}))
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
        UntilIdle();
        StepSeconds(0.5);
        return Live<P>();
    }

    // The object at `path` under an open page.
    template <typename P> static Runtime::Object* In(std::string_view path) {
        auto* p = Live<P>();
        return p ? p->GetObject().Find(path) : nullptr;
    }
    template <typename P> static std::string TextIn(std::string_view path) {
        auto* p = Live<P>();
        return Text(p ? &p->GetObject() : nullptr, path);
    }
    template <typename P> void TapIn(std::string_view path) {
        auto* p = Live<P>();
        ASSERT_NE(p, nullptr) << "no open page to tap " << path << " in";
        Tap(&p->GetObject(), path);
    }

    // A screen-filling object over the page root standing for the information page.
    static Runtime::Object* InfoPage() {
        auto* root = Zove::UI::UIManager::Instance()->bg.Get();
        auto* page = Runtime::Object::Create("InfoPage", root);
        auto* rect = page->GetComponent<Runtime::RectTransform>();
        if (!rect)
            rect = page->AddComponent<Runtime::RectTransform>();
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        rect->sizeDelta = {0, 0};
        return page;
    }

    // The frames of one command in one direction, as the device received them.
    std::vector<Frame> Received(uint8_t command, uint8_t readWrite) const {
        std::vector<Frame> out;
        for (const auto& f : device->received)
            if (f.command == command && f.readWrite == readWrite)
                out.push_back(f);
        return out;
    }
    // The payloads of the writes of one command, in order.
    std::vector<std::vector<uint8_t>> Writes(uint8_t command) const {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& f : Received(command, WRITE))
            out.push_back(f.data);
        return out;
    }
    size_t Reads(uint8_t command) const { return Received(command, READ).size(); }
    static std::string Hex(const std::vector<uint8_t>& bytes) {
        std::string out;
        static const char* digits = "0123456789ABCDEF";
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (i)
                out += ' ';
            out += digits[bytes[i] >> 4];
            out += digits[bytes[i] & 15];
        }
        return out;
    }
    static std::vector<uint8_t> U16(uint16_t v) {
        return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
    }
    // The commands the cloud relayed to the device, as their upper-case frame texts.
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

    static std::string Text(const Runtime::Object* root, std::string_view path) {
        auto* found = root ? root->Find(path) : nullptr;
        auto* text = found ? found->GetComponent<Runtime::Text>() : nullptr;
        return text ? text->text : std::string("<no text at ") + std::string(path) + ">";
    }
    static std::string Lang(const std::string& key) {
        return Zove::Managers::LanguageManager::Instance()->GetLanguage(key);
    }
    // Frames of 0.1 s until the busy overlay has gone.
    bool UntilIdle() {
        return StepUntil([this] { return !Busy(); }, 100);
    }

    std::shared_ptr<Zove::Testing::RecordingAudioOutput> audio;
};
