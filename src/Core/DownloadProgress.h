#pragma once

#include <cstdint>

namespace Zove::Network {

// One progress report of a file download.
class DownloadProgress {
public:
    int64_t DownloadedBytes = 0;
    // The reply's "Content-Length"; 0 when it is missing or not a number.
    int64_t TotalBytes = 0;

    float Progress() const {
        return TotalBytes > 0 ? static_cast<float>(DownloadedBytes) / static_cast<float>(TotalBytes) : 0.0f;
    }
    float ProgressPercentage() const { return TotalBytes > 0 ? Progress() * 100.0f : 0.0f; }
};

} // namespace Zove::Network
