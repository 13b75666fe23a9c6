#pragma once

// Every frame type, constant and record of the device protocol.
#include "Bluetooth/Protocol/AimingRecords.h"
#include "Bluetooth/Protocol/BLEConstants.h"
#include "Bluetooth/Protocol/BLEFrame.h"
#include "Bluetooth/Protocol/BLEResponse.h"
#include "Bluetooth/Protocol/CRC16.h"
#include "Bluetooth/Protocol/ConnectivityRecords.h"
#include "Bluetooth/Protocol/DeviceInfo.h"
#include "Bluetooth/Protocol/DeviceUserRecords.h"
#include "Bluetooth/Protocol/MosquitoData.h"
#include "Bluetooth/Protocol/PeripheralRecords.h"
#include "Bluetooth/Protocol/ProtocolEnums.h"
#include "Bluetooth/Protocol/ProtocolText.h"
#include "Bluetooth/Protocol/ScheduleTask.h"
#include "Bluetooth/Protocol/SensorRecords.h"
#include "Bluetooth/Protocol/StatusRecords.h"
#include "Bluetooth/Protocol/SystemRecords.h"
