#pragma once

#include "Managers/DataBase/JsonField.h"
#include "Managers/DataBase/ReplyRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Zove::Managers {

struct BundleData {
    std::optional<std::string> bundle_version;
    std::optional<std::string> bundle_url;

    ZOVE_JSON_FIELDS(BundleData, bundle_version, bundle_url)
};

// One bundle of the manifest list.json.
struct AssetBundleInfo {
    std::optional<std::string> name; // file name of the bundle
    int64_t size = 0;                // bytes
    std::optional<std::string> md5;  // hexadecimal MD5 of the bundle file

    ZOVE_JSON_FIELDS(AssetBundleInfo, name, size, md5)
};

// The manifest list.json.
struct AssetBundleInfoList {
    std::optional<std::string> version;
    std::optional<std::vector<AssetBundleInfo>> assetbundles;

    AssetBundleInfoList() = default;
    // version stays absent until set.
    explicit AssetBundleInfoList(std::vector<AssetBundleInfo> list) : assetbundles(std::move(list)) {}

    ZOVE_JSON_FIELDS(AssetBundleInfoList, version, assetbundles)
};

} // namespace Zove::Managers

namespace Zove::Managers::ResponseModels {

using BundleDataResponse = DataResponse<BundleData>;

} // namespace Zove::Managers::ResponseModels
