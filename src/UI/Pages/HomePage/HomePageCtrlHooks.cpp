/*
 * Refreshes the parts of the home page that show device settings and unread messages. The angle,
 * lens and light refreshes each have two sources: without a relay they ask the device over
 * Bluetooth, and with one they queue a UI update that reads the cached device configuration. The
 * safety refresh only queues a repaint, and the message query sets the unread dot from the cloud's
 * reply.
 */
#include "Bluetooth/BLECommunicationManager.h"
#include "Managers/DataBase/JsonRecord.h"
#include "Managers/DataBase/MessageRecords.h"
#include "Network/CloudApi.h"
#include "Network/NetworkCtrl.h"
#include "Network/ResponseCodeHandler.h"
#include "Runtime/Object.h"
#include "Session/DataManager.h"
#include "UI/Pages/HomePage/FovSettingPage.h"
#include "UI/Pages/HomePage/HomePageCtrl.h"
#include "UI/Pages/HomePage/LensSettingPage.h"
#include "UI/Pages/HomePage/LightSettingPage.h"
#include "UI/Pages/HomePage/SafetySettingPage.h"
#include "UI/Pages/HomePage/SettingPageFlags.h"

namespace Zove::UI::Pages {

namespace {

using Bluetooth::BLECommunicationManager;
using Managers::DataManager;

} // namespace

bool HomePageCtrl::IsSettingPageActive() {
    return SettingPageFlags::scheduleActive || FovSettingPage::IsSettingPageActive() ||
           LensSettingPage::IsSettingPageActive() || LightSettingPage::IsSettingPageActive() ||
           SafetySettingPage::IsSettingPageActive();
}

void HomePageCtrl::RefreshAngleControl() {
    _log.Info("刷新视场角显示");
    if (!UsesRelay()) {
        // No callback is passed, so on the Bluetooth path this method itself puts nothing on
        // screen.
        if (auto* comm = BLECommunicationManager::Instance())
            comm->ReadAngleControl(nullptr);
        return;
    }
    ScheduleUIUpdate([this] {
        auto* data = DataManager::Instance();
        // The cached angle is in tenths and the cast drops the fraction: 905 is shown as 90. A
        // missing value gives 0.
        if (auto* c = deviceCtrl.Get())
            c->InitFovText(data ? static_cast<int>(data->deviceConfig.fov_angle.value_or(0) * 0.1) : 0);
    });
}

void HomePageCtrl::RefreshLensControl() {
    _log.Info("刷新探测距离显示");
    if (!UsesRelay()) {
        if (auto* comm = BLECommunicationManager::Instance())
            comm->ReadDistanceControl(nullptr);
        return;
    }
    ScheduleUIUpdate([this] {
        auto* data = DataManager::Instance();
        auto* c = deviceCtrl.Get();
        if (!c)
            return;
        if (!data) {
            c->InitLensText(0.0f, 0);
            return;
        }
        // Unlike the angle, the distance keeps its fraction: a cached 45 is passed on as 4.5, with
        // the user's unit setting beside it.
        c->InitLensText(static_cast<float>(data->deviceConfig.detection_distance.value_or(0)) * 0.1f,
                        data->userInfo.unit_system);
    });
}

void HomePageCtrl::RefreshLightControl() {
    _log.Info("刷新补光灯显示");
    if (!UsesRelay()) {
        if (auto* comm = BLECommunicationManager::Instance())
            comm->ReadFillLightControl(nullptr);
        return;
    }
    ScheduleUIUpdate([this] {
        auto* data = DataManager::Instance();
        // An unset flag and a missing session both show the light as off.
        if (auto* c = deviceCtrl.Get())
            c->InitLightText(data && data->deviceConfig.fill_light_enable.value_or(false));
    });
}

void HomePageCtrl::RefreshSafetyUI() {
    _log.Info("刷新安全设置显示");
    ScheduleUIUpdate([this] { RepaintIndicators(); });
}

Runtime::Task<> HomePageCtrl::GetMessageTypeList() {
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return;
    ShowBusy(Busy::General);
    using Reply = Managers::ResponseModels::MessageTypeDataListResponse;
    const auto response = co_await network->Get<Reply>(Network::CloudApi::NOTIFICATIONS_UNREAD_COUNT);
    Network::ResponseCodeHandler::HandleResponse<Reply>(
        response,
        [this](const Reply& reply) {
            // One count above zero is enough: 0, 2 and 0 light the dot. A reply without data
            // clears it, as a failure does.
            const bool unread = reply.data && (reply.data->device > 0 || reply.data->warning > 0 ||
                                               reply.data->announcement > 0);
            if (auto* dot = tipPoint.Get())
                dot->SetActive(unread);
        },
        [this](int, const std::string&) {
            if (auto* dot = tipPoint.Get())
                dot->SetActive(false);
        });
    HideBusy(Busy::General);
}

} // namespace Zove::UI::Pages
