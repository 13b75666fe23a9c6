/*
 * Drives the request queue with requests that stay open until the test ends them, and checks start
 * order, the concurrency limit, completion reports and cancelling. The tests enqueue factories,
 * most of them from Requests::Make; when the queue starts such a request it calls the factory,
 * which notes the name and the clock time and hands out a task that Finish completes later.
 * StepSeconds moves the clock in 0.01 s frames between these steps, so start times can be compared
 * with the expected spacing.
 */
#include "Network/RequestQueueManager.h"
#include "Network/OperationCanceled.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Time.h"

#include <gtest/gtest.h>

#include <map>

using namespace Zove::Network;
using Runtime::Task;
using Runtime::TaskSource;

namespace {

// Requests that end when the test says so; records when each one started.
struct Requests {
    // Keyed by name, with the source created on first use. Names must be unique within a test, or
    // two requests would share one task.
    std::map<std::string, TaskSource<HttpResponse<std::string>>> pending;
    std::vector<std::pair<std::string, double>> started;

    std::function<Task<HttpResponse<std::string>>()> Make(const std::string& name) {
        // Runs when the queue starts the request, not when Make is called, so started lists real
        // starts in order. The name is copied because the closure outlives the call.
        return [this, name] {
            started.emplace_back(name, Runtime::Time::time());
            return pending[name].GetTask();
        };
    }
    void Finish(const std::string& name, bool ok) {
        pending[name].SetResult(ok ? HttpResponse<std::string>::Success("x")
                                   : HttpResponse<std::string>::Failure("no"));
    }
    std::vector<std::string> Order() const {
        std::vector<std::string> names;
        for (const auto& [n, t] : started)
            names.push_back(n);
        return names;
    }
};

class RequestQueue : public ::testing::Test {
protected:
    Runtime::HeadlessDriver driver{0.01};
    RequestQueueManager* queue =
        Runtime::Object::Create("RequestQueueManager")->AddComponent<RequestQueueManager>();
    Requests requests;
};

} // namespace

TEST_F(RequestQueue, StartsByPriorityOnePerTenthOfASecond) {
    queue->Enqueue<std::string>(requests.Make("low"), RequestPriority::Low);
    queue->Enqueue<std::string>(requests.Make("critical"), RequestPriority::Critical);
    queue->Enqueue<std::string>(requests.Make("normal"), RequestPriority::Normal);
    // The first into an idle queue starts within Enqueue, whatever its priority.
    EXPECT_EQ(requests.Order(), std::vector<std::string>{"low"});
    driver.StepSeconds(0.5);
    EXPECT_EQ(requests.Order(), (std::vector<std::string>{"low", "critical", "normal"}));
    // A start can fall only on a frame, so the tolerance is one 0.01 s frame plus a little for
    // rounding.
    EXPECT_NEAR(requests.started[1].second - requests.started[0].second, 0.1, 0.011);
    EXPECT_NEAR(requests.started[2].second - requests.started[0].second, 0.2, 0.011);
}

TEST_F(RequestQueue, AtMostFiveRunAtOnceAndTheSixthTakesTheFirstFreeSlot) {
    for (int i = 0; i < 6; ++i)
        queue->Enqueue<std::string>(requests.Make(std::to_string(i)));
    // With starts 0.1 s apart the fifth comes at about 0.4 s, so 0.45 s covers five. The extra
    // second below shows that the limit, not the spacing, holds back the sixth.
    driver.StepSeconds(0.45);
    EXPECT_EQ(requests.started.size(), 5u);
    EXPECT_EQ(queue->GetQueueStatus(), std::make_pair(1, 5));
    driver.StepSeconds(1.0);
    EXPECT_EQ(requests.started.size(), 5u);

    const double freed = Runtime::Time::time();
    requests.Finish("2", true);
    // The pair is queued, then running. The slot is free as soon as the result is set, without a
    // frame, while the sixth still waits for the next start.
    EXPECT_EQ(queue->GetQueueStatus(), std::make_pair(1, 4));
    driver.StepSeconds(0.2);
    ASSERT_EQ(requests.started.size(), 6u);
    EXPECT_EQ(requests.started[5].first, "5");
    EXPECT_LE(requests.started[5].second - freed, 0.1 + 0.011);
}

TEST_F(RequestQueue, CompletionIsReportedAndTheRoutineStopsWhenIdle) {
    std::vector<std::pair<std::string, bool>> completed;
    queue->Listen(queue->OnRequestCompleted,
                  [&](const std::string& id, bool ok) { completed.emplace_back(id, ok); });
    std::optional<HttpResponse<std::string>> handed;
    const auto ok = queue->Enqueue<std::string>(requests.Make("ok"), RequestPriority::Normal,
                                                [&](const HttpResponse<std::string>& r) { handed = r; });
    const auto bad = queue->Enqueue<std::string>(requests.Make("bad"));
    // Waiting a frame first makes this request fail while it runs, not at the moment it starts.
    const auto thrown = queue->Enqueue<std::string>([]() -> Task<HttpResponse<std::string>> {
        co_await Runtime::NextFrame();
        throw std::runtime_error("socket gone");
    });
    const auto cancelled = queue->Enqueue<std::string>([]() -> Task<HttpResponse<std::string>> {
        co_await Runtime::NextFrame();
        throw OperationCanceled();
    });
    EXPECT_EQ(ok.size(), 32u);
    driver.StepSeconds(0.5);
    requests.Finish("ok", true);
    requests.Finish("bad", false);
    // The list is in order of completion, not of enqueueing: the two throwing requests end by
    // themselves during the 0.5 s, the other two wait for Finish. An exception and a cancellation
    // both report false.
    EXPECT_EQ(completed, (std::vector<std::pair<std::string, bool>>{
                             {thrown, false}, {cancelled, false}, {ok, true}, {bad, false}}));
    ASSERT_TRUE(handed);
    EXPECT_TRUE(handed->IsSuccess);
    EXPECT_TRUE(driver.Logs().Contains("[RequestQueueManager] 请求执行异常: socket gone"));

    // Slightly more than one 0.1 s interval with nothing queued or running is enough for the
    // routine to stop. The next Enqueue must then restart it and start its request at once.
    driver.StepSeconds(0.11);
    EXPECT_FALSE(queue->IsProcessing());
    queue->Enqueue<std::string>(requests.Make("again"));
    EXPECT_TRUE(queue->IsProcessing());
    EXPECT_EQ(requests.Order().back(), "again");
}

TEST_F(RequestQueue, CancellingDropsQueuedRequestsAndSignalsRunningOnes) {
    std::vector<std::pair<int, int>> statuses;
    // A handler that reads the queue back must not deadlock on its lock.
    queue->Listen(queue->OnQueueStatusChanged, [&](int q, int a) {
        statuses.emplace_back(q, a);
        EXPECT_EQ(queue->GetQueueStatus().first, q);
    });
    const auto running = queue->Enqueue<std::string>(requests.Make("running"));
    const auto waiting = queue->Enqueue<std::string>(requests.Make("waiting"));
    const auto later = queue->Enqueue<std::string>(requests.Make("later"));
    // Drops the reports caused by enqueueing, so the checks below see only those of cancelling.
    statuses.clear();
    EXPECT_TRUE(queue->CancelRequest(waiting));
    EXPECT_EQ(statuses, (std::vector<std::pair<int, int>>{{1, 1}}));
    // A running request is only signalled and keeps its slot, so no new status is reported. An
    // unknown id returns false and also reports nothing.
    EXPECT_TRUE(queue->CancelRequest(running));
    EXPECT_FALSE(queue->CancelRequest("no-such-id"));
    EXPECT_EQ(statuses.size(), 1u);

    driver.StepSeconds(0.3);
    EXPECT_EQ(requests.Order(), (std::vector<std::string>{"running", "later"}));
    // The counts drop to 0 and 0 at once although both tasks are still open. Their later
    // completion must not push the running count below zero.
    queue->CancelAllRequests();
    EXPECT_EQ(statuses.back(), std::make_pair(0, 0));
    // Running requests end with their own outcome.
    requests.Finish("running", true);
    requests.Finish("later", true);
    EXPECT_EQ(queue->GetQueueStatus(), std::make_pair(0, 0));
    (void)later;
}

TEST_F(RequestQueue, ConcurrencyLimitIsAtLeastOne) {
    // Pairs of given and kept limit: anything below one becomes one, so -3 gives 1, while 3 stays
    // 3.
    for (auto [given, kept] : {std::pair{0, 1}, {1, 1}, {-3, 1}, {2, 2}, {3, 3}}) {
        queue->SetMaxConcurrentRequests(given);
        EXPECT_EQ(queue->MaxConcurrentRequests(), kept) << given;
    }
}
