/*
 * Holds the byte values that the frame code and the command senders share. BLEFrame checks the
 * header bytes when parsing, and OTAManager combines a command code with a direction for each
 * request and compares the status of the reply. The values are part of the wire format, so the
 * device has to agree with any change.
 */
#pragma once

#include <cstdint>

namespace Zove::Bluetooth::Protocol {

// The protocol's code table: frame header, directions, command codes and reply status codes.
struct BLEConstants {
    // A received frame must start with these two bytes in this order, or BLEFrame::TryParse
    // rejects it.
    static constexpr uint8_t FRAME_HEADER_1 = 0xAA;
    static constexpr uint8_t FRAME_HEADER_2 = 0x55;

    // OTAManager reads for the version query and writes for every other transfer command.
    static constexpr uint8_t RW_READ = 0;
    static constexpr uint8_t RW_WRITE = 1;
    static constexpr uint8_t RW_NOTIFY = 2;

    static constexpr int32_t MAX_USERNAME_LENGTH = 16;

    // Users on the device.
    static constexpr uint8_t CMD_QUERY_REGISTRATION = 0x01;
    static constexpr uint8_t CMD_DEVICE_REGISTER = 0x02;
    static constexpr uint8_t CMD_USER_LOGIN = 0x03;
    static constexpr uint8_t CMD_FINGERPRINT_ENABLE = 0x04;
    static constexpr uint8_t CMD_FINGERPRINT_RECORD = 0x05;
    static constexpr uint8_t CMD_QUERY_USER_LIST = 0x07;
    static constexpr uint8_t CMD_UNREGISTER_USER = 0x08;

    // Kill records, sent by the device on its own.
    static constexpr uint8_t NOTIFY_MOSQUITO_DATA = 0x0B;

    // System.
    static constexpr uint8_t CMD_LANGUAGE_SETTING = 0x10;
    static constexpr uint8_t CMD_TIME_SETTING = 0x11;
    static constexpr uint8_t CMD_SCHEDULE_TASK = 0x12;

    // Peripherals.
    static constexpr uint8_t CMD_LCD_SLEEP_SETTING = 0x20;
    static constexpr uint8_t CMD_LCD_BRIGHTNESS_SETTING = 0x21;
    static constexpr uint8_t CMD_RGB_CONTROL = 0x22;
    // BLEFrame shortens its debug dump for this code, because the payload carries a password.
    static constexpr uint8_t CMD_WIFI_CONTROL = 0x23;
    static constexpr uint8_t CMD_BLE_CONTROL = 0x24;
    static constexpr uint8_t CMD_MULTIMEDIA_CONTROL = 0x25;
    static constexpr uint8_t CMD_FILL_LIGHT_CONTROL = 0x26;
    static constexpr uint8_t CMD_FILL_LIGHT_CONNECTION_STATUS = 0x27;
    static constexpr uint8_t CMD_VISIBLE_LASER_CONTROL = 0x28;
    static constexpr uint8_t CMD_DEVICE_LOCK = 0x29;

    // Aiming.
    static constexpr uint8_t CMD_ANGLE_CONTROL = 0x40;
    // The payload is four bytes: detection distance, then aiming distance.
    static constexpr uint8_t CMD_DISTANCE_CONTROL = 0x41;

    // Sensors.
    static constexpr uint8_t CMD_MILLIMETER_WAVE_SETTING = 0x50;
    static constexpr uint8_t CMD_VISUAL_DETECTION_SETTING = 0x51;
    static constexpr uint8_t CMD_ACCELEROMETER_SETTING = 0x52;
    static constexpr uint8_t CMD_ACCELEROMETER_DATA = 0x53;
    static constexpr uint8_t CMD_TEMPERATURE_MONITOR_SETTING = 0x55;
    static constexpr uint8_t CMD_ENVIRONMENT_CHANGE_TEST = 0x56;

    // Maintenance.
    static constexpr uint8_t CMD_FACTORY_RESET = 0x60;
    static constexpr uint8_t CMD_DISCONNECT = 0x70;

    // Firmware transfer.
    static constexpr uint8_t CMD_OTA_QUERY_VERSION = 0x80;
    // Payload of 10 bytes: firmware version, image size and image CRC.
    static constexpr uint8_t CMD_OTA_START = 0x81;
    // Payload is a 16-bit packet index followed by up to 253 image bytes.
    static constexpr uint8_t CMD_OTA_TRANSFER_DATA = 0x82;
    // Payload of 6 bytes: image size and image CRC again.
    static constexpr uint8_t CMD_OTA_END_TRANSFER = 0x83;
    // Sent with a single byte 0x01. The code 0x84 before it is not assigned in this table.
    static constexpr uint8_t CMD_OTA_CANCEL = 0x85;

    // Status and data.
    static constexpr uint8_t CMD_WORK_MODE_SETTING = 0xA0;
    static constexpr uint8_t CMD_HARDWARE_STATUS = 0xA1;
    static constexpr uint8_t CMD_DEVICE_INFO = 0xA2;
    static constexpr uint8_t CMD_STATISTICS_DATA = 0xA3;
    static constexpr uint8_t CMD_MOSQUITO_DATA_QUERY = 0xA4;
    static constexpr uint8_t CMD_SENSOR_DATA = 0xA5;

    // Reply status codes; the app makes 6 and 7 itself on a time-out and when the link fails.
    static constexpr uint8_t STATUS_SUCCESS = 0;
    static constexpr uint8_t STATUS_PARAM_ERROR = 1;
    static constexpr uint8_t STATUS_PERMISSION_ERROR = 2;
    static constexpr uint8_t STATUS_DEVICE_BUSY = 3;
    static constexpr uint8_t STATUS_CMD_NOT_SUPPORT = 4;
    static constexpr uint8_t STATUS_DATA_CHECK_FAIL = 5;
    static constexpr uint8_t STATUS_TIMEOUT = 6;
    // OTAManager also produces this one itself, when there is no communication manager to send
    // through and when a lost link ends a wait.
    static constexpr uint8_t STATUS_DEVICE_ERROR = 7;
};

} // namespace Zove::Bluetooth::Protocol
