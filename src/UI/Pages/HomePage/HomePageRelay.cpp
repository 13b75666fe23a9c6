/*
 * Sends a device command through the cloud by putting the bytes BLE would carry, written as
 * hexadecimal text, into a request addressed by the selected device's BLE MAC. The selection sits
 * in one function-local static shared by the setter, the getter and the send, so a device must be
 * set before a send gets past its first check. Each refusal goes through Refuse, which logs the
 * reason, shows the one toast and yields false.
 */
#include "UI/Pages/HomePage/HomePageRelay.h"

#include "Bluetooth/BLECommunicationManager.h"
#include "Bluetooth/Protocol/BLEFrame.h"
#include "Network/CloudApi.h"
#include "Network/DeviceControlRequest.h"
#include "Network/DeviceControlResponse.h"
#include "Network/NetworkCtrl.h"
#include "Runtime/Log.h"
#include "UI/Components/ToastUI.h"

#include <fmt/format.h>

namespace Zove::UI::Pages {

namespace {

const Runtime::Logger log("HomePageCtrl");

std::optional<Managers::DeviceInfo>& Device() {
    static std::optional<Managers::DeviceInfo> device;
    return device;
}

bool Refuse(uint8_t command, const char* why) {
    log.Error("WiFi命令发送失败(0x{:02X}): {}", command, why);
    Components::ToastUI::Show(HomePageRelay::FAILED_TOAST);
    return false;
}

} // namespace

const std::optional<Managers::DeviceInfo>& HomePageRelay::SelectedDevice() {
    return Device();
}

void HomePageRelay::SetSelectedDevice(std::optional<Managers::DeviceInfo> device) {
    Device() = std::move(device);
}

void HomePageRelay::Reset() {
    Device().reset();
}

std::string HomePageRelay::CommandText(uint8_t command, std::span<const uint8_t> payload) {
    if (payload.size() > Bluetooth::Protocol::BLEFrame::MAX_DATA_LENGTH)
        return {};
    const auto frame = Bluetooth::BLECommunicationManager::GetCommandBytes(command, 0x01, payload);
    std::string text;
    // Two characters per byte: 0x0A becomes "0A", so the leading zero is kept and byte boundaries
    // stay readable without separators.
    text.reserve(frame.size() * 2);
    for (uint8_t b : frame)
        text += fmt::format("{:02X}", b);
    return text;
}

Runtime::Task<bool> HomePageRelay::SendBleCommandByWifiAsync(uint8_t command, std::vector<uint8_t> payload) {
    const auto& device = Device();
    // No device and a device without a MAC both come out as an empty string and are refused alike.
    const std::string mac = device ? device->ble_mac.value_or("") : std::string();
    if (mac.empty())
        co_return Refuse(command, "未选中设备");
    if (payload.size() > Bluetooth::Protocol::BLEFrame::MAX_DATA_LENGTH)
        co_return Refuse(command, "数据过长");
    auto* network = Network::NetworkCtrl::Instance();
    if (!network)
        co_return Refuse(command, "网络错误");

    Network::DeviceControlRequest request;
    request.device_sn = mac;
    request.command = CommandText(command, payload);
    const auto response =
        co_await network->Post<Network::DeviceControlResponse>(Network::CloudApi::DEVICE_COMMAND, request);
    if (Network::DeviceControlResponse::Accepted(response))
        co_return true;
    if (!response.IsSuccess)
        co_return Refuse(command, "网络错误");
    // The conditional yields a temporary, which the const reference keeps alive while the message
    // is read below.
    const auto& data = response.Data ? response.Data->data : std::nullopt;
    const std::string why = data && data->message ? *data->message : std::string("未知错误");
    co_return Refuse(command, why.c_str());
}

} // namespace Zove::UI::Pages
