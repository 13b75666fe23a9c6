#pragma once

#include "App/HomeRig.h"
#include "Managers/LanguageManager.h"
#include "Support/RecordingAudioOutput.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The whole app signed in (HomeRig) with the device frames of one command and a recording stand-in
// of the audio output.
class SettingRig : public HomeRig {
protected:
    using Frame = Platform::SimulatedDevice::Frame;
    static constexpr uint8_t READ = 0x00;
    static constexpr uint8_t WRITE = 0x01;

    void SetUp() override {
        HomeRig::SetUp();
        audio = Zove::Testing::RecordingAudioOutput::Install();
    }
    void TearDown() override {
        Zove::Testing::RecordingAudioOutput::Uninstall();
        HomeRig::TearDown();
    }

    // Signed in up to the home page, with its start-up over (BLE or the cloud-only state).
    bool OpenHomeReady(Options options) {
        if (!OpenHome(options))
            return false;
        if (options.devicePresent)
            return UntilBleReady();
        return StepUntil([] { return Controls() && Controls()->controlsEnabled; }, 3000);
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
    // The commands relayed through the cloud, as their upper-case frame texts.
    std::vector<std::string> Relayed() {
        std::vector<std::string> out;
        for (const auto& r : server.Requests().Matching("POST", "/api/v1/device/command"))
            out.push_back(nlohmann::json::parse(r.body, nullptr, false).value("command", ""));
        return out;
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
