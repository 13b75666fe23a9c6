#pragma once

#include "Bluetooth/Protocol/ProtocolEnums.h"
#include "Bluetooth/Protocol/WireFormat.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Zove::Bluetooth::Protocol {

// One schedule entry (0x12): 7 bytes on the wire; the task id is the entry's position in the list.
struct ScheduleTask {
    static constexpr size_t WIRE_LENGTH = 7;

    static constexpr uint8_t REPEAT_MONDAY = 0x01;
    static constexpr uint8_t REPEAT_TUESDAY = 0x02;
    static constexpr uint8_t REPEAT_WEDNESDAY = 0x04;
    static constexpr uint8_t REPEAT_THURSDAY = 0x08;
    static constexpr uint8_t REPEAT_FRIDAY = 0x10;
    static constexpr uint8_t REPEAT_SATURDAY = 0x20;
    static constexpr uint8_t REPEAT_SUNDAY = 0x40;

    uint8_t TaskId = 0; // never written
    bool Enabled = false;
    uint8_t StartHour = 0;
    uint8_t StartMinute = 0;
    uint8_t EndHour = 0;
    uint8_t EndMinute = 0;
    ScheduleTaskMode Mode = ScheduleTaskMode::Standby;
    uint8_t Repeat = 0;

    bool IsRepeatMonday() const { return (Repeat & REPEAT_MONDAY) != 0; }
    bool IsRepeatTuesday() const { return (Repeat & REPEAT_TUESDAY) != 0; }
    bool IsRepeatWednesday() const { return (Repeat & REPEAT_WEDNESDAY) != 0; }
    bool IsRepeatThursday() const { return (Repeat & REPEAT_THURSDAY) != 0; }
    bool IsRepeatFriday() const { return (Repeat & REPEAT_FRIDAY) != 0; }
    bool IsRepeatSaturday() const { return (Repeat & REPEAT_SATURDAY) != 0; }
    bool IsRepeatSunday() const { return (Repeat & REPEAT_SUNDAY) != 0; }

    Bytes ToBytesWithoutTaskId() const;
    // The entry at `offset`, or the all-zero task when fewer than 7 bytes are left there.
    static ScheduleTask FromBytesRead(std::span<const uint8_t> data, size_t offset, uint8_t taskId);

    // "不重复", or the set days Monday to Sunday joined by ",".
    std::string GetRepeatString() const;
    std::string ToString() const;
};

// 0x12 reply: one task for every whole 7 bytes, leftover bytes ignored.
struct ScheduleTaskListResponse {
    uint8_t Status = 0;
    std::vector<ScheduleTask> Tasks;

    bool IsSuccess() const { return Status == 0; }
    static ScheduleTaskListResponse FromBytes(uint8_t status, std::span<const uint8_t> data);
};

} // namespace Zove::Bluetooth::Protocol
