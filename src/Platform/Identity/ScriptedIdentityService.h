#pragma once

#include "Platform/Identity/IdentityService.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Platform {

// The identity service of unit tests: each check and sign-in completes on a thread of its own
// with the outcome scripted for it, after a real-time delay (for races) and, when held, only once
// the test releases it. Unscripted sign-ins fail.
class ScriptedIdentityService : public IdentityService {
public:
    struct Step {
        IdentitySignIn outcome;
        std::chrono::microseconds delay{0};
        bool held = false;         // waits for Release()
        bool failsToStart = false; // SignInWithProvider returns false
        std::string startError = "identity service could not start";
    };

    ScriptedIdentityService() = default;
    ~ScriptedIdentityService() override;

    static IdentitySignIn Success(IdentityUser user, std::string idToken);
    static IdentitySignIn Failure(std::string error, std::string inner = "");
    static IdentitySignIn Cancel();

    void SetDependency(Dependency status, bool held = false);
    void Script(Step step);
    // Lets every held check and sign-in finish.
    void Release();
    // Sign-ins started so far, and the provider id and scopes of the last one.
    int SignInsStarted() const;
    std::string LastProvider() const;
    std::vector<std::string> LastScopes() const;
    // Waits (bounded by `limit`) until every started completion has returned.
    bool WaitIdle(std::chrono::milliseconds limit);

    void CheckDependencies(DependencyDone done) override;
    bool SignInWithProvider(const std::string& providerId, const std::vector<std::string>& scopes,
                            SignInDone done, std::string& startError) override;
    std::optional<IdentityUser> CurrentUser() const override;
    void SignOut() override;

private:
    void Launch(std::function<void()> work, std::chrono::microseconds delay, bool held);

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    Dependency _dependency = Dependency::Available;
    bool _dependencyHeld = false;
    std::deque<Step> _steps;
    uint64_t _releases = 0;
    int _started = 0;
    int _running = 0;
    std::string _lastProvider;
    std::vector<std::string> _lastScopes;
    std::optional<IdentityUser> _current;
    std::vector<std::thread> _threads;
};

} // namespace Platform
