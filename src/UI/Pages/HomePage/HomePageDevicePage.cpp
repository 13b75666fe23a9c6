/*
 * Runs the device picker of the home page: a list of owned and shared devices whose rows swipe
 * left to uncover a menu. Rows handle their own dragging and animation and share one reference to
 * the open row, so opening one closes another. The picker builds the rows, binds their menu
 * buttons and carries out renaming, sharing, pinning and giving back. A tap changes only the
 * picker's own selection; ClosePage compares it with the selection at the start and reopens the
 * home page if they differ. Rows can be destroyed by a reload at any wait, so callbacks hold them
 * weakly.
 */
#include "UI/Pages/HomePage/HomePageDevicePage.h"
#include "Managers/DataBase/JsonRecord.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/BluetoothManager.h"
#include "Core/Loom.h"
#include "Managers/DataBase/PageRecords.h"
#include "Managers/DataBase/ReplyRecords.h"
#include "Managers/LanguageManager.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Templates/ObjectCloner.h"
#include "Runtime/Tween/Tweens.h"
#include "Runtime/UI/Button.h"
#include "Runtime/UI/Events/PointerEventData.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Text.h"
#include "Session/DataManager.h"
#include "UI/Components/LoadingUI.h"
#include "UI/Components/ToastUI.h"
#include "UI/Components/WindowTipCtrl.h"
#include "UI/Pages/DeviceInfoPage/DeviceManagePages.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"
#include "UI/UIManager.h"

#include <algorithm>
#include <exception>

namespace Zove::UI::Pages {

namespace {

using Components::LoadingUI;
using Components::ToastUI;
using Managers::DataManager;
using Managers::DeviceInfo;

// One reference shared by all rows. It is weak, so a destroyed row reads as none open.
Runtime::WeakRef<HomePageDeviceItem>& OpenRow() {
    static Runtime::WeakRef<HomePageDeviceItem> row;
    return row;
}

// A missing device and a device without an address both give an empty string, so callers must rule
// out empty where two unknowns should not match.
std::string MacOf(const std::optional<DeviceInfo>& device) {
    return device ? device->ble_mac.value_or("") : std::string();
}

std::string Text(std::string_view key) {
    auto* language = Managers::LanguageManager::Instance();
    return language ? language->GetLanguage(key) : std::string(key);
}

void SetButtonLabel(Runtime::Button* button, const std::string& name) {
    if (!button)
        return;
    if (auto* label = button->GetObject().GetComponentInChildren<Runtime::Text>(true))
        label->text = name;
}

} // namespace

// ---------------------------------------------------------------- row

HomePageDeviceItem* HomePageDeviceItem::OpenItem() {
    return OpenRow().Get();
}

void HomePageDeviceItem::InitDeviceItem(const DeviceInfo& device, bool isOwner) {
    // Stored first, because SetupMenuButtons reads the pin state from this copy.
    deviceInfo = device;
    if (auto* t = deviceNameText.Get())
        t->text = device.device_name.value_or("");
    if (auto* o = selectedIndicator.Get())
        o->SetActive(false);
    if (auto* o = topIcon.Get())
        o->SetActive(device.is_top);
    SetupMenuButtons(isOwner);
    BindMenuButtonClose();
    InitSwipe();
}

void HomePageDeviceItem::SetupMenuButtons(bool isOwner) {
    if (menuButtons.size() < MENU_BUTTON_COUNT)
        return;
    const bool pinned = deviceInfo && deviceInfo->is_top;
    // Entries follow the index in menuButtons. The owner of an unpinned device sees 0, 1 and 3; a
    // borrower of a pinned one sees 0, 2 and 4.
    const bool shown[MENU_BUTTON_COUNT] = {true, isOwner, !isOwner, !pinned, pinned};
    for (size_t i = 0; i < MENU_BUTTON_COUNT; ++i)
        if (auto* b = menuButtons[i].Get())
            b->GetObject().SetActive(shown[i]);
}

void HomePageDeviceItem::BindMenuButtonClose() {
    if (_menuListenersBound)
        return;
    auto* menu = menuRect.Get();
    if (!menu)
        return;
    // Set only once a menu was found, so a row without one can still bind later, while a repeated
    // init does not add the listeners twice.
    _menuListenersBound = true;
    for (auto* b : menu->GetObject().GetComponentsInChildren<Runtime::Button>(true))
        b->onClick.AddListener(Guard([this] { CloseMenu(); }));
}

void HomePageDeviceItem::StopTween() {
    if (_tweener)
        _tweener->Kill();
    _tweener.reset();
}

// Takes the present layout as the closed position. Children and menu go back to their old places
// first; otherwise the offset of an open row would be recorded as its rest position.
void HomePageDeviceItem::InitSwipe() {
    StopTween();
    auto* menu = menuRect.Get();
    if (!menu)
        return;
    for (auto& c : _contents)
        if (auto* r = c.rect.Get())
            r->anchoredPosition = c.initial;
    // A filled list means an earlier call recorded the menu position; on the first call there is
    // none to restore.
    if (!_contents.empty())
        menu->anchoredPosition = _menuInitPos;
    _contents.clear();
    auto& self = GetObject();
    for (size_t i = 0; i < self.ChildCount(); ++i) {
        auto* child = self.Child(i);
        auto* r = child ? child->GetComponent<Runtime::RectTransform>() : nullptr;
        // The menu is left out because ApplyOffset moves it from its own stored position.
        if (!r || r == menu)
            continue;
        _contents.push_back({r->WeakAs<Runtime::RectTransform>(), r->anchoredPosition});
    }
    menuWidth = menu->Size().x;
    _menuInitPos = menu->anchoredPosition;
    isMenuOpen = false;
    currentOffset = 0.0f;
    // The row counts as closed from here on, so it must not stay registered as the open one.
    if (OpenRow().Get() == this)
        OpenRow().Reset();
}

// Positions are worked out from the rest position and not added up, so repeated calls do not
// drift: a child resting at 20 with offset -80 lands at -60.
void HomePageDeviceItem::ApplyOffset(float offset) {
    currentOffset = offset;
    for (auto& c : _contents)
        if (auto* r = c.rect.Get())
            r->anchoredPosition = {c.initial.x + offset, c.initial.y};
    if (auto* menu = menuRect.Get())
        menu->anchoredPosition = {_menuInitPos.x + offset, _menuInitPos.y};
}

void HomePageDeviceItem::AnimateTo(float target) {
    StopTween();
    // A negative target means opening. The other row has to be closed before this one registers,
    // since afterwards OpenItem would no longer find it.
    if (target < 0.0f) {
        if (auto* other = OpenItem(); other && other != this)
            other->CloseMenu();
        OpenRow() = WeakAs<HomePageDeviceItem>();
    } else if (OpenItem() == this) {
        OpenRow().Reset();
    }
    // Changes when the animation starts, not when it ends, so a click or drag halfway sees where
    // the row is heading.
    isMenuOpen = target < 0.0f;
    // The tween starts from the current offset, so after a drag the row moves on from where it was
    // let go.
    _tweener = Runtime::Tweens::Float([this] { return currentOffset; }, [this](float v) { ApplyOffset(v); },
                                      target, MENU_ANIMATION_SECONDS);
    _tweener->SetEase(Runtime::Ease::OutCubic);
    // Both functions above use this row, so the tween is tied to its lifetime.
    _tweener->Link(Liveness());
}

void HomePageDeviceItem::CloseMenu() {
    // The offset counts too: a row dragged partly open is not flagged as open but still has to
    // slide back. A row at rest starts no tween.
    if (isMenuOpen || currentOffset != 0.0f)
        AnimateTo(0.0f);
}

void HomePageDeviceItem::OnItemClicked() {
    if (auto* other = OpenItem(); other && other != this)
        other->CloseMenu();
    if (isMenuOpen)
        CloseMenu();
}

void HomePageDeviceItem::OnBeginDrag(Runtime::PointerEventData&) {
    // A positive width is also what keeps the limits of the clamp in OnDrag in order.
    if (!menuRect.Get() || menuWidth <= 0.0f)
        return;
    isDragging = true;
    StopTween();
    // Keeps the release at the end of a swipe from counting as a tap on the row. OnEndDrag and
    // OnDisable switch the button on again.
    if (auto* b = button.Get())
        b->interactable = false;
    if (auto* other = OpenItem(); other && other != this)
        other->CloseMenu();
    // The drag starts from the state the stopped animation was heading for: at a width of 150, a
    // row caught while opening starts at -150.
    currentOffset = dragStartOffset = isMenuOpen ? -menuWidth : 0.0f;
}

void HomePageDeviceItem::OnDrag(Runtime::PointerEventData& data) {
    if (!isDragging)
        return;
    // Moves left only, and no further than the menu is wide: at width 240, offset -200 and a step
    // of -60 give -240.
    ApplyOffset(std::clamp(currentOffset + data.delta.x, -menuWidth, 0.0f));
}

void HomePageDeviceItem::OnEndDrag(Runtime::PointerEventData&) {
    if (!isDragging)
        return;
    isDragging = false;
    if (auto* b = button.Get())
        b->interactable = true;
    // Moving right by over a fifth of the width closes, and this is tested first. At width 150, an
    // open row released at -110 has moved 40, more than 30, and closes although it is past a
    // third. From closed, -60 is beyond -50 and opens, while -40 falls back.
    float target = 0.0f;
    if (currentOffset - dragStartOffset > menuWidth / 5.0f)
        target = 0.0f;
    else if (currentOffset < -menuWidth / 3.0f)
        target = -menuWidth;
    AnimateTo(target);
}

void HomePageDeviceItem::OnDisable() {
    // A row hidden in mid-drag could otherwise come back with its button still off.
    if (auto* b = button.Get())
        b->interactable = true;
}

void HomePageDeviceItem::OnDestroy() {
    StopTween();
    // Another row may be the open one by now, so the reference is cleared only if it points here.
    if (OpenItem() == this)
        OpenRow().Reset();
}

// ---------------------------------------------------------------- picker

void HomePageDevicePage::ShowBusy() {
    // The page keeps its own count beside the shared loading display, so that OnDestroy knows how
    // many calls are still to be matched.
    ++_busy;
    LoadingUI::Show();
}

void HomePageDevicePage::HideBusy() {
    // Calls without a matching ShowBusy are ignored, so the page never hides more often than it
    // has shown.
    if (_busy <= 0)
        return;
    --_busy;
    LoadingUI::Hide();
}

void HomePageDevicePage::OnDestroy() {
    // Requests still waiting when the page goes away have left their counts here; each is given
    // back.
    while (_busy > 0)
        HideBusy();
}

void HomePageDevicePage::AddHeader(const std::string& text) {
    auto* prototype = typeTemplate.Get();
    auto* parent = deviceParent.Get();
    if (!prototype || !parent)
        return;
    auto* header = Runtime::ObjectCloner::Clone(*prototype, parent);
    // The template is kept inactive, so the copy has to be switched on.
    header->SetActive(true);
    if (auto* t = header->GetComponentInChildren<Runtime::Text>(true))
        t->text = text;
    typeList.push_back(header->Weak());
}

HomePageDeviceItem* HomePageDevicePage::AddRow(DeviceInfo& device, bool isOwner) {
    // Filled in before the row copies the device, because rows are matched by this address. The
    // caller's entry changes as well.
    if (device.ble_mac.value_or("").empty())
        device.ble_mac = device.device_sn;
    auto* prototype = deviceTemplate.Get();
    auto* parent = deviceParent.Get();
    if (!prototype || !parent)
        return nullptr;
    auto* object = Runtime::ObjectCloner::Clone(*prototype, parent);
    object->SetActive(true);
    auto* row = object->GetComponent<HomePageDeviceItem>();
    if (!row)
        return nullptr;
    row->InitDeviceItem(device, isOwner);
    BindMenuButtons(*row);
    deviceList.push_back(row->WeakAs<HomePageDeviceItem>());
    if (auto* b = row->button.Get()) {
        // The listener holds the row weakly and looks it up on each tap, since a reload may have
        // destroyed it.
        auto weakRow = row->WeakAs<HomePageDeviceItem>();
        b->onClick.AddListener(Guard([this, weakRow] {
            auto* r = weakRow.Get();
            if (!r)
                return;
            // Open menus are closed first; then the tap selects the device.
            r->OnItemClicked();
            OnClickDeviceItem(*r);
        }));
    }
    return row;
}

// Rebuilds the list and settles which device is selected. Owned rows come before shared ones, and
// the choice below relies on that order.
void HomePageDevicePage::InitDeviceList(std::vector<DeviceInfo> owned, std::vector<DeviceInfo> shared,
                                        std::optional<DeviceInfo> selected) {
    const std::string ownedText = Text(OWNED_KEY);
    const std::string sharedText = Text(SHARED_KEY);
    // Both start out equal; ClosePage later compares them to see whether another device was
    // picked.
    lastSelectedDevice = selectedDevice = selected;
    if (auto* o = deviceTemplate.Get())
        o->SetActive(false);
    if (auto* o = typeTemplate.Get())
        o->SetActive(false);
    for (auto& row : deviceList)
        if (auto* r = row.Get())
            Runtime::Object::Destroy(&r->GetObject());
    for (auto& header : typeList)
        if (auto* h = header.Get())
            Runtime::Object::Destroy(h);
    deviceList.clear();
    typeList.clear();

    auto withCount = [](std::string text, size_t n) {
        if (const auto at = text.find("{0}"); at != std::string::npos)
            text.replace(at, 3, std::to_string(n));
        return text;
    };
    if (!owned.empty())
        AddHeader(withCount(ownedText, owned.size()));
    for (auto& device : owned)
        AddRow(device, true);
    if (!shared.empty())
        AddHeader(withCount(sharedText, shared.size()));
    for (auto& device : shared)
        AddRow(device, false);

    // The given device wins if it is still listed, then the first pinned row, then the first row.
    // With rows A, B (pinned) and C and a given D that is gone, B is chosen.
    const std::string givenMac = MacOf(selected);
    std::optional<DeviceInfo> pick;
    bool fromList = false;
    for (auto& row : deviceList)
        if (auto* r = row.Get(); r && selected && r->Mac() == givenMac) {
            pick = selected;
            break;
        }
    if (!pick) {
        fromList = true;
        for (auto& row : deviceList)
            if (auto* r = row.Get(); r && r->deviceInfo && r->deviceInfo->is_top) {
                pick = r->deviceInfo;
                break;
            }
        if (!pick)
            for (auto& row : deviceList)
                if (auto* r = row.Get(); r && r->deviceInfo) {
                    pick = r->deviceInfo;
                    break;
                }
    }
    // With no rows there is no selection, and ClosePage then simply hides the picker.
    if (!pick) {
        selectedDevice.reset();
        if (auto* t = selectedDeviceName.Get())
            t->text.clear();
        return;
    }
    if (fromList && (!selected || MacOf(pick) != givenMac)) {
        // Moved along with the replacement, so ClosePage does not take it for a choice by the user
        // and open the home page once more.
        lastSelectedDevice = pick;
        auto* data = DataManager::Instance();
        if (data) {
            data->selectedDevice = *pick;
            data->SavaSelectedDeviceMac(MacOf(pick));
        }
        if (auto* home = HomePageCtrl::Instance()) {
            home->selectedDevice = pick;
            SetButtonLabel(home->selectDeviceButton.Get(), pick->device_name.value_or(""));
            // The page's link, panels and relay still belong to the old device: start it again
            // for the new one rather than showing one device's name over another's state.
            _log.Info("选中设备已不在列表中，切换到 {} 并重建首页", MacOf(pick));
            if (auto* ui = UIManager::Instance())
                ui->OpenMainPage(UIManager::PageName::homePage);
        }
    }
    selectedDevice = pick;
    ShowPickIndicators();
}

void HomePageDevicePage::ShowPickIndicators() {
    const std::string mac = MacOf(selectedDevice);
    if (auto* t = selectedDeviceName.Get())
        t->text = selectedDevice ? selectedDevice->device_name.value_or("") : std::string();
    // An empty address marks no row; without that test, rows lacking an address would match a
    // selection that lacks one.
    for (auto& row : deviceList)
        if (auto* r = row.Get())
            if (auto* o = r->selectedIndicator.Get())
                o->SetActive(!mac.empty() && r->Mac() == mac);
}

void HomePageDevicePage::OnClickDeviceItem(HomePageDeviceItem& row) {
    if (!row.deviceInfo)
        return;
    // Nothing outside the picker changes yet: the choice takes effect in ClosePage.
    selectedDevice = row.deviceInfo;
    ShowPickIndicators();
}

void HomePageDevicePage::BindMenuButtons(HomePageDeviceItem& item) {
    if (item.menuButtons.size() < HomePageDeviceItem::MENU_BUTTON_COUNT)
        return;
    // The actions look the row up on each click, so a button whose row is gone does nothing.
    const auto row = item.WeakAs<HomePageDeviceItem>();
    auto bind = [&](HomePageDeviceItem::MenuButton which, std::function<void(HomePageDeviceItem&)> action) {
        if (auto* b = item.menuButtons[which].Get())
            b->onClick.AddListener(Guard([row, action] {
                if (auto* r = row.Get())
                    action(*r);
            }));
    };
    bind(HomePageDeviceItem::Rename, [this](HomePageDeviceItem& r) { OpenRenamePage(r); });
    bind(HomePageDeviceItem::Share, [this](HomePageDeviceItem& r) { OpenShareDevicePage(r); });
    bind(HomePageDeviceItem::GiveBack, [this](HomePageDeviceItem& r) { CancelShareBySharedUser(r.Mac()); });
    // The pin actions pass a weak reference on, because ToggleTop waits for the network and the
    // row may be gone by then.
    bind(HomePageDeviceItem::Pin,
         [this](HomePageDeviceItem& r) { ToggleTop(r.WeakAs<HomePageDeviceItem>(), true); });
    bind(HomePageDeviceItem::Unpin,
         [this](HomePageDeviceItem& r) { ToggleTop(r.WeakAs<HomePageDeviceItem>(), false); });
}

void HomePageDevicePage::OpenRenamePage(HomePageDeviceItem& item) {
    auto* prototype = renamePageTemplate.Get();
    if (!prototype || !item.deviceInfo)
        return;
    // One dialog at a time: a further click while it is showing does nothing.
    if (auto* open = currentRenamePage.Get(); open && open->ActiveSelf())
        return;
    auto* dialog = Runtime::ObjectCloner::Clone(*prototype, &GetObject());
    dialog->SetActive(true);
    currentRenamePage = dialog->Weak();
    auto* rename = dialog->GetComponent<RenamePage>();
    if (!rename)
        return;
    // The name can come back after the row was destroyed; then only the reference to the dialog is
    // dropped.
    rename->Init(item.deviceInfo->device_name.value_or(""),
                 Guard([this, row = item.WeakAs<HomePageDeviceItem>()](const std::string& newName) {
                     if (auto* r = row.Get())
                         CloseRenamePage(*r, newName);
                     else
                         currentRenamePage.Reset();
                 }),
                 RenamePage::TYPE_DEVICE, item.Mac());
}

// The name is kept in several copies: the row, the picker's selection and the session. Each is
// updated where it concerns the same device; the label on the home page follows in ClosePage.
void HomePageDevicePage::CloseRenamePage(HomePageDeviceItem& item, const std::string& newName) {
    currentRenamePage.Reset();
    if (!item.deviceInfo)
        return;
    item.deviceInfo->device_name = newName;
    if (auto* t = item.deviceNameText.Get())
        t->text = newName;
    const std::string mac = item.Mac();
    if (selectedDevice && MacOf(selectedDevice) == mac) {
        selectedDevice->device_name = newName;
        if (auto* t = selectedDeviceName.Get())
            t->text = newName;
    }
    if (auto* data = DataManager::Instance(); data && data->selectedDevice.ble_mac.value_or("") == mac)
        data->selectedDevice.device_name = newName;
}

void HomePageDevicePage::OpenShareDevicePage(HomePageDeviceItem& item) {
    auto* prototype = shareDevicePageTemplate.Get();
    if (!prototype || !item.deviceInfo)
        return;
    if (auto* open = currentShareDevicePage.Get(); open && open->ActiveSelf())
        return;
    auto* page = Runtime::ObjectCloner::Clone(*prototype, &GetObject());
    page->SetActive(true);
    currentShareDevicePage = page->Weak();
    if (auto* share = page->GetComponent<ShareDevicePage>())
        share->Init(item.Mac());
}

Runtime::Task<> HomePageDevicePage::ToggleTop(Runtime::WeakRef<HomePageDeviceItem> item, bool isTop) {
    auto* row = item.Get();
    if (!row || !row->deviceInfo)
        co_return;
    // Copied before the first wait, after which the row may no longer exist.
    const std::string mac = row->Mac();
    if (mac.empty()) {
        _log.Error("置顶失败: 设备MAC为空");
        co_return;
    }
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return;
    ShowBusy();
    using Reply = Managers::ResponseModels::NoDataResponse;
    // Means that the cloud accepted the change, for unpinning as well as pinning.
    bool pinned = false;
    // Named, not a temporary of the awaited call: the coroutine frame owns it once.
    const Managers::DeviceTopRequest request{mac, isTop};
    try {
        const auto response = co_await network->Put<Reply>(Network::CloudApi::DEVICE_TOP, request);
        HideBusy();
        Network::ResponseCodeHandler::HandleResponse<Reply>(response,
                                                            [&pinned](const Reply&) { pinned = true; });
    } catch (const std::exception& e) {
        HideBusy();
        _log.Error(std::string("置顶请求异常: ") + e.what());
    }
    if (!pinned)
        co_return;
    auto* home = HomePageCtrl::Instance();
    if (!home)
        co_return;
    // The home page may be replaced during this wait, so its instance is fetched again afterwards.
    // InitDeviceList then destroys the rows, so the row pointer from above must not be used any
    // more.
    co_await home->FetchDeviceList();
    // The list reloaded: the picker shows it as the home page now has it.
    if (auto* h = HomePageCtrl::Instance())
        InitDeviceList(h->OwnedDevices, h->SharedDevices, h->selectedDevice);
}

void HomePageDevicePage::CancelShareBySharedUser(const std::string& mac) {
    // The confirmation callback takes no argument, so the address waits in this member until the
    // user agrees.
    cancelShareDeviceMac = mac;
    auto* tip = cancelShareTip.Get();
    if (!tip)
        return;
    tip->Init(Guard([this] { CancelShareAsyncBySharedUser(); }), Guard([this] {
                  if (auto* t = cancelShareTip.Get())
                      t->GetObject().SetActive(false);
              }));
    tip->GetObject().SetActive(true);
}

Runtime::Task<> HomePageDevicePage::CancelShareAsyncBySharedUser() {
    // Closed before the request starts, so it cannot be confirmed again while the reply is
    // awaited.
    if (auto* t = cancelShareTip.Get())
        t->GetObject().SetActive(false);
    auto* network = Network::NetworkCtrl::Instance();
    auto* data = DataManager::Instance();
    if (!network || !data)
        co_return;
    ShowBusy();
    Managers::ShareDeviceRequest request;
    request.device_sn = cancelShareDeviceMac;
    request.target_user_id = data->UserId();
    request.owner_id = "-1";
    using Reply = Managers::ResponseModels::NoDataResponse;
    bool given = false;
    try {
        const auto response = co_await network->Post<Reply>(Network::CloudApi::DEVICE_UNSHARE, request);
        Network::ResponseCodeHandler::HandleResponse<Reply>(
            response, [&given](const Reply&) { given = true; },
            [this](int code, const std::string&) {
                _log.Warning("取消共享失败: {}", code);
                ToastUI::ShowText(std::to_string(code));
            });
    } catch (const std::exception& e) {
        _log.Error(std::string("取消共享异常: ") + e.what());
    }
    // Reached after a reply and after a caught exception alike, which matches the ShowBusy above.
    HideBusy();
    // After a refusal or an exception the picker stays open with its list unchanged.
    if (!given)
        co_return;
    ToastUI::Show(GIVEN_BACK_TOAST);
    auto* bt = Bluetooth::BluetoothManager::Instance();
    auto* comm = Bluetooth::BLECommunicationManager::Instance();
    // The link is to the device given back when it is the device the link was aimed at.
    if (bt && comm && bt->IsConnected() && bt->aimMac == cancelShareDeviceMac) {
        // Removing the user needs the link, so the disconnect waits for the device's answer.
        comm->UnregisterUser(data->UserId(),
                             Guard([this](Bluetooth::Protocol::UnregisterUserResponse result) {
                                 Core::Loom::QueueOnMainThread(Guard([this, result] {
                                     if (result.IsSuccess()) {
                                         if (auto* b = Bluetooth::BluetoothManager::Instance())
                                             b->Disconnect(false);
                                     } else {
                                         _log.Warning("设备端注销用户失败: {}", result.Status);
                                     }
                                     // Runs whether or not the device agreed, because the cloud
                                     // has already accepted the return.
                                     StartRoutine(BackToHomePage());
                                 }));
                             }));
        co_return;
    }
    // Without a link to this device there is nothing to unregister, so the way home starts at
    // once.
    StartRoutine(BackToHomePage());
}

Runtime::Task<> HomePageDevicePage::BackToHomePage() {
    ShowBusy();
    co_await Runtime::WaitSeconds(BACK_HOME_SECONDS);
    // Zeroed together with the forced hide, so OnDestroy does not give back counts that are
    // already gone.
    _busy = 0;
    LoadingUI::ForceHide();
    if (auto* ui = UIManager::Instance())
        ui->OpenMainPage(UIManager::PageName::homePage);
}

void HomePageDevicePage::ClosePage() {
    // Carries a name changed in the picker over to the home page and the session, if they hold the
    // same device. This comes first because the page may then close without being rebuilt.
    if (selectedDevice) {
        const std::string mac = MacOf(selectedDevice);
        const std::string name = selectedDevice->device_name.value_or("");
        if (auto* home = HomePageCtrl::Instance(); home && MacOf(home->selectedDevice) == mac) {
            home->selectedDevice->device_name = name;
            SetButtonLabel(home->selectDeviceButton.Get(), name);
        }
        if (auto* data = DataManager::Instance(); data && data->selectedDevice.ble_mac.value_or("") == mac)
            data->selectedDevice.device_name = name;
    }
    // With the same device as at the start, or none, hiding the picker is enough and the running
    // home page is kept.
    if (!selectedDevice || MacOf(selectedDevice) == MacOf(lastSelectedDevice)) {
        GetObject().SetActive(false);
        if (auto* ui = UIManager::Instance())
            ui->ClearBackAction();
        return;
    }
    // Saved before the home page opens again, so the new choice is already on record when it
    // starts.
    if (auto* data = DataManager::Instance())
        data->SavaSelectedDeviceMac(MacOf(selectedDevice));
    if (auto* ui = UIManager::Instance())
        ui->OpenMainPage(UIManager::PageName::homePage);
}

void HomePageDevicePage::AddNewDevice() {
    if (auto* ui = UIManager::Instance())
        ui->OpenPage(UIManager::PageName::connectDevicePage, {}, false);
}

} // namespace Zove::UI::Pages
