#pragma once

#include "Runtime/Component.h"
#include "Runtime/Lifetime.h"

namespace Runtime {
class Text;
}
namespace Zove::Bluetooth {
class BluetoothDevice;
}

namespace Zove::UI::Components {

// One row of the bench console's scan list: name, effective address and signal strength.
class DeviceUI : public Runtime::Component {
public:
    Runtime::WeakRef<Runtime::Text> deviceNameText;
    Runtime::WeakRef<Runtime::Text> deviceAddressText;
    Runtime::WeakRef<Runtime::Text> deviceRssiText;

    void Init(const Bluetooth::BluetoothDevice& device);
};

} // namespace Zove::UI::Components
