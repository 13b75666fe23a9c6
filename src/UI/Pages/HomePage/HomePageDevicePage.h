/*
 * Declares a list row that slides under a horizontal drag to uncover its menu, and the page that
 * holds the rows, the picked device and the dialogs opened from a row. Device data is held by
 * value in optionals, while scene objects are held through weak references that can empty when
 * their target is destroyed. Work that may outlast a call returns a Task; the rest returns at
 * once.
 */
#pragma once

#include "Managers/DataBase/DeviceRecords.h"
#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"
#include "Runtime/Log.h"
#include "Runtime/Math.h"
#include "Runtime/Task.h"
#include "Runtime/UI/Events/EventHandlers.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Runtime {
class Button;
class Object;
class RectTransform;
class Text;
class Tween;
} // namespace Runtime

namespace Zove::UI::Components {
class WindowTipCtrl;
}

namespace Zove::UI::Pages {

class HomePageDevicePage;

// One row of the device picker. Swiped left it reveals its menu (rename, share, give back,
// pin, unpin); at most one row is open at a time.
class HomePageDeviceItem : public Runtime::Component,
                           public Runtime::IBeginDragHandler,
                           public Runtime::IDragHandler,
                           public Runtime::IEndDragHandler {
public:
    static constexpr double MENU_ANIMATION_SECONDS = 0.25;
    // The count is written out instead of following from the last entry, so a sixth button means
    // raising it to 6 by hand.
    enum MenuButton { Rename = 0, Share = 1, GiveBack = 2, Pin = 3, Unpin = 4, MENU_BUTTON_COUNT = 5 };

    // The row owns none of these widgets: fetch each with Get() and test the result before using
    // it.
    Runtime::WeakRef<Runtime::Text> deviceNameText;
    Runtime::WeakRef<Runtime::Object> topIcon;
    Runtime::WeakRef<Runtime::Object> selectedIndicator;
    Runtime::WeakRef<Runtime::RectTransform> menuRect;
    std::vector<Runtime::WeakRef<Runtime::Button>> menuButtons;
    Runtime::WeakRef<Runtime::Button> button;
    // This is the row's own copy, so a rename or pin stored elsewhere does not appear here until
    // it is written here too.
    std::optional<Managers::DeviceInfo> deviceInfo;

    float menuWidth = 0.0f;
    float currentOffset = 0.0f;
    float dragStartOffset = 0.0f;
    bool isMenuOpen = false;
    bool isDragging = false;

    // The row whose menu is open or opening, or none.
    static HomePageDeviceItem* OpenItem();

    void InitDeviceItem(const Managers::DeviceInfo& device, bool isOwner);
    void SetupMenuButtons(bool isOwner);
    void BindMenuButtonClose();
    void InitSwipe();
    void ApplyOffset(float offset);
    void AnimateTo(float target);
    void CloseMenu();
    void OnItemClicked();
    // Gives an empty string both when the row has no device and when its device has no BLE
    // address. Two such rows would compare equal, so test for empty before matching rows by this
    // value.
    std::string Mac() const { return deviceInfo ? deviceInfo->ble_mac.value_or("") : std::string(); }

    void OnBeginDrag(Runtime::PointerEventData& data) override;
    void OnDrag(Runtime::PointerEventData& data) override;
    void OnEndDrag(Runtime::PointerEventData& data) override;

protected:
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct Content {
        Runtime::WeakRef<Runtime::RectTransform> rect;
        Runtime::Vector2 initial;
    };
    void StopTween();
    std::vector<Content> _contents;
    Runtime::Vector2 _menuInitPos;
    // Ownership is shared, so the tween object exists at least as long as the row holds this
    // pointer, even after it has finished.
    std::shared_ptr<Runtime::Tween> _tweener;
    bool _menuListenersBound = false;
};

// The device picker: the user's own devices and those shared with the user, a pick that becomes
// the home page's device when the picker closes, and the rows' menus.
class HomePageDevicePage : public Runtime::Component {
public:
    static constexpr const char* OWNED_KEY = "100148";
    static constexpr const char* SHARED_KEY = "100149";
    static constexpr const char* GIVEN_BACK_TOAST = "100206";
    static constexpr double BACK_HOME_SECONDS = 2.0;

    Runtime::WeakRef<Runtime::Object> deviceTemplate;
    Runtime::WeakRef<Runtime::Object> typeTemplate;
    Runtime::WeakRef<Runtime::Object> deviceParent;
    Runtime::WeakRef<Runtime::Text> selectedDeviceName;
    Runtime::WeakRef<Runtime::Object> renamePageTemplate;
    Runtime::WeakRef<Runtime::Object> shareDevicePageTemplate;
    Runtime::WeakRef<Components::WindowTipCtrl> cancelShareTip;

    // Entries stay in the list when their row is destroyed and then give null, so the size is not
    // a count of living rows.
    std::vector<Runtime::WeakRef<HomePageDeviceItem>> deviceList;
    std::vector<Runtime::WeakRef<Runtime::Object>> typeList;
    // The two selections are separate copies: changing one leaves the other, and the rows' own
    // deviceInfo, as they were.
    std::optional<Managers::DeviceInfo> lastSelectedDevice;
    std::optional<Managers::DeviceInfo> selectedDevice;
    Runtime::WeakRef<Runtime::Object> currentRenamePage;
    Runtime::WeakRef<Runtime::Object> currentShareDevicePage;
    std::string cancelShareDeviceMac;

    // Lists and selection arrive by value, so elements can be passed to AddRow, which takes a
    // modifiable reference, without changing the caller's data.
    void InitDeviceList(std::vector<Managers::DeviceInfo> ownedDevices,
                        std::vector<Managers::DeviceInfo> sharedDevices,
                        std::optional<Managers::DeviceInfo> selected);
    void OnClickDeviceItem(HomePageDeviceItem& row);
    void BindMenuButtons(HomePageDeviceItem& item);
    void OpenRenamePage(HomePageDeviceItem& item);
    // Called by the rename dialog once the cloud took the new name.
    void CloseRenamePage(HomePageDeviceItem& item, const std::string& newName);
    void OpenShareDevicePage(HomePageDeviceItem& item);
    // Takes a weak reference where the immediate handlers take a plain one, because the row can be
    // destroyed while the task waits. Fetch it again after each wait.
    Runtime::Task<> ToggleTop(Runtime::WeakRef<HomePageDeviceItem> item, bool isTop);
    void CancelShareBySharedUser(const std::string& mac);
    Runtime::Task<> CancelShareAsyncBySharedUser();
    Runtime::Task<> BackToHomePage();
    void ClosePage();
    void AddNewDevice();

protected:
    void OnDestroy() override;

private:
    // The returned pointer does not own the row; keep a WeakRef if it must outlast the call.
    HomePageDeviceItem* AddRow(Managers::DeviceInfo& device, bool isOwner);
    void AddHeader(const std::string& text);
    void ShowPickIndicators();
    // An int leaves room for overlapping waits where a flag would not, so match each ShowBusy with
    // one HideBusy, on early exits too.
    int _busy = 0;
    void ShowBusy();
    void HideBusy();
    Runtime::Logger _log{"HomePageDevicePage"};
};

} // namespace Zove::UI::Pages
