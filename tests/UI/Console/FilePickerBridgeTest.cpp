/*
 * Checks the bridge that carries a native file picker's answer from its own thread to subscribers
 * on the main thread. A test registers a scripted native under a class name, queues an answer and
 * calls PickFile; the events fire only when the driver steps a frame. Failures to open skip that
 * path and are raised inside PickFile. Reading a file is tested separately, without a bridge.
 */
#include "Core/Utils/AndroidFilePicker.h"
#include "Core/Utils/DesktopFilePickers.h"
#include "Core/Utils/ScriptedFilePicker.h"
#include "Platform/TempFolder.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

using Zove::Core::AndroidFilePicker;
using Zove::Core::FilePickerRegistry;
using Zove::Core::ScriptedFilePicker;

namespace {

constexpr const char* CLASS = "zove.testing.BridgeScripted";

// Members are destroyed from the bottom up, so subs goes first, while seen, which the handlers
// write to, still exists, and the driver goes last.
struct BridgeRig {
    Runtime::HeadlessDriver driver;
    std::shared_ptr<ScriptedFilePicker> native = std::make_shared<ScriptedFilePicker>();
    AndroidFilePicker* bridge = nullptr;
    std::vector<std::string> seen;
    std::vector<Runtime::Subscription> subs;

    BridgeRig() {
        // The lambda holds its own shared_ptr, so the bridge gets the very native that the test
        // scripts. The registry outlives the rig, hence the removal in the destructor.
        FilePickerRegistry::Register(CLASS, [n = native] { return n; });
        bridge = Runtime::Object::Create("Picker")->AddComponent<AndroidFilePicker>();
        bridge->nativeClassName = CLASS;
        driver.Step(1);
    }
    ~BridgeRig() { FilePickerRegistry::Unregister(CLASS); }
    void Listen() {
        subs.push_back(bridge->OnFileSelected.Subscribe(
            [this](std::string path, std::string name, std::vector<uint8_t> data) {
                seen.push_back("file " + path + " " + name + " " + std::to_string(data.size()));
            }));
        subs.push_back(bridge->OnFileSelectCanceled.Subscribe([this] { seen.push_back("canceled"); }));
        subs.push_back(bridge->OnError.Subscribe([this](std::string e) { seen.push_back("error " + e); }));
    }
    // The native answers on its own thread; no frame runs meanwhile, so nothing is raised yet.
    void AwaitAnswer(int answered) {
        // The argument is a running total for the rig, so later picks wait for 2 and 3. The
        // deadline keeps a missing answer from hanging the run.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (native->Answered() < answered && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        ASSERT_GE(native->Answered(), answered);
    }
};

} // namespace

TEST(FilePickerBridge, OneBridgePerAppAndAnswersOnTheMainThreadOneFrameLater) {
    BridgeRig rig;
    auto* second = Runtime::Object::Create("Second")->AddComponent<AndroidFilePicker>();
    (void)second;
    rig.driver.Step(2);
    EXPECT_EQ(AndroidFilePicker::Instance(), rig.bridge);

    rig.Listen();
    rig.native->Script(ScriptedFilePicker::Error("read failed"));
    rig.bridge->PickFile({"application/octet-stream", "*/*"});
    EXPECT_EQ(rig.native->LastMimeTypes(), (std::vector<std::string>{"application/octet-stream", "*/*"}));
    rig.AwaitAnswer(1);
    EXPECT_TRUE(rig.seen.empty()) << "raised on the platform thread";
    rig.driver.Step(1);
    EXPECT_EQ(rig.seen, (std::vector<std::string>{"error read failed"}));

    // A throw while opening reaches OnError at once, in the same frame.
    rig.native->Script(ScriptedFilePicker::Throw("no chooser"));
    rig.bridge->PickFile({"*/*"});
    EXPECT_EQ(rig.seen.back(), "error 打开文件选择器失败: no chooser");

    // With nobody subscribed the answer is dropped.
    rig.subs.clear();
    rig.native->Script(ScriptedFilePicker::Selected("/p/a.bin", "a.bin", {}));
    rig.bridge->PickFile({"*/*"});
    rig.AwaitAnswer(2);
    // Lets the unheard answer pass before anyone listens again. The next pick scripts the same
    // file, so a late delivery could be mistaken for its answer.
    rig.driver.Step(2);
    EXPECT_EQ(rig.seen.size(), 2u);

    // An empty file is passed on unchanged.
    rig.Listen();
    rig.native->Script(ScriptedFilePicker::Selected("/p/a.bin", "a.bin", {}));
    rig.bridge->PickFile({"*/*"});
    rig.AwaitAnswer(3);
    rig.driver.Step(1);
    EXPECT_EQ(rig.seen.back(), "file /p/a.bin a.bin 0");
}

TEST(FilePickerBridge, AnAnswerAfterTheBridgeIsGoneReachesNobody) {
    BridgeRig rig;
    rig.Listen();
    rig.native->Script(ScriptedFilePicker::Cancel());
    rig.bridge->PickFile({"*/*"});
    Runtime::Object::Destroy(&rig.bridge->GetObject());
    rig.driver.Step(1);
    // The native must have answered before the last frames run, or an empty list would prove
    // nothing.
    rig.AwaitAnswer(1);
    rig.driver.Step(2);
    EXPECT_TRUE(rig.seen.empty());
    EXPECT_EQ(AndroidFilePicker::Instance(), nullptr);
}

TEST(FilePickerBridge, FilesAboveTheReadLimitAreRefusedBeforeReading) {
    TempFolder temp;
    const auto big = temp / "big.bin";
    { std::ofstream out(big, std::ios::binary); }
    // A sparse file: its size is past the limit, yet it takes no disk or memory.
    std::filesystem::resize_file(big, Zove::Core::FilePickerNative::MAX_FILE_BYTES + 1);
    // The result holds either the bytes or an error text; one byte over the limit is enough for
    // the text.
    auto read = Zove::Core::FilePickerNative::ReadWholeFile(big);
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_NE(std::get<std::string>(read).find("16 MB"), std::string::npos);

    std::filesystem::resize_file(big, 300);
    read = Zove::Core::FilePickerNative::ReadWholeFile(big);
    ASSERT_TRUE(std::holds_alternative<std::vector<uint8_t>>(read));
    EXPECT_EQ(std::get<std::vector<uint8_t>>(read).size(), 300u);

    // A missing file and a folder must both end as an error text, not as empty content.
    EXPECT_TRUE(
        std::holds_alternative<std::string>(Zove::Core::FilePickerNative::ReadWholeFile(temp / "none")));
    EXPECT_TRUE(
        std::holds_alternative<std::string>(Zove::Core::FilePickerNative::ReadWholeFile(temp.Path())));
}

TEST(FilePickerBridge, AnUnknownClassIsAnOpeningError) {
    Runtime::HeadlessDriver driver;
    auto* bridge = Runtime::Object::Create("Picker")->AddComponent<AndroidFilePicker>();
    bridge->nativeClassName = "no.such.Picker";
    driver.Step(1);
    std::string error;
    // The subscription lasts only as long as sub is kept. No frame is stepped after PickFile, so
    // the error has to come from within the call.
    auto sub = bridge->OnError.Subscribe([&](std::string e) { error = e; });
    bridge->PickFile({"*/*"});
    EXPECT_EQ(error, "打开文件选择器失败: 找不到文件选择器类 'no.such.Picker'");
}
