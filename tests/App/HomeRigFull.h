#pragma once

#include "App/HomeRig.h"
#include "UI/Pages/HomePage/CheckPasswordPage.h"
#include "UI/Pages/HomePage/HomePageChartsCtrl.h"
#include "UI/Pages/HomePage/HomePageDevicePage.h"

#include <string>

// The home rig with the charts, the last-kill line, the badge, the password panel on the lock
// plane and the device picker in its template.
class HomeRigFull : public HomeRig {
protected:
    static std::string Chart(int i, int bars) {
        return R"({"name": "Chart)" + std::to_string(i) + R"(", "active": false,
          "components": [{"type": "Barchart", "dataCount": )" +
               std::to_string(bars) + R"(, "sonTemplate": {"ref": "Normal/Charts/Bar"},
            "parent": {"ref": "Normal/Charts/Chart)" +
               std::to_string(i) + R"("}}]})";
    }

    std::string Template() const override {
        std::string t = HomeTemplate();
        const std::string members = R"("fovSettingPage": {"ref": "Templates/Fov"},
    "chartsCtrl": {"ref": "Normal/Charts"}, "lastRecordTimeTexts": {"ref": "Normal/LastKill"},
    "tipPoint": {"ref": "Normal/TipPoint"}, "selectDevicePage": {"ref": "Picker"}})";
        t.replace(t.find(R"("fovSettingPage": {"ref": "Templates/Fov"}})"),
                  std::string(R"("fovSettingPage": {"ref": "Templates/Fov"}})").size(), members);
        const std::string normalChildren =
            R"({"name": "LastKill", "components": [{"type": "Text", "richText": true}]},
      {"name": "TipPoint", "active": false},
      {"name": "Charts", "components": [{"type": "HomePageChartsCtrl",
        "barcharts": [{"ref": "Normal/Charts/Chart0"}, {"ref": "Normal/Charts/Chart1"},
                      {"ref": "Normal/Charts/Chart2"}, {"ref": "Normal/Charts/Chart3"}],
        "radarHeatmap": {"ref": "Normal/Charts/Heatmap"}, "totalText": {"ref": "Normal/Charts/Total"},
        "changeChartBtns": [{"ref": "Normal/Charts/Tabs/S0"}, {"ref": "Normal/Charts/Tabs/S1"},
                            {"ref": "Normal/Charts/Tabs/S2"}, {"ref": "Normal/Charts/Tabs/S3"},
                            {"ref": "Normal/Charts/Tabs/N0"}, {"ref": "Normal/Charts/Tabs/N1"},
                            {"ref": "Normal/Charts/Tabs/N2"}, {"ref": "Normal/Charts/Tabs/N3"}]}],
        "children": [
          {"name": "Bar", "active": false, "components": [{"type": "Image", "imageType": "Filled"}]},
          )" +
            Chart(0, 24) + ",\n" + Chart(1, 7) + ",\n" + Chart(2, 31) + ",\n" + Chart(3, 12) + R"(,
          {"name": "Total", "components": [{"type": "Text"}]},
          {"name": "Heatmap", "components": [{"type": "RadarHeatmap",
             "heatPointTemplate": {"ref": "Normal/Charts/Heatmap/Point"},
             "heatPointContainer": {"ref": "Normal/Charts/Heatmap/Points"}}],
           "children": [{"name": "Point", "active": false}, {"name": "Points"}]},
          {"name": "Tabs", "children": [{"name": "S0"}, {"name": "S1"}, {"name": "S2"}, {"name": "S3"},
                                        {"name": "N0"}, {"name": "N1"}, {"name": "N2"}, {"name": "N3"}]}]},
      {"name": "DeviceCtrl")";
        t.replace(t.find(R"({"name": "DeviceCtrl")"), std::string(R"({"name": "DeviceCtrl")").size(),
                  normalChildren);
        const std::string plane = R"({"name": "LockButtonPlane", "active": false, "children": [
      {"name": "Check", "components": [{"type": "CheckPasswordPage",
          "passwordInput": {"ref": "LockButtonPlane/Check/Input"}, "errorText": {"ref": "LockButtonPlane/Check/Error"},
          "plane": {"ref": "LockButtonPlane"}}],
        "children": [
          {"name": "Input", "components": [{"type": "InputField", "contentType": "Password",
             "textComponent": {"ref": "LockButtonPlane/Check/Input/Text"}}],
           "children": [{"name": "Text", "components": [{"type": "Text"}]}]},
          {"name": "Error", "components": [{"type": "Text"}]}]}]},
    {"name": "Picker", "active": false, "components": [{"type": "HomePageDevicePage",
        "deviceTemplate": {"ref": "Picker/Row"}, "typeTemplate": {"ref": "Picker/Header"},
        "deviceParent": {"ref": "Picker/List"}, "selectedDeviceName": {"ref": "Picker/Name"},
        "cancelShareTip": {"ref": "Picker/Tip"}}],
      "children": [
        {"name": "Name", "components": [{"type": "Text"}]},
        {"name": "Header", "components": [{"type": "Text"}]},
        {"name": "List"},
        {"name": "Row", "components": [{"type": "Button"}, {"type": "HomePageDeviceItem",
            "deviceNameText": {"ref": "Picker/Row/Content/Name"}, "topIcon": {"ref": "Picker/Row/Content/Top"},
            "selectedIndicator": {"ref": "Picker/Row/Content/Check"}, "menuRect": {"ref": "Picker/Row/Menu"},
            "button": {"ref": "Picker/Row"},
            "menuButtons": [{"ref": "Picker/Row/Menu/Rename"}, {"ref": "Picker/Row/Menu/Share"},
                            {"ref": "Picker/Row/Menu/GiveBack"}, {"ref": "Picker/Row/Menu/Pin"},
                            {"ref": "Picker/Row/Menu/Unpin"}]}],
         "children": [
           {"name": "Content", "rect": {"sizeDelta": [900, 150]}, "children": [
             {"name": "Name", "components": [{"type": "Text"}]}, {"name": "Top"}, {"name": "Check"}]},
           {"name": "Menu", "rect": {"anchoredPosition": [600, 0], "sizeDelta": [300, 150]}, "children": [
             {"name": "Rename", "components": [{"type": "Button"}]}, {"name": "Share", "components": [{"type": "Button"}]},
             {"name": "GiveBack", "components": [{"type": "Button"}]}, {"name": "Pin", "components": [{"type": "Button"}]},
             {"name": "Unpin", "components": [{"type": "Button"}]}]}]},
        {"name": "Tip", "active": false, "components": [{"type": "WindowTipCtrl",
            "confirmButton": {"ref": "Picker/Tip/Ok"}, "cancelButton": {"ref": "Picker/Tip/Cancel"}}],
         "children": [{"name": "Ok", "components": [{"type": "Button"}]},
                      {"name": "Cancel", "components": [{"type": "Button"}]}]}]})";
        t.replace(t.find(R"({"name": "LockButtonPlane", "active": false})"),
                  std::string(R"({"name": "LockButtonPlane", "active": false})").size(), plane);
        return t;
    }

    static Zove::UI::Pages::HomePageChartsCtrl* Charts() {
        return Page() ? Page()->chartsCtrl.Get() : nullptr;
    }
    static Zove::UI::Pages::HomePageDevicePage* Picker() {
        auto* picker = Page() ? Page()->selectDevicePage.Get() : nullptr;
        return picker ? picker->GetComponent<Zove::UI::Pages::HomePageDevicePage>() : nullptr;
    }
    static Zove::UI::Pages::CheckPasswordPage* Password() {
        auto* plane = Page() ? Page()->LockButtonPlane.Get() : nullptr;
        return plane ? plane->GetComponentInChildren<Zove::UI::Pages::CheckPasswordPage>(true) : nullptr;
    }
    // Everything the home page loads at start has come back.
    bool UntilSettled() {
        return StepUntil([this] {
            auto* page = Page();
            auto* none = page ? page->noDevicePage.Get() : nullptr;
            return page && (page->selectedDevice || (none && none->ActiveSelf())) && !Busy();
        });
    }
};
