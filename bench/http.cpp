// 1,000 small GETs against the stand-in cloud on loopback, 5 at a time, through the request
// pipeline and through bare libcurl multi with five reused easy handles. Goals: with the frame
// loop paced at 120 frames a second, within 5 % of 200 frames (one frame a wave of five);
// unpaced, at most 1.1 x the bare libcurl time, measured side by side in the same run.
#include "Network/HttpRequestManager.h"
#include "Platform/Http/HttpClient.h"
#include "Runtime/Application.h"
#include "Runtime/Clock.h"
#include "Runtime/Dispatcher.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "cloud/CloudServer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cmath>
#include <string>

using Zove::Network::HttpRequestManager;

namespace {

constexpr int REQUESTS = 1000;
// Must divide REQUESTS exactly: the pipeline gives each worker 1000 / 5 = 200 GETs and would drop
// a remainder, while the bare loop counts up to REQUESTS itself.
constexpr int AT_ONCE = 5;
constexpr double FRAME = 1.0 / 120.0;

struct Cloud {
    Cloud() {
        server.Start();
        url = server.State().PutFile("small.json", R"({"code":200,"message":"ok","data":{"n":1}})",
                                     "application/json");
    }
    ZoveCloud::CloudServer server;
    std::string url;
};

// One server for all the benchmarks, started by the first call. Each benchmark calls this before
// its timed loop, so the start is not measured.
Cloud& SharedCloud() {
    static Cloud cloud;
    return cloud;
}

// Awaits each reply before asking again, so one worker has at most one GET in flight. The url is
// taken by value because the coroutine outlives the caller's temporary string; manager and
// failures must stay alive until the task is done.
Runtime::Task<> Worker(HttpRequestManager* manager, std::string url, int count, int* failures) {
    for (int i = 0; i < count; ++i) {
        const auto reply = co_await manager->Get(url);
        if (!reply.IsSuccess)
            ++*failures;
    }
}

// The clock is declared before the app because the app is constructed from it. The failure count
// runs on over all calls of Run.
struct Pipeline {
    Runtime::RealClock clock;
    Runtime::Application app{clock};
    HttpRequestManager* manager = nullptr;
    int failures = 0;

    Pipeline() {
        manager = Runtime::Object::Create("HttpRequestManager")->AddComponent<HttpRequestManager>();
        manager->SetBaseUrl(SharedCloud().server.BaseUrl());
        manager->AddGlobalHeader("Content-Type", "application/json");
    }

    // All the GETs, the frame loop paced to `frameSeconds` (0: as fast as it goes) as the app's
    // main loop paces it; gives the seconds and the frames they took.
    std::pair<double, int64_t> Run(double frameSeconds) {
        std::vector<Runtime::Task<>> workers;
        const double started = clock.Now();
        for (int w = 0; w < AT_ONCE; ++w)
            workers.push_back(Worker(manager, "/files/small.json", REQUESTS / AT_ONCE, &failures));
        auto running = [&] {
            for (const auto& t : workers)
                if (!t.IsDone())
                    return true;
            return false;
        };
        int64_t frames = 0;
        // The deadline moves on by a fixed step rather than from the time of waking, so small
        // delays do not add up. A late frame restarts it: with 8.33 ms frames, one that ends at 12
        // ms finds its deadline of 8.33 past, goes on at once, and the next deadline is 20.33.
        double next = clock.Now();
        while (running()) {
            app.RunFrame();
            ++frames;
            next += frameSeconds;
            if (frameSeconds <= 0 || next < clock.Now())
                next = clock.Now(); // behind: no catching up
            Runtime::Dispatcher::WaitUntil(clock, next);
            // Unpaced, the deadline is always now, so this wait on the HTTP client is what keeps
            // the loop from spinning while replies are on their way.
            if (frameSeconds <= 0)
                Platform::HttpClient::Main().Wait(5);
        }
        return {clock.Now() - started, frames};
    }
};

// The write callback for libcurl, which fails the transfer if the count returned differs from the
// bytes it handed over.
size_t Collect(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// The GETs through bare libcurl multi, five easy handles reused; gives the seconds.
double BareCurl(CURLM* multi, CURL* const (&handles)[AT_ONCE], int& failures) {
    const auto started = std::chrono::steady_clock::now();
    // Declared outside the start lambda because libcurl writes through these pointers until each
    // transfer ends.
    std::string bodies[AT_ONCE];
    int begun = 0, finished = 0;
    // Puts one more GET on a slot's easy handle. The handle must not be in the multi at this
    // point, as adding it twice is refused.
    auto start = [&](int slot) {
        CURL* easy = handles[slot];
        bodies[slot].clear();
        curl_easy_setopt(easy, CURLOPT_URL, SharedCloud().url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bodies[slot]);
        // The slot number travels with the handle, so that a finished transfer can tell which
        // handle and body are free again.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<intptr_t>(slot)));
        curl_multi_add_handle(multi, easy);
        ++begun;
    };
    for (int slot = 0; slot < AT_ONCE; ++slot)
        start(slot);
    // begun minus finished never exceeds five. After 995 have finished all 1,000 are begun, and
    // the last five slots are not refilled.
    while (finished < REQUESTS) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            // Everything needed from msg is read before the handle is removed below, since
            // removing it invalidates the message.
            CURL* easy = msg->easy_handle;
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            // A transport error and a status other than 200 both count as one failure. The
            // transfer still counts as finished, so failures cannot keep the loop from ending.
            if (msg->data.result != CURLE_OK || status != 200)
                ++failures;
            void* slot = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &slot);
            curl_multi_remove_handle(multi, easy);
            ++finished;
            if (begun < REQUESTS)
                start(static_cast<int>(reinterpret_cast<intptr_t>(slot)));
        }
        // Sleeps until a socket is ready, at most 100 ms, instead of spinning on perform; skipped
        // after the last reply so that no idle wait is added to the time.
        if (finished < REQUESTS)
            curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
    return spent.count();
}

// The multi handle lives across runs, and with it its connection pool, so later iterations can
// reuse open connections.
struct Bare {
    CURLM* multi = nullptr;
    CURL* handles[AT_ONCE] = {};
    int failures = 0;
    Bare() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
        for (auto& h : handles)
            h = curl_easy_init();
    }
    // BareCurl has taken every easy handle out of the multi by the time it returns, so they can be
    // freed first and the multi last.
    ~Bare() {
        for (auto* h : handles)
            curl_easy_cleanup(h);
        curl_multi_cleanup(multi);
    }
    double Run() { return BareCurl(multi, handles, failures); }
};

void BM_PipelineGets(benchmark::State& state) {
    SharedCloud();
    Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Warning);
    Pipeline pipeline;
    int64_t frames = 0;
    for (auto _ : state)
        frames += pipeline.Run(0.0).second;
    state.counters["failures"] = pipeline.failures;
    state.counters["frames/iter"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Info);
}
// Timed by the wall clock, because CPU time would leave out the waiting for replies.
BENCHMARK(BM_PipelineGets)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_BareCurlMultiGets(benchmark::State& state) {
    SharedCloud();
    Bare bare;
    for (auto _ : state)
        bare.Run();
    state.counters["failures"] = bare.failures;
}
BENCHMARK(BM_BareCurlMultiGets)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Unpaced, against bare libcurl in the same run (alternating, best of each): goal ratio <= 1.1.
void BM_PipelineAgainstBareCurl(benchmark::State& state) {
    SharedCloud();
    Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Warning);
    Pipeline pipeline;
    Bare bare;
    // Start values in seconds, far above any real run, so the first iteration replaces both.
    double bestPipeline = 1e9, bestBare = 1e9;
    for (auto _ : state) {
        bestBare = std::min(bestBare, bare.Run());
        bestPipeline = std::min(bestPipeline, pipeline.Run(0.0).first);
    }
    // Anything but 0 means the ratio compares runs in which some GETs failed.
    state.counters["failures"] = pipeline.failures + bare.failures;
    state.counters["pipeline_ms"] = bestPipeline * 1000.0;
    state.counters["bare_ms"] = bestBare * 1000.0;
    state.counters["ratio"] = bestPipeline / bestBare;
    Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Info);
}
BENCHMARK(BM_PipelineAgainstBareCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Paced at 120 frames a second: goal within 5 % of 200 frames.
void BM_PipelineGetsPaced120(benchmark::State& state) {
    SharedCloud();
    Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Warning);
    Pipeline pipeline;
    int64_t frames = 0;
    // Assigned, not summed: the benchmark is registered for a single iteration.
    for (auto _ : state)
        frames = pipeline.Run(FRAME).second;
    state.counters["failures"] = pipeline.failures;
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["goal_frames"] = REQUESTS / AT_ONCE;
    // For example, 210 frames against the goal of 200 give 1.05, the upper edge of the goal.
    state.counters["ratio"] = static_cast<double>(frames) / (REQUESTS / AT_ONCE);
    Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Info);
}
BENCHMARK(BM_PipelineGetsPaced120)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
