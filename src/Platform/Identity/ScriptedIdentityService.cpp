/*
 * Plays back prepared outcomes in place of a real identity provider. Tests queue steps with
 * Script; each SignInWithProvider takes the oldest one and passes it to Launch, which delivers it
 * from a new thread after an optional hold and delay. One mutex guards all state, and one
 * condition variable signals both releases and finished work. Callbacks run with the mutex free,
 * so they may call back into the service.
 */
#include "Platform/Identity/ScriptedIdentityService.h"

namespace Platform {

// Held threads would never end without this release. The joins run without the mutex because each
// thread needs it to finish.
ScriptedIdentityService::~ScriptedIdentityService() {
    Release();
    for (auto& t : _threads)
        if (t.joinable())
            t.join();
}

IdentitySignIn ScriptedIdentityService::Success(IdentityUser user, std::string idToken) {
    IdentitySignIn s;
    s.status = IdentitySignIn::Status::Succeeded;
    s.user = std::move(user);
    s.idToken = std::move(idToken);
    return s;
}

IdentitySignIn ScriptedIdentityService::Failure(std::string error, std::string inner) {
    IdentitySignIn s;
    s.status = IdentitySignIn::Status::Failed;
    s.error = std::move(error);
    s.innerError = std::move(inner);
    return s;
}

IdentitySignIn ScriptedIdentityService::Cancel() {
    IdentitySignIn s;
    s.status = IdentitySignIn::Status::Cancelled;
    return s;
}

void ScriptedIdentityService::SetDependency(Dependency status, bool held) {
    std::lock_guard lock(_mutex);
    _dependency = status;
    _dependencyHeld = held;
}

void ScriptedIdentityService::Script(Step step) {
    std::lock_guard lock(_mutex);
    _steps.push_back(std::move(step));
}

// Frees only the work launched before this call; anything held that starts later waits for the
// next release.
void ScriptedIdentityService::Release() {
    std::lock_guard lock(_mutex);
    ++_releases;
    _changed.notify_all();
}

int ScriptedIdentityService::SignInsStarted() const {
    std::lock_guard lock(_mutex);
    return _started;
}

std::string ScriptedIdentityService::LastProvider() const {
    std::lock_guard lock(_mutex);
    return _lastProvider;
}

std::vector<std::string> ScriptedIdentityService::LastScopes() const {
    std::lock_guard lock(_mutex);
    return _lastScopes;
}

bool ScriptedIdentityService::WaitIdle(std::chrono::milliseconds limit) {
    std::unique_lock lock(_mutex);
    // Work counts as running until its callback has returned, so a sign-in started inside a
    // callback leaves no idle gap. Gives false when the limit passes first.
    return _changed.wait_for(lock, limit, [this] { return _running == 0; });
}

void ScriptedIdentityService::Launch(std::function<void()> work, std::chrono::microseconds delay, bool held) {
    // Called under the lock.
    ++_running;
    // Remembering the count, not a flag, means a release is not missed if it comes before the
    // thread starts waiting: launched at 2, it passes as soon as the count is 3.
    const uint64_t releasesAtStart = _releases;
    _threads.emplace_back([this, work = std::move(work), delay, held, releasesAtStart] {
        if (held) {
            std::unique_lock lock(_mutex);
            _changed.wait(lock, [&] { return _releases != releasesAtStart; });
        }
        // The delay starts after the release, so held work waits for both.
        if (delay.count() > 0)
            std::this_thread::sleep_for(delay);
        work();
        std::lock_guard lock(_mutex);
        --_running;
        _changed.notify_all();
    });
}

void ScriptedIdentityService::CheckDependencies(DependencyDone done) {
    std::lock_guard lock(_mutex);
    // The status is fixed at the time of the call; a later SetDependency does not change a check
    // that is still held.
    const Dependency status = _dependency;
    Launch([done = std::move(done), status] { done(status); }, {}, _dependencyHeld);
}

bool ScriptedIdentityService::SignInWithProvider(const std::string& providerId,
                                                 const std::vector<std::string>& scopes, SignInDone done,
                                                 std::string& startError) {
    std::lock_guard lock(_mutex);
    // Counted before the step is looked at, so attempts that fail to start and unscripted ones are
    // included.
    ++_started;
    _lastProvider = providerId;
    _lastScopes = scopes;
    Step step;
    if (_steps.empty()) {
        step.outcome = Failure("no scripted outcome");
    } else {
        step = std::move(_steps.front());
        _steps.pop_front();
    }
    // The step is used up even so, and the completion is never called.
    if (step.failsToStart) {
        startError = step.startError;
        return false;
    }
    Launch(
        [this, done = std::move(done), outcome = step.outcome] {
            // The user is stored before the completion runs, and the lock is released in between
            // so that the completion can read CurrentUser.
            if (outcome.status == IdentitySignIn::Status::Succeeded && outcome.user) {
                std::lock_guard lock(_mutex);
                _current = outcome.user;
            }
            done(outcome);
        },
        step.delay, step.held);
    return true;
}

std::optional<IdentityUser> ScriptedIdentityService::CurrentUser() const {
    std::lock_guard lock(_mutex);
    return _current;
}

void ScriptedIdentityService::SignOut() {
    std::lock_guard lock(_mutex);
    _current.reset();
}

} // namespace Platform
