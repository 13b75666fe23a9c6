#pragma once

#include <stdexcept>

namespace Zove::Network {

// Thrown by a queued request function that gave up because it was cancelled.
class OperationCanceled : public std::runtime_error {
public:
    OperationCanceled() : std::runtime_error("the operation was cancelled") {}
};

} // namespace Zove::Network
