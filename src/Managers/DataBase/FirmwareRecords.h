/*
 * Declares the JSON bodies for describing a firmware release, pushing a version to a device and
 * following the transfer. OTAPushResponse answers a push with an OTATransferInfo.
 */
#pragma once

#include "Managers/DataBase/JsonField.h"
#include "Managers/DataBase/ReplyRecords.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Zove::Managers {

struct OTAData {
    std::optional<std::string> version;
    std::optional<std::string> download_url;
    std::optional<std::string> md5;
    std::optional<std::string> release_notes;

    ZOVE_JSON_FIELDS(OTAData, version, download_url, md5, release_notes)
};

// Names the device through ble_mac, where the device requests use device_sn.
struct OTAPushRequest {
    std::optional<std::string> ble_mac;
    std::optional<std::string> version;

    ZOVE_JSON_FIELDS(OTAPushRequest, ble_mac, version)
};

// A firmware transfer at the cloud; also the payload of its progress event stream. The cloud
// names most of its keys in snake_case while the fields keep their own names.
struct OTATransferInfo {
    std::optional<std::string> transferId;
    std::optional<std::string> deviceId;
    std::optional<std::string> filename;
    // 64 bits wide, so sizes above 2147483647 bytes fit; the chunk counts have only 32.
    int64_t fileSize = 0;
    // Held as received: nothing here computes it from completedChunks and totalChunks.
    int32_t percentage = 0;
    int32_t completedChunks = 0;
    int32_t totalChunks = 0;
    int32_t chunkIndex = 0;
    std::optional<std::string> direction;
    std::optional<std::string> status;

    // Written by hand because ZOVE_JSON_FIELDS would take the member name as the key, giving
    // "transferId" where the cloud uses "transfer_id". A new member must be added here too, or it
    // is neither read nor written.
    static constexpr auto JsonFields() {
        return std::tuple{JsonField{"transfer_id", &OTATransferInfo::transferId},
                          JsonField{"device_id", &OTATransferInfo::deviceId},
                          JsonField{"filename", &OTATransferInfo::filename},
                          JsonField{"file_size", &OTATransferInfo::fileSize},
                          JsonField{"percentage", &OTATransferInfo::percentage},
                          JsonField{"completed_chunks", &OTATransferInfo::completedChunks},
                          JsonField{"total_chunks", &OTATransferInfo::totalChunks},
                          JsonField{"chunk_index", &OTATransferInfo::chunkIndex},
                          JsonField{"direction", &OTATransferInfo::direction},
                          JsonField{"status", &OTATransferInfo::status}};
    }
};

} // namespace Zove::Managers

namespace Zove::Managers::ResponseModels {

using OTAResponse = DataResponse<OTAData>;
using OTAPushResponse = DataResponse<OTATransferInfo>;

} // namespace Zove::Managers::ResponseModels
