/*
 * Checks how the installation settings choose the BLE backend. Settings left at their default give
 * the simulated central, "bluez" gives the BlueZ one, and an unknown name gives no central but an
 * error that repeats the name. One settings object serves all three, with only the backend name
 * changed.
 */
#include "Platform/Ble/BleBackend.h"
#include "Platform/Ble/BluezBleCentral.h"
#include "Platform/InstallationSettings.h"
#include "Runtime/HeadlessDriver.h"

#include <gtest/gtest.h>

TEST(BleBackendChoice, TheInstallationPicksTheSimulatedCentralOrBlueZ) {
    Runtime::HeadlessDriver driver;
    Platform::InstallationSettings settings;
    settings.blueToothNameKeyWord = "Zove";

    auto simulated = Platform::BleBackend::Create(settings);
    EXPECT_TRUE(simulated.central && simulated.adapter && simulated.simulated);

    settings.bleBackend = "bluez";
    auto bluez = Platform::BleBackend::Create(settings);
    ASSERT_TRUE(bluez.central && bluez.adapter);
    EXPECT_FALSE(bluez.simulated);
    EXPECT_NE(std::dynamic_pointer_cast<Platform::BluezBleCentral>(bluez.central), nullptr);

    settings.bleBackend = "bluetooth";
    auto unknown = Platform::BleBackend::Create(settings);
    EXPECT_FALSE(unknown.central);
    EXPECT_EQ(unknown.error, "unknown BLE backend: bluetooth");
}
