/*
 * Checks how schedule tasks are read from seven-byte entries, written back and shown as text. A
 * list read cuts its payload into such entries and numbers them, since the bytes themselves hold
 * no task id. The two sample entries below feed most of the tests.
 */
#include "Bluetooth/Protocol/ScheduleTask.h"

#include <gtest/gtest.h>

using namespace Zove::Bluetooth::Protocol;

namespace {

// Byte order: enabled, start hour and minute, end hour and minute, mode, repeat days. Monday is
// bit 0 of the repeat byte, so 0x1F is Monday to Friday and 0x41 is Monday and Sunday.
const Bytes kMorning{0x01, 7, 30, 9, 0, 0x01, 0x1F};
const Bytes kEvening{0x00, 18, 0, 23, 45, 0x02, 0x41};

Bytes Repeat(const Bytes& entry, size_t times) {
    Bytes out;
    for (size_t i = 0; i < times; ++i)
        out.insert(out.end(), entry.begin(), entry.end());
    return out;
}

} // namespace

TEST(ScheduleTask, WritesSevenBytesWithoutTheTaskId) {
    // The id 3 comes from the caller, which is why it is absent when the task is written back.
    ScheduleTask task = ScheduleTask::FromBytesRead(kEvening, 0, 3);
    EXPECT_EQ(task.TaskId, 3);
    EXPECT_FALSE(task.Enabled);
    EXPECT_EQ(task.StartHour, 18);
    EXPECT_EQ(task.EndMinute, 45);
    EXPECT_EQ(task.Mode, ScheduleTaskMode::Sterilize);
    EXPECT_TRUE(task.IsRepeatMonday());
    EXPECT_TRUE(task.IsRepeatSunday());
    EXPECT_FALSE(task.IsRepeatTuesday());
    EXPECT_EQ(task.ToBytesWithoutTaskId(), kEvening);
}

TEST(ScheduleTask, ListHasOneTaskPerWholeSevenBytes) {
    struct ListCase {
        const char* what;
        uint8_t status;
        Bytes data;
        size_t tasks;
    };
    Bytes fifteen = kMorning;
    fifteen.insert(fifteen.end(), kEvening.begin(), kEvening.end());
    fifteen.push_back(0xEE);
    // The number of tasks is the length divided by seven, rounded down: 6 bytes give 0, 15 give 2,
    // and 252 give 36.
    const ListCase cases[] = {
        {"time-out without payload", 6, {}, 0},
        {"six bytes", 0, Bytes(kMorning.begin(), kMorning.end() - 1), 0},
        {"exactly one", 0, kMorning, 1},
        {"two and a leftover byte", 0, fifteen, 2},
        {"no cap at five", 0, Repeat(kMorning, 36), 36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = ScheduleTaskListResponse::FromBytes(c.status, c.data);
        EXPECT_EQ(list.Status, c.status);
        EXPECT_EQ(list.IsSuccess(), c.status == 0);
        ASSERT_EQ(list.Tasks.size(), c.tasks);
        // A task's id is its position in the list, counted from zero.
        for (size_t i = 0; i < c.tasks; ++i)
            EXPECT_EQ(list.Tasks[i].TaskId, i);
    }
    auto two = ScheduleTaskListResponse::FromBytes(0, fifteen);
    EXPECT_EQ(two.Tasks[0].ToBytesWithoutTaskId(), kMorning);
    EXPECT_EQ(two.Tasks[1].ToBytesWithoutTaskId(), kEvening);
}

TEST(ScheduleTask, ReadOutsideTheDataGivesTheZeroTask) {
    // Offset 1 leaves only six bytes and offset 7 none. The last offset is the largest size_t:
    // adding 7 wraps round to 6, so a bounds check made on that sum would let it through.
    for (size_t offset : {size_t{1}, size_t{7}, size_t{100}, static_cast<size_t>(-1)}) {
        SCOPED_TRACE(offset);
        ScheduleTask task = ScheduleTask::FromBytesRead(kMorning, offset, 4);
        // The id passed in, 4, is dropped as well.
        EXPECT_EQ(task.TaskId, 0);
        EXPECT_EQ(task.ToBytesWithoutTaskId(), Bytes(7, 0));
    }
}

TEST(ScheduleTask, TextForms) {
    const std::pair<uint8_t, const char*> repeats[] = {
        {0x00, "不重复"},    {0x41, "周一,周日"}, {0x7F, "周一,周二,周三,周四,周五,周六,周日"},
        {0x14, "周三,周五"}, {0xC0, "周日"}, // 0x80 means nothing
    };
    for (const auto& [bits, text] : repeats) {
        ScheduleTask task;
        task.Repeat = bits;
        EXPECT_EQ(task.GetRepeatString(), text) << int(bits);
    }
    EXPECT_EQ(ScheduleTask::FromBytesRead(kMorning, 0, 0).ToString(),
              "任务0: 启用 07:30-09:00 扫描 [周一,周二,周三,周四,周五]");
    Bytes unknownMode = kEvening;
    // Byte 5 is the mode. A value with no name is shown as unknown while the rest of the text
    // stays intact.
    unknownMode[5] = 9;
    EXPECT_EQ(ScheduleTask::FromBytesRead(unknownMode, 0, 2).ToString(),
              "任务2: 禁用 18:00-23:45 未知 [周一,周日]");
}
