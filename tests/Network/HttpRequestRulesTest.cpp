/*
 * Checks the manager's rules by calling them directly, with no server: how addresses, options,
 * headers and bodies are put together and when a failure is tried again. Each test gets a fresh
 * headless driver and manager, so base URL, default options and global headers set in one test do
 * not carry over to the next. Many expectations are tables or boundary values, and changing one
 * means changing what callers of the manager can rely on.
 */
#include "Network/HttpRequestManager.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/Object.h"

#include <gtest/gtest.h>

using namespace Zove::Network;
using Runtime::Object;

namespace {

class HttpRequestRules : public ::testing::Test {
protected:
    // Declared before the manager so that the runtime exists when the initialiser below creates an
    // object in it. Swapping the two members would reverse that order.
    Runtime::HeadlessDriver driver;
    // A plain pointer that the fixture never deletes; the component belongs to its object.
    HttpRequestManager* manager = Object::Create("HttpRequestManager")->AddComponent<HttpRequestManager>();
};

} // namespace

TEST_F(HttpRequestRules, FullUrlJoinsBaseAndPathWithOneSlash) {
    manager->SetBaseUrl("https://cloud.test//");
    EXPECT_EQ(manager->BaseUrl, "https://cloud.test");
    struct Case {
        const char* path;
        const char* full;
    };
    const Case cases[] = {
        {"/api/v1/user", "https://cloud.test/api/v1/user"},
        {"///api/v1/user", "https://cloud.test/api/v1/user"},
        {"api/v1/user", "https://cloud.test/api/v1/user"},
        {"https://cdn.test/a.jpg", "https://cdn.test/a.jpg"},
        {"http://cdn.test/a.jpg", "http://cdn.test/a.jpg"},
        // The scheme test is case-sensitive, as the base URL rule has always been.
        {"HTTP://cdn.test/a.jpg", "https://cloud.test/HTTP://cdn.test/a.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(manager->GetFullUrl(c.path), c.full);
    }
    // Assigned directly, which skips the trimming of SetBaseUrl. With no base the path comes back
    // as it is, leading slash included.
    manager->BaseUrl = "";
    EXPECT_EQ(manager->GetFullUrl("/api/v1/user"), "/api/v1/user");
}

// Only the fields passed in are escaped: a space becomes "+" and a colon "%3A". Text already in
// the path is kept as written.
TEST_F(HttpRequestRules, QueryIsAppendedEscapedAfterQuestionMarkOrAmpersand) {
    manager->SetBaseUrl("http://h");
    EXPECT_EQ(manager->BuildUrl("/a", Platform::HttpFields{{"t", "2024-01-01 10:00"}}),
              "http://h/a?t=2024-01-01+10%3A00");
    EXPECT_EQ(manager->BuildUrl("/a?x=1", Platform::HttpFields{{"y", "2"}, {"z", "3"}}),
              "http://h/a?x=1&y=2&z=3");
    // The space in the existing query stays, because that part may be escaped already and must not
    // be processed twice.
    EXPECT_EQ(manager->BuildUrl("/a?x=1 2", std::nullopt), "http://h/a?x=1 2");
    // An empty field list adds no bare question mark.
    EXPECT_EQ(manager->BuildUrl("/a", Platform::HttpFields{}), "http://h/a");
}

// Each field has its own mark for unset: 0 for time-out and cache duration, a negative number for
// retries and delay, nullopt for headers. The back-off switch and the priority have no such mark,
// so the caller's values win.
TEST_F(HttpRequestRules, MergeTakesDefaultsOnlyForUnsetFields) {
    auto defaults = std::make_shared<HttpRequestConfig>();
    defaults->Timeout = 30;
    defaults->MaxRetries = 5;
    defaults->RetryDelayMs = 700;
    defaults->Headers = Platform::HttpFields{{"X-Default", "1"}};
    defaults->CacheDuration = 60;
    manager->SetDefaultConfig(defaults);

    HttpRequestConfig unset;
    unset.Timeout = 0;
    unset.MaxRetries = -1;
    unset.RetryDelayMs = -5;
    unset.Headers = std::nullopt;
    unset.CacheDuration = 0;
    unset.UseExponentialBackoff = false;
    unset.Priority = RequestPriority::High;
    const auto merged = manager->MergeConfig(unset);
    EXPECT_EQ(merged.Timeout, 30);
    EXPECT_EQ(merged.MaxRetries, 5);
    EXPECT_EQ(merged.RetryDelayMs, 700);
    EXPECT_EQ(merged.Headers, defaults->Headers);
    EXPECT_EQ(merged.CacheDuration, 60);
    EXPECT_FALSE(merged.UseExponentialBackoff);
    EXPECT_EQ(merged.Priority, RequestPriority::High);

    // A record that only sets its time-out keeps its own retries and delay, not the manager's.
    HttpRequestConfig onlyTimeout;
    // The record's built-in values of 3 retries, 1000 ms and an empty header list count as set.
    // The manager's 5, 700 and X-Default therefore do not come in.
    onlyTimeout.Timeout = 5;
    const auto own = manager->MergeConfig(onlyTimeout);
    EXPECT_EQ(own.Timeout, 5);
    EXPECT_EQ(own.MaxRetries, 3);
    EXPECT_EQ(own.RetryDelayMs, 1000);
    EXPECT_EQ(own.Headers, Platform::HttpFields{});
    // Zero retries is a real choice, unlike zero for the time-out; only a negative number asks for
    // the default.
    EXPECT_EQ(manager->MergeConfig(HttpRequestConfig{.MaxRetries = 0}).MaxRetries, 0);

    // The defaults are the record itself: a later change applies to later calls.
    defaults->Timeout = 12;
    // A call without options takes the defaults as they are at that moment, since the manager
    // shares the record instead of copying it.
    EXPECT_EQ(manager->MergeConfig(std::nullopt).Timeout, 12);
}

// Status 0 stands for no reply. Of the client errors only 408 is retried; 429 is not.
TEST_F(HttpRequestRules, RetryFollowsNoReplyTimeoutStatusAndServerErrors) {
    for (int64_t status : {0, 408, 500, 502, 503, 504, 599})
        EXPECT_TRUE(HttpRequestManager::ShouldRetry(status)) << status;
    // 499 here and 500 above fix the lower edge of the server-error range.
    for (int64_t status : {200, 301, 400, 401, 403, 404, 409, 429, 499}) {
        EXPECT_FALSE(HttpRequestManager::ShouldRetry(status)) << status;
    }
}

// Retry numbers start at 1 and the wait is base × 2^(n-1), so a base of 1000 ms gives 1000, 2000
// and 4000. By number 23 the product is 4,194,304,000, above the 32-bit maximum of 2,147,483,647.
TEST_F(HttpRequestRules, BackOffDoublesAndIsCapped) {
    HttpRequestConfig backoff;
    EXPECT_EQ(HttpRequestManager::RetryDelay(backoff, 1), 1000);
    EXPECT_EQ(HttpRequestManager::RetryDelay(backoff, 2), 2000);
    EXPECT_EQ(HttpRequestManager::RetryDelay(backoff, 3), 4000);
    // Where a 32-bit product would overflow, the wait stays at the cap.
    EXPECT_EQ(HttpRequestManager::RetryDelay(backoff, 23), HttpRequestManager::MAX_RETRY_DELAY_MS);
    // A factor of 2^199 fits no built-in integer, so the result must not depend on computing the
    // full product first.
    EXPECT_EQ(HttpRequestManager::RetryDelay(backoff, 200), HttpRequestManager::MAX_RETRY_DELAY_MS);
    HttpRequestConfig flat{.RetryDelayMs = 500, .UseExponentialBackoff = false};
    EXPECT_EQ(HttpRequestManager::RetryDelay(flat, 3), 500);
    // The cap never cuts a long base delay.
    HttpRequestConfig slow{.RetryDelayMs = 90000};
    // Doubling would give 720,000 ms at the fourth retry. The base is already longer than the cap,
    // so it is used unchanged and neither grows nor shrinks.
    EXPECT_EQ(HttpRequestManager::RetryDelay(slow, 4), 90000);
}

// Later values replace earlier ones at the same position, global headers first and per-call ones
// after them. Names match without regard to case and keep their first spelling: "x-app" changes
// the value of "X-App" and adds no second line.
TEST_F(HttpRequestRules, HeadersGoGlobalThenPerCallWithLaterValuesReplacing) {
    manager->SetBaseUrl("http://cloud.test");
    manager->AddGlobalHeader("Content-Type", "application/json");
    manager->AddGlobalHeader("token", "old");
    manager->AddGlobalHeader("X-App", "1");
    manager->AddGlobalHeader("token", "t1"); // replaces in place
    EXPECT_EQ(manager->GlobalHeaders(),
              (Platform::HttpFields{{"Content-Type", "application/json"}, {"token", "t1"}, {"X-App", "1"}}));

    // The content type given here is replaced by the global one below, because the final flag of
    // AddHeadersToRequest is not set.
    auto request = manager->CreateWebRequest("http://cloud.test/a", HttpMethod::POST, "{}", "text/plain");
    manager->AddHeadersToRequest(request, Platform::HttpFields{{"x-app", "2"}, {"X-Call", "3"}});
    std::vector<std::string> lines;
    // The suffix makes the origin flag visible in the compared text: token is bound to the cloud's
    // origin, the other headers are not.
    for (const auto& h : request.headers)
        lines.push_back(h.name + ": " + h.value + (h.originBound ? " (cloud only)" : ""));
    EXPECT_EQ(lines, (std::vector<std::string>{"Content-Type: application/json", "token: t1 (cloud only)",
                                               "X-App: 2", "X-Call: 3"}));
    // The origin spells out the port even where the address leaves it to the scheme's default.
    EXPECT_EQ(request.credentialOrigin, "http://cloud.test:80");

    // A form keeps its own content type, boundary and all.
    auto form = manager->CreateWebRequest("http://cloud.test/a", HttpMethod::PUT, "x",
                                          "multipart/form-data; boundary=B");
    // The flag protects the form's content type from both the global and the per-call header.
    // Losing the boundary would leave the body unreadable for the server.
    manager->AddHeadersToRequest(form, Platform::HttpFields{{"Content-Type", "text/plain"}}, true);
    EXPECT_EQ(form.headers.front().value, "multipart/form-data; boundary=B");

    manager->RemoveGlobalHeader("token");
    // Removing an absent name does nothing: of three headers, only token is gone.
    manager->RemoveGlobalHeader("absent");
    EXPECT_EQ(manager->GlobalHeaders().size(), 2u);
    manager->ClearGlobalHeaders();
    EXPECT_TRUE(manager->GlobalHeaders().empty());
}

// POST without data still has a body, an empty one, and a content type. DELETE has a body only for
// non-empty data, and GET drops its data. PATCH and OPTIONS come out as GET.
TEST_F(HttpRequestRules, VerbsBuildTheirBodiesAsTheBuilderKnowsThem) {
    struct Case {
        HttpMethod method;
        std::optional<std::string> data;
        const char* verb;
        // The optional keeps "no body" apart from an empty body, which the POST and DELETE rows
        // depend on.
        std::optional<std::string> body;
        bool contentType;
    };
    const Case cases[] = {
        {HttpMethod::POST, std::nullopt, "POST", "", true},
        {HttpMethod::PUT, "{\"a\":1}", "PUT", "{\"a\":1}", true},
        {HttpMethod::DELETE, std::nullopt, "DELETE", std::nullopt, false},
        {HttpMethod::DELETE, "", "DELETE", std::nullopt, false},
        {HttpMethod::DELETE, "{}", "DELETE", "{}", true},
        {HttpMethod::GET, "ignored", "GET", std::nullopt, false},
        {HttpMethod::PATCH, "ignored", "GET", std::nullopt, false},
        {HttpMethod::OPTIONS, std::nullopt, "GET", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verb);
        const auto spec = manager->CreateWebRequest("http://h/a", c.method, c.data, std::nullopt);
        EXPECT_EQ(spec.method, c.verb);
        EXPECT_EQ(spec.body, c.body);
        // The emptiness test comes first so that the first header is not read from an empty list.
        EXPECT_EQ(!spec.headers.empty() && spec.headers[0].value == "application/json", c.contentType);
    }
}

// The first manager stays the instance. The second one's object is gone after a single frame, so
// its pointer must not be used after the step.
TEST_F(HttpRequestRules, ASecondManagerRemovesItself) {
    auto* second = Object::Create("Another")->AddComponent<HttpRequestManager>();
    EXPECT_EQ(HttpRequestManager::Instance(), manager);
    driver.Step(1);
    EXPECT_EQ(driver.App().Find("Another"), nullptr);
    (void)second;
}
