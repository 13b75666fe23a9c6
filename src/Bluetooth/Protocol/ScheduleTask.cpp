/*
 * Packs a schedule entry into its 7 wire bytes and unpacks a list reply into tasks. The list
 * reader cuts the payload into 7-byte slices and has the single-entry reader decode each one,
 * passing the slice's index as task id because the wire carries none. The byte order in the writer
 * and the indexes in the reader must change together.
 */
#include "Bluetooth/Protocol/ScheduleTask.h"

#include "Bluetooth/Protocol/ProtocolText.h"

#include <fmt/format.h>

#include <array>

namespace Zove::Bluetooth::Protocol {

Bytes ScheduleTask::ToBytesWithoutTaskId() const {
    return {WireFormat::Flag(Enabled),  StartHour, StartMinute, EndHour, EndMinute,
            static_cast<uint8_t>(Mode), Repeat};
}

ScheduleTask ScheduleTask::FromBytesRead(std::span<const uint8_t> data, size_t offset, uint8_t taskId) {
    // Comparing the offset first keeps the unsigned subtraction from wrapping. With 10 bytes and
    // offset 7 just 3 are left, so the default task comes back, with id 0 rather than taskId.
    if (offset > data.size() || data.size() - offset < WIRE_LENGTH)
        return {};
    const auto e = data.subspan(offset, WIRE_LENGTH);
    ScheduleTask task;
    task.TaskId = taskId;
    task.Enabled = WireFormat::ReadFlag(e[0]);
    task.StartHour = e[1];
    task.StartMinute = e[2];
    task.EndHour = e[3];
    task.EndMinute = e[4];
    task.Mode = static_cast<ScheduleTaskMode>(e[5]);
    task.Repeat = e[6];
    return task;
}

std::string ScheduleTask::GetRepeatString() const {
    if (Repeat == 0)
        return "不重复";
    static const std::array<const char*, 7> DAYS = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
    std::string out;
    for (size_t day = 0; day < DAYS.size(); ++day) {
        // DAYS must stay in the order of the REPEAT_ masks, bit 0 being Monday: 0x05 gives
        // "周一,周三".
        if ((Repeat & (1u << day)) == 0)
            continue;
        if (!out.empty())
            out += ",";
        out += DAYS[day];
    }
    return out;
}

std::string ScheduleTask::ToString() const {
    return fmt::format("任务{}: {} {:02}:{:02}-{:02}:{:02} {} [{}]", TaskId, Enabled ? "启用" : "禁用",
                       StartHour, StartMinute, EndHour, EndMinute,
                       ProtocolText::ModeName(static_cast<uint8_t>(Mode)), GetRepeatString());
}

ScheduleTaskListResponse ScheduleTaskListResponse::FromBytes(uint8_t status, std::span<const uint8_t> data) {
    ScheduleTaskListResponse record;
    record.Status = status;
    // Integer division drops a partial entry: 20 bytes give two tasks, with ids 0 and 1.
    const size_t count = data.size() / ScheduleTask::WIRE_LENGTH;
    record.Tasks.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // A payload of 256 or more tasks cannot come in one frame, so the id fits its byte.
        record.Tasks.push_back(
            ScheduleTask::FromBytesRead(data, i * ScheduleTask::WIRE_LENGTH, static_cast<uint8_t>(i)));
    }
    return record;
}

} // namespace Zove::Bluetooth::Protocol
