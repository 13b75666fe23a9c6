#pragma once

#include "Runtime/Component.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"
#include "UI/Components/UpdateLoadingUI.h"
#include "UI/UIManager.h"

#include <string>
#include <string_view>
#include <vector>

// Writes to the log when its object starts or stops showing, in order with every other line.
class PanelProbe : public Runtime::Component {
public:
    std::string name;

protected:
    void OnEnable() override { Runtime::Log::Info("[PanelProbe] " + name + " shown"); }
    void OnDisable() override { Runtime::Log::Info("[PanelProbe] " + name + " hidden"); }
};

// The shell's toast, busy and progress overlays and page manager, as the layers above use them,
// for tests that check what the user sees: the toast's line and the panels' probes go to the
// log, and Seen() reads them back in order.
class ShellOverlays {
public:
    Zove::UI::Components::ToastUI* toast = nullptr;
    Zove::UI::Components::LoadingUI* busy = nullptr;
    Zove::UI::Components::UpdateLoadingUI* progress = nullptr;
    Runtime::Text* percent = nullptr;
    Zove::UI::UIManager* ui = nullptr;

    explicit ShellOverlays(bool withPageManager = true) {
        auto* toastRoot = Runtime::Object::Create("ToastUI");
        auto* toastPanel = Runtime::Object::Create("toastPanel", toastRoot);
        auto* rect = toastPanel->AddComponent<Runtime::RectTransform>();
        auto* text = Runtime::Object::Create("messageText", toastPanel)->AddComponent<Runtime::Text>();
        {
            Runtime::AwakeBatch batch;
            toast = toastRoot->AddComponent<Zove::UI::Components::ToastUI>();
            toast->toastPanel = rect->WeakAs<Runtime::RectTransform>();
            toast->messageText = text->WeakAs<Runtime::Text>();
        }

        auto* busyRoot = Runtime::Object::Create("LoadingUI");
        busy = busyRoot->AddComponent<Zove::UI::Components::LoadingUI>();
        busy->loadingPanel = ProbedPanel("busy", busyRoot)->Weak();

        auto* progressRoot = Runtime::Object::Create("UpdateLoadingUI");
        progress = progressRoot->AddComponent<Zove::UI::Components::UpdateLoadingUI>();
        auto* progressPanel = ProbedPanel("progress", progressRoot);
        progress->loadingPanel = progressPanel->Weak();
        percent = Runtime::Object::Create("precent", progressRoot)->AddComponent<Runtime::Text>();
        progress->precent = percent->WeakAs<Runtime::Text>();

        if (withPageManager)
            ui = Runtime::Object::Create("UIManager")->AddComponent<Zove::UI::UIManager>();
    }

    // What the log shows, in order: "toast:<text>", "busy shown", "busy hidden", "progress
    // shown", "progress hidden", "open:<page>" and "step:<start-up step>".
    static std::vector<std::string> Seen(const Runtime::LogCapture& logs) {
        static constexpr std::pair<std::string_view, std::string_view> kinds[] = {
            {"[ToastUI] 提示: ", "toast:"},
            {"[PanelProbe] ", ""},
            {"[UIManager] 打开页面：", "open:"},
            {"[AppStartup] 启动步骤: ", "step:"},
        };
        std::vector<std::string> seen;
        for (const auto& entry : logs.Entries()) {
            for (const auto& [prefix, label] : kinds) {
                if (entry.text.starts_with(prefix))
                    seen.push_back(std::string(label) + entry.text.substr(prefix.size()));
            }
        }
        return seen;
    }
    // The shown lines that start with the prefix.
    static std::vector<std::string> Seen(const Runtime::LogCapture& logs, std::string_view prefix) {
        std::vector<std::string> out;
        for (auto& line : Seen(logs))
            if (line.starts_with(prefix))
                out.push_back(line);
        return out;
    }
    // Texts of the toasts shown.
    static std::vector<std::string> Toasts(const Runtime::LogCapture& logs) {
        std::vector<std::string> out;
        for (auto& line : Seen(logs, "toast:"))
            out.push_back(line.substr(6));
        return out;
    }
    static size_t Count(const Runtime::LogCapture& logs, std::string_view line) {
        size_t n = 0;
        for (auto& seen : Seen(logs))
            n += seen == line;
        return n;
    }

    // Makes the page manager read as showing the home page (or not).
    void ShowHomePage(bool shown) {
        if (!ui)
            return;
        ui->nowPageName =
            shown ? Zove::UI::UIManager::PageName::homePage : Zove::UI::UIManager::PageName::nullPage;
        if (shown && !_homePage)
            _homePage = Runtime::Object::Create("homePage")->Weak();
        ui->nowPage = shown ? _homePage : Runtime::WeakRef<Runtime::Object>{};
    }

private:
    // Starts hidden, so that only real showing and hiding reach the log.
    static Runtime::Object* ProbedPanel(const std::string& name, Runtime::Object* parent) {
        auto* panel = Runtime::Object::Create(name + "Panel", parent);
        panel->SetActive(false);
        panel->AddComponent<PanelProbe>()->name = name;
        return panel;
    }

    Runtime::WeakRef<Runtime::Object> _homePage;
};
