/*
 * Offers the current firmware, starts a transfer of it to a device and streams that transfer's
 * progress as server-sent events. Push stores an OtaTransfer and returns its id, with which the
 * client then opens Progress. Nothing here advances a transfer in the background: the percentages
 * come from d.otaSteps, and a transfer becomes finished through the callback that Progress hands
 * over with its stream. Until then Push refuses another transfer for the same device.
 */
#include "cloud/OtaApi.h"

#include "cloud/Records.h"

#include <algorithm>

#include <fmt/format.h>

namespace ZoveCloud {

namespace {

constexpr int INVALID_STATUS = 608;

std::string Event(const nlohmann::json& record) {
    // The blank line ends the event. dump() without an indent stays on one line and escapes line
    // breaks inside strings, so one data line is enough.
    return "data: " + record.dump() + "\n\n";
}

} // namespace

void OtaApi::Register(Router& router) {
    router.Add("GET", "/api/v1/ota/latest", Access::Token,
               [this](const ApiCall& call) { return Latest(call); });
    router.Add("POST", "/api/v1/ota/push", Access::Token, [this](const ApiCall& call) { return Push(call); });
    router.Add("GET", "/api/v1/ota/transfer/([^/]+)/progress", Access::TokenOrQuery,
               [this](const ApiCall& call) { return Progress(call); });
}

ApiReply OtaApi::Latest(const ApiCall& call) {
    return _state.With([&](CloudData& d) {
        if (!d.firmware) {
            return ApiReply::NotFound();
        }
        // download_url ends in filePath, the same key that Push looks up in d.files for the size.
        return ApiReply::Ok({{"version", d.firmware->version},
                             {"download_url", call.baseUrl + "/files/" + d.firmware->filePath},
                             {"md5", d.firmware->md5},
                             {"release_notes", d.firmware->releaseNotes}});
    });
}

ApiReply OtaApi::Push(const ApiCall& call) {
    auto body = call.JsonObject();
    auto mac = body ? ApiCall::Text(*body, "ble_mac") : std::nullopt;
    auto version = body ? ApiCall::Text(*body, "version") : std::nullopt;
    if (!mac || !version) {
        return ApiReply::BadParam();
    }
    return _state.With([&](CloudData& d) {
        Device* device = d.FindDevice(*mac);
        if (!device) {
            return ApiReply::NotFound();
        }
        if (!d.CanUse(*device, call.userId)) {
            return ApiReply::Forbidden();
        }
        // Only the current release can be pushed; an older version is refused even if its file is
        // still stored.
        if (!d.firmware || d.firmware->version != *version) {
            return ApiReply::BadParam("没有该固件版本");
        }
        // Comes before the online test, so for a device that went offline in mid-transfer the
        // client still gets the id of the running one.
        auto running = std::find_if(d.transfers.begin(), d.transfers.end(), [&](const OtaTransfer& t) {
            return t.deviceSn == device->bleMac && !t.finished;
        });
        if (running != d.transfers.end()) {
            return ApiReply::Error(INVALID_STATUS, fmt::format("设备正在升级中, transferId={}", running->id));
        }
        if (!device->online) {
            return ApiReply::Error(INVALID_STATUS, "设备不在线");
        }
        OtaTransfer transfer;
        transfer.id = d.NewId("T");
        transfer.deviceSn = device->bleMac;
        transfer.version = *version;
        // Without a stored file the transfer goes ahead and fileSize keeps its default.
        if (auto it = d.files.find(d.firmware->filePath); it != d.files.end()) {
            transfer.fileSize = static_cast<long long>(it->second.bytes.size());
        }
        d.transfers.push_back(transfer);
        return ApiReply::Ok(Records::OtaTransferInfo(transfer, 0, "pending"));
    });
}

ApiReply OtaApi::Progress(const ApiCall& call) {
    std::string id = call.groups.at(0);
    return _state.With([&](CloudData& d) {
        auto it = std::find_if(d.transfers.begin(), d.transfers.end(),
                               [&](const OtaTransfer& t) { return t.id == id; });
        if (it == d.transfers.end()) {
            return ApiReply::NotFound();
        }
        const Device* device = d.FindDevice(it->deviceSn);
        if (!device || !d.CanUse(*device, call.userId)) {
            return ApiReply::Forbidden();
        }
        OtaTransfer transfer = *it;
        std::vector<StreamPiece> pieces;
        if (transfer.finished) {
            pieces.push_back({{}, Event(Records::OtaTransferInfo(transfer, 100, "completed"))});
        } else {
            // Steps 0, 50, 100 give two "transferring" events and one "completed"; the first has
            // no pause and the later ones have d.otaPause.
            for (int percentage : d.otaSteps) {
                std::string status = percentage >= 100 ? "completed" : "transferring";
                std::chrono::milliseconds pause = pieces.empty() ? std::chrono::milliseconds(0) : d.otaPause;
                pieces.push_back({pause, Event(Records::OtaTransferInfo(transfer, percentage, status))});
            }
        }
        // Steps that stop at 50, or no steps at all, leave the transfer unfinished, and Push goes
        // on refusing the device. The empty test guards back().
        bool completes = transfer.finished || (!d.otaSteps.empty() && d.otaSteps.back() >= 100);
        if (!completes) {
            return ApiReply::EventStream(std::move(pieces));
        }
        // Once the last event is out, the transfer is over and the device runs the new version.
        return ApiReply::EventStream(std::move(pieces), [this, id] {
            // The iterator from the handler may be stale by now, so the transfer is searched again
            // by the captured id. The finished test lets only the first of several streams set the
            // version, so replaying an old transfer can't overwrite a newer one.
            _state.With([&](CloudData& data) {
                for (auto& t : data.transfers) {
                    if (t.id == id && !t.finished) {
                        t.finished = true;
                        if (Device* target = data.FindDevice(t.deviceSn)) {
                            target->firmwareVersion = t.version;
                        }
                    }
                }
            });
        });
    });
}

} // namespace ZoveCloud
