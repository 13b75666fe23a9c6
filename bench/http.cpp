// 1,000 small GETs against the stand-in cloud on loopback, 5 at a time: through the request
// pipeline with the frame loop run as fast as it goes, and through bare libcurl multi.
#include "Network/HttpRequestManager.h"
#include "Runtime/Application.h"
#include "Runtime/Clock.h"
#include "Runtime/Log.h"
#include "Runtime/Object.h"
#include "cloud/CloudServer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <string>

using Zove::Network::HttpRequestManager;

namespace {

constexpr int REQUESTS = 1000;
constexpr int AT_ONCE = 5;

struct Cloud {
    Cloud() {
        server.Start();
        url = server.State().PutFile("small.json", R"({"code":200,"message":"ok","data":{"n":1}})", "application/json");
    }
    ZoveCloud::CloudServer server;
    std::string url;
};

Cloud& SharedCloud() {
    static Cloud cloud;
    return cloud;
}

Runtime::Task<> Worker(HttpRequestManager* manager, std::string url, int count, int* failures) {
    for (int i = 0; i < count; ++i) {
        const auto reply = co_await manager->Get(url);
        if (!reply.IsSuccess) ++*failures;
    }
}

void BM_PipelineGets(benchmark::State& state) {
    auto& cloud = SharedCloud();
    Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Warning);
    Runtime::RealClock clock;
    Runtime::Application app(clock);
    auto* manager = Runtime::Object::Create("HttpRequestManager")->AddComponent<HttpRequestManager>();
    manager->SetBaseUrl(cloud.server.BaseUrl());
    manager->AddGlobalHeader("Content-Type", "application/json");
    int failures = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        std::vector<Runtime::Task<>> workers;
        for (int w = 0; w < AT_ONCE; ++w) workers.push_back(Worker(manager, "/files/small.json", REQUESTS / AT_ONCE, &failures));
        auto running = [&] {
            for (const auto& t : workers) {
                if (!t.IsDone()) return true;
            }
            return false;
        };
        while (running()) {
            app.RunFrame();
            ++frames;
        }
    }
    state.counters["failures"] = failures;
    state.counters["frames/iter"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    Runtime::Log::SetConsoleLevel(Runtime::LogLevel::Info);
}
BENCHMARK(BM_PipelineGets)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

size_t Collect(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

void BM_BareCurlMultiGets(benchmark::State& state) {
    auto& cloud = SharedCloud();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURLM* multi = curl_multi_init();
    int failures = 0;
    for (auto _ : state) {
        std::string bodies[AT_ONCE];
        int started = 0;
        int finished = 0;
        auto start = [&](int slot) {
            CURL* easy = curl_easy_init();
            bodies[slot].clear();
            curl_easy_setopt(easy, CURLOPT_URL, cloud.url.c_str());
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bodies[slot]);
            curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<intptr_t>(slot)));
            curl_multi_add_handle(multi, easy);
            ++started;
        };
        for (int slot = 0; slot < AT_ONCE; ++slot) start(slot);
        while (finished < REQUESTS) {
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                CURL* easy = msg->easy_handle;
                long status = 0;
                curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
                if (msg->data.result != CURLE_OK || status != 200) ++failures;
                void* slot = nullptr;
                curl_easy_getinfo(easy, CURLINFO_PRIVATE, &slot);
                curl_multi_remove_handle(multi, easy);
                curl_easy_cleanup(easy);
                ++finished;
                if (started < REQUESTS) start(static_cast<int>(reinterpret_cast<intptr_t>(slot)));
            }
            if (finished < REQUESTS) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        }
    }
    curl_multi_cleanup(multi);
    state.counters["failures"] = failures;
}
BENCHMARK(BM_BareCurlMultiGets)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
