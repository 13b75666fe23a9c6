#pragma once

namespace Platform {

enum class AdapterState { NoAdapter, Off, On };

// The phone's Bluetooth adapter as the native bridge reports it. Query may throw.
class IBluetoothAdapter {
public:
    virtual ~IBluetoothAdapter() = default;
    virtual AdapterState Query() = 0;
};

} // namespace Platform
