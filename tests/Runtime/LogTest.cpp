/*
 * Logs through a named logger and directly, then looks both lines up by level and text.
 */
#include "Runtime/Log.h"

#include <gtest/gtest.h>

using namespace Runtime;

// "boom" is logged only as Error, so asking for it at Info must fail.
TEST(Log, CaptureSeesTaggedLinesWithTheirLevel) {
    LogCapture capture;
    Logger log("HomePageCtrl");
    log.Warning("count {}", 3);
    Log::Error("[Other] boom");
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "[HomePageCtrl] count 3"));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "[Other] boom"));
    EXPECT_FALSE(capture.Contains(LogLevel::Info, "boom"));
}
