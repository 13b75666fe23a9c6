#pragma once

#include <atomic>

namespace Zove::Network {

// A flag that asks running work to stop; the work decides whether it looks.
class CancellationSource {
public:
    void Cancel() { _cancelled.store(true); }
    bool IsCancellationRequested() const { return _cancelled.load(); }

private:
    std::atomic<bool> _cancelled{false};
};

} // namespace Zove::Network
