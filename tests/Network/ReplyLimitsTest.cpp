/*
 * Checks that oversized replies are cut off by the limit meant for them. A local server produces
 * four endless-looking replies, and a table of cases runs the matching client call on each and
 * returns the error it was given. After a case the test looks at the error text, the warning in
 * the log, the peak memory of the process and the download folder. The memory figures come from
 * Linux's /proc, so the tests are tied to that platform.
 */
#include "LoopbackFixture.h"

#include <httplib.h>

#include <fstream>
#include <thread>

using namespace Zove::Network;
namespace fs = std::filesystem;

namespace {

// 256 MiB against a limit of 256 KiB: the flood is 1024 times larger, so a client that kept the
// whole reply would stand out clearly in the memory check.
constexpr size_t FLOOD_BYTES = 256u << 20;
constexpr int64_t LIMIT = 256 << 10;

// Peak resident memory since the last ResetPeak(), in KiB.
long PeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The name is six characters long; stol skips the blanks after it and stops at the unit.
        // Without such a line the result is 0.
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    }
    return 0;
}
// Writing 5 sets the peak back to the memory in use now; otherwise an earlier, higher peak would
// hide what a case adds.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Replies far larger than any limit, made as they are sent; chunked ones carry no length, so
// only the client's own count can stop them.
class Flood {
public:
    Flood() {
        // One request per connection, so a case does not reuse the connection of an earlier one.
        _server.set_keep_alive_max_count(1);
        _server.Get("/json", [](const httplib::Request&, httplib::Response& res) {
            // Blanks are valid leading whitespace in JSON, so the text gives no syntax error that
            // could end the reply before the size does.
            res.set_chunked_content_provider("application/json", Endless(std::string(64 << 10, ' ')));
        });
        _server.Get("/firmware.bin", [](const httplib::Request&, httplib::Response& res) {
            // Given a size, the server announces it in the headers, so the client can know the
            // length before the body arrives.
            res.set_content_provider(FLOOD_BYTES, "application/octet-stream",
                                     [](size_t offset, size_t length, httplib::DataSink& sink) {
                                         // Built once and shared by the calls. The offset is
                                         // irrelevant because the content is the same byte
                                         // throughout; min keeps the last write within the
                                         // announced length.
                                         static const std::string block(64 << 10, 'f');
                                         (void)offset;
                                         return sink.write(block.data(), std::min(length, block.size()));
                                     });
        });
        _server.Get("/events/line", [](const httplib::Request&, httplib::Response& res) {
            // One complete event, then a line that never ends. The first event must still be
            // delivered, and only the line limit of 4096 should strike.
            res.set_chunked_content_provider(
                "text/event-stream",
                Endless("data: ok\n\ndata: " + std::string(64 << 10, 'x'), std::string(64 << 10, 'x')));
        });
        _server.Get("/events/event", [](const httplib::Request&, httplib::Response& res) {
            // The opposite shape: short lines that stay within the line limit, but no blank line
            // to close the event, so the event itself grows until its limit.
            res.set_chunked_content_provider("text/event-stream", Endless("data: ok\n\n", "data: more\n"));
        });
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // Waits for the server to run, so that no request or stop() can come before it.
        while (!_server.is_running())
            std::this_thread::yield();
    }
    ~Flood() {
        _server.stop();
        // stop() makes the listening call return. The join must follow, as destroying a joinable
        // std::thread ends the program, and the thread uses _server until then.
        _thread.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }

private:
    // `first`, then `block` again and again up to FLOOD_BYTES (or until the client goes).
    static httplib::ContentProviderWithoutLength Endless(std::string first, std::string block = {}) {
        if (block.empty())
            block = first;
        // Captured by value because the provider runs long after the parameters are gone.
        return [first, block](size_t offset, httplib::DataSink& sink) {
            if (offset >= FLOOD_BYTES) {
                sink.done();
                return true;
            }
            const std::string& next = offset == 0 ? first : block;
            // A failed write returns false, which ends the reply once the client has hung up.
            return sink.write(next.data(), next.size());
        };
    }

    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
};

} // namespace

class ReplyLimits : public LoopbackFixture {
protected:
    void SetUp() override {
        LoopbackFixture::SetUp();
        // The line limit is far below the event limit, so the long line reaches its own limit
        // first. Set after the base SetUp, which creates the manager.
        manager->Limits = {
            .jsonReplyBytes = LIMIT, .firmwareBytes = LIMIT, .eventLineBytes = 4096, .eventBytes = LIMIT};
        // The process id keeps parallel runs apart; leftovers under the same name are removed
        // first.
        folder = fs::temp_directory_path() / ("zove-limits-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        LoopbackFixture::TearDown();
        fs::remove_all(folder);
    }
    Flood flood;
    fs::path folder;
};

TEST_F(ReplyLimits, EachReplyStopsAtItsOwnLimitWithBoundedMemoryAndNothingWritten) {
    struct Case {
        const char* what;
        const char* limitName;
        std::function<std::string()> run; // the failure the caller was given
    };
    const Case cases[] = {
        {"a JSON reply without a length", "jsonReplyBytes",
         [&] {
             const auto r = Await(manager->Get(flood.Url("/json")));
             EXPECT_FALSE(r.IsSuccess);
             // The server did answer with a status, but a reply cut off at the limit is reported
             // with 0.
             EXPECT_EQ(r.StatusCode, 0);
             return r.ErrorMessage;
         }},
        {"a firmware image that announces its length", "firmwareBytes",
         [&] {
             const auto r =
                 Await(manager->DownloadFile(flood.Url("/firmware.bin"), (folder / "fw.bin").string()));
             EXPECT_FALSE(r.IsSuccess);
             return r.ErrorMessage;
         }},
        {"an event-stream line", "eventLineBytes",
         [&] {
             std::vector<std::string> events;
             std::string error;
             const auto stream = manager->StartSSE(
                 flood.Url("/events/line"), std::nullopt, std::nullopt,
                 [&](const std::string& e) { events.push_back(e); },
                 [&](const std::string& e) { error = e; });
             EXPECT_TRUE(Until([&] { return stream.IsDone(); }));
             EXPECT_EQ(events, std::vector<std::string>{"ok"});
             return error;
         }},
        {"an event-stream event", "eventBytes",
         [&] {
             std::string error;
             // No event callback is given: the stream must run and report its error without one.
             const auto stream = manager->StartSSE(flood.Url("/events/event"), std::nullopt, std::nullopt,
                                                   nullptr, [&](const std::string& e) { error = e; });
             EXPECT_TRUE(Until([&] { return stream.IsDone(); }));
             return error;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        driver.Logs().Clear();
        // Order matters: reset first, then read, so `before` is the level this case starts from.
        ResetPeak();
        const long before = PeakKiB();
        const std::string error = c.run();
        EXPECT_NE(error.find(c.limitName), std::string::npos) << error;
        EXPECT_TRUE(driver.Logs().Contains(Runtime::LogLevel::Warning, c.limitName));
        // The flood is 256 MiB; what was held of it stays near the limit.
        EXPECT_LT(PeakKiB() - before, 48 * 1024);
        EXPECT_TRUE(fs::is_empty(folder));
    }
    // Passed once, asked once: the same reply would come again.
    EXPECT_EQ(driver.Logs().Count("请求失败"), 0u);
}
