/*
 * Turns a platform identity service into sign-in calls that answer through callbacks. Awake takes
 * the service chosen by UseService and starts its dependency check; until that reports it
 * available, IsReady is false and sign-ins fail at once. A started sign-in owns a SignIn state
 * held by both the service's completion and a watchdog thread, and whichever takes its flag first
 * posts the result to the main thread. Update must keep running, since it expires deadlines and
 * joins finished watchdogs. OnDestroy ends and joins the rest.
 */
#include "Managers/FirebaseAuthManager.h"

#include "Core/MainThread.h"
#include "Runtime/Log.h"
#include "Runtime/Time.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <condition_variable>
#include <fmt/format.h>
#include <thread>

namespace Zove::Managers {

namespace {

const Runtime::Logger log("FirebaseAuthManager");

FirebaseAuthManager* g_instance = nullptr;

// Built on first use, so a service can be chosen before any manager exists. The reference lets
// UseService replace what ChosenService and Awake copy.
std::shared_ptr<Platform::IdentityService>& NextService() {
    static std::shared_ptr<Platform::IdentityService> service;
    return service;
}

// Runs on the main thread at its next pass. Without the dispatcher the outcome is dropped: page
// code must never run on a worker thread.
void Post(std::function<void()> action) {
    if (!Core::MainThread::Instance()) {
        Runtime::Log::Error("[FirebaseAuthManager] 主线程调度器不存在，登录结果被丢弃");
        return;
    }
    Core::MainThread::Enqueue(std::move(action));
}

} // namespace

// What the worker threads may touch: the service, published once it is prepared.
struct FirebaseAuthManager::Shared {
    // Guards both pointers: the dependency check's callback may write auth while IsReady, SignOut
    // or a new sign-in reads it.
    std::mutex mutex;
    std::shared_ptr<Platform::IdentityService> auth; // none until the check reported it available
    // Holds the service between Awake and the check's answer; it is copied to auth only when the
    // answer is Available.
    std::shared_ptr<Platform::IdentityService> candidate;
};

// The state of one sign-in, shared by its watchdog and its completion.
struct FirebaseAuthManager::SignIn {
    // Taken through Win and never cleared, so one SignIn serves one attempt.
    std::atomic_flag completed = ATOMIC_FLAG_INIT;
    std::string providerId;
    float timeoutSeconds = 30.0f;
    // On the Runtime::Time::time() scale, which is what ReleaseWatchdogs compares it with.
    double deadline = 0.0;
    SuccessAction onSuccess;
    ErrorAction onError;

    // Guards released and timedOut, the two values the watchdog's wait depends on.
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    bool timedOut = false;
    std::atomic<bool> watchdogDone{false};
    std::thread watchdog;

    // True for exactly one caller.
    bool Win() { return !completed.test_and_set(std::memory_order_acq_rel); }
    // Ends the watchdog's wait. The first call fixes timedOut and later ones change nothing, so a
    // deadline that passes after a completion cannot turn it into a timeout.
    void Release(bool timeout) {
        {
            std::lock_guard lock(mutex);
            if (released)
                return;
            released = true;
            timedOut = timeout;
        }
        wake.notify_all();
    }
};

std::shared_ptr<Platform::IdentityService> FirebaseAuthManager::ChosenService() {
    return NextService();
}

FirebaseAuthManager* FirebaseAuthManager::Instance() {
    return g_instance;
}

// Takes effect at the next Awake; a manager already awake keeps the service it took.
void FirebaseAuthManager::UseService(std::shared_ptr<Platform::IdentityService> service) {
    NextService() = std::move(service);
}

void FirebaseAuthManager::Awake() {
    g_instance = this;
    _shared = std::make_shared<Shared>();
    auto service = NextService();
    if (!service) {
        log.Error("Firebase 初始化失败: {}", "no identity service");
        return;
    }
    {
        // The candidate is stored before the check starts, because the callback copies it and may
        // run at any moment after that.
        std::lock_guard lock(_shared->mutex);
        _shared->candidate = service;
    }
    // The callback holds Shared weakly: an answer that arrives after the manager is gone finds
    // nothing to lock and is ignored.
    std::weak_ptr<Shared> weak = _shared;
    service->CheckDependencies([weak](Platform::IdentityService::Dependency status) {
        auto shared = weak.lock();
        if (!shared)
            return;
        const bool available = status == Platform::IdentityService::Dependency::Available;
        if (available) {
            // Published before the log line is posted, so IsReady can turn true ahead of the
            // success message, and does so even when the post is dropped.
            std::lock_guard lock(shared->mutex);
            shared->auth = shared->candidate;
        }
        Post([available, status] {
            if (available)
                log.Info("Firebase 初始化成功");
            else
                log.Error("Firebase 初始化失败: {}", Platform::DependencyText(status));
        });
    });
    log.Info("此平台不支持苹果登录");
}

// False before Awake, while the check is pending, and after it reported the service unavailable.
bool FirebaseAuthManager::IsReady() const {
    if (!_shared)
        return false;
    std::lock_guard lock(_shared->mutex);
    return static_cast<bool>(_shared->auth);
}

void FirebaseAuthManager::SignInWithGoogle(SuccessAction onSuccess, ErrorAction onError,
                                           float timeoutSeconds) {
    SignInWithProvider(GOOGLE_PROVIDER_ID, {"email", "profile"}, std::move(onSuccess), std::move(onError),
                       timeoutSeconds);
}

// Ignores the success callback and the timeout, and calls onError before returning rather than
// posting it.
void FirebaseAuthManager::SignInWithApple(SuccessAction, ErrorAction onError, float) {
    if (onError)
        onError("苹果登录仅在 iOS 平台可用");
}

// Starts one attempt. Call it on the thread that runs Update, because _signIns has no lock. Errors
// found before the sign-in is under way reach onError inside this call; later outcomes are posted.
void FirebaseAuthManager::SignInWithProvider(const std::string& providerId,
                                             const std::vector<std::string>& scopes, SuccessAction onSuccess,
                                             ErrorAction onError, float timeoutSeconds) {
    std::shared_ptr<Platform::IdentityService> auth;
    if (_shared) {
        std::lock_guard lock(_shared->mutex);
        // The copy keeps the service alive for this call and lets the lock go before the service
        // runs.
        auth = _shared->auth;
    }
    if (!auth) {
        if (onError)
            onError("Firebase 未初始化");
        return;
    }
    auto signIn = std::make_shared<SignIn>();
    signIn->providerId = providerId;
    signIn->timeoutSeconds = timeoutSeconds;
    // Started at 100.0 with 30 seconds, the sign-in expires in the first Update that reads 130.0
    // or more.
    signIn->deadline = Runtime::Time::time() + timeoutSeconds;
    signIn->onSuccess = std::move(onSuccess);
    signIn->onError = std::move(onError);

    std::weak_ptr<SignIn> weak = signIn;
    std::string startError;
    const bool started = auth->SignInWithProvider(
        providerId, scopes,
        [signIn](Platform::IdentitySignIn outcome) {
            if (!signIn->Win()) {
                signIn->Release(false);
                return; // the watchdog has reported
            }
            // Wakes the watchdog so that it ends without reporting and can be joined. If the
            // deadline released it first, it still stays silent, because this completion already
            // holds the flag.
            signIn->Release(false);
            const std::string pid = signIn->providerId;
            switch (outcome.status) {
            case Platform::IdentitySignIn::Status::Failed: {
                // The inner error is preferred, then the outer one, then a fixed text. The detail
                // goes to the log only; the caller gets the provider id and a general message.
                std::string detail = !outcome.innerError.empty() ? outcome.innerError
                                     : !outcome.error.empty()    ? outcome.error
                                                                 : "未知错误";
                Post([signIn, pid, detail] {
                    log.Error("Firebase {} 登录失败详情: {}", pid, detail);
                    if (signIn->onError)
                        signIn->onError(pid + " 登录失败");
                });
                break;
            }
            case Platform::IdentitySignIn::Status::Cancelled:
                Post([signIn, pid] {
                    if (signIn->onError)
                        signIn->onError(pid + " 登录被取消");
                });
                break;
            case Platform::IdentitySignIn::Status::Succeeded:
                // A success without a user is reported as an error; this test must come before the
                // dereference in the capture below.
                if (!outcome.user) {
                    Post([signIn] {
                        if (signIn->onError)
                            signIn->onError("获取用户信息失败");
                    });
                    break;
                }
                // User and token are copied into the closure, since outcome ends with this
                // callback and the closure runs later.
                Post([signIn, user = *outcome.user, idToken = outcome.idToken] {
                    GoogleLoginResult result{user.uid, user.email, user.displayName, user.photoUrl, idToken};
                    if (signIn->onSuccess)
                        signIn->onSuccess(result);
                });
                break;
            }
        },
        startError);
    // Taking the flag silences a completion that might still follow. No watchdog has been created
    // and nothing was added to _signIns, so there is nothing to clean up.
    if (!started) {
        // A sign-in that cannot start reports at once rather than at its watchdog.
        signIn->Win();
        log.Error("Firebase {} 登录失败详情: {}", providerId, startError.empty() ? "未知错误" : startError);
        if (signIn->onError)
            signIn->onError(providerId + " 登录失败");
        return;
    }
    // The thread holds its own reference to the state, and only sleeps until Release is called.
    signIn->watchdog = std::thread([signIn] {
        bool timedOut = false;
        {
            std::unique_lock lock(signIn->mutex);
            // The predicate covers spurious wake-ups and a completion that called Release before
            // this thread began to wait.
            signIn->wake.wait(lock, [&] { return signIn->released; });
            timedOut = signIn->timedOut;
        }
        // Being released by the deadline is not enough: the completion may have taken the flag in
        // between.
        if (timedOut && signIn->Win()) {
            const std::string text =
                fmt::format("{} 登录超时（{}秒）", signIn->providerId, signIn->timeoutSeconds);
            Post([signIn, text] {
                if (signIn->onError)
                    signIn->onError(text);
            });
        }
        // The last step of the thread, so a join after seeing it waits only for the thread to
        // exit.
        signIn->watchdogDone.store(true, std::memory_order_release);
    });
    _signIns.push_back(signIn);
}

void FirebaseAuthManager::Update() {
    ReleaseWatchdogs(false);
}

// With all false, a sweep that does not wait for running watchdogs; with all true, every remaining
// sign-in is released as timed out and its thread joined.
void FirebaseAuthManager::ReleaseWatchdogs(bool all) {
    const double now = Runtime::Time::time();
    for (auto it = _signIns.begin(); it != _signIns.end();) {
        auto& signIn = *it;
        // The watchdog's wait runs on the app's clock: it is woken here once the time is up.
        if (all || now >= signIn->deadline)
            signIn->Release(true);
        // A watchdog released just above may not have finished yet; it is then collected in a
        // later Update.
        if (signIn->watchdogDone.load(std::memory_order_acquire)) {
            // The thread must be joined before its SignIn can be freed, as destroying a joinable
            // std::thread terminates the program.
            signIn->watchdog.join();
            it = _signIns.erase(it);
        } else if (all) {
            signIn->watchdog.join();
            it = _signIns.erase(it);
        } else {
            ++it;
        }
    }
}

// Sign-ins still open here report a timeout, and that posted callback can run after the manager is
// gone.
void FirebaseAuthManager::OnDestroy() {
    ReleaseWatchdogs(true);
    // A newer manager may have replaced the pointer in its own Awake; it must not be cleared then.
    if (g_instance == this)
        g_instance = nullptr;
}

void FirebaseAuthManager::SignOut() {
    std::shared_ptr<Platform::IdentityService> auth;
    if (_shared) {
        std::lock_guard lock(_shared->mutex);
        auth = _shared->auth;
    }
    if (auth) {
        auth->SignOut();
        log.Info("Firebase 登出成功");
    }
}

// Draws random bytes and keeps those below 64 as indexes into the 64-character alphabet: 10 gives
// A, 63 gives the underscore, 200 is dropped. About one byte in four is kept, so a batch of 16
// yields around four characters. The alphabet's size and the limit must change together.
std::optional<std::string> FirebaseAuthManager::GenerateNonce(int length, std::string* error) {
    if (length <= 0) {
        if (error)
            *error = "Expected nonce to have positive length";
        return std::nullopt;
    }
    static const char charset[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._";
    std::string out;
    while (static_cast<int>(out.size()) < length) {
        unsigned char batch[16];
        // Characters gathered so far are discarded, so the caller never gets a shortened nonce.
        if (RAND_bytes(batch, sizeof batch) != 1) {
            if (error)
                *error = "no random source";
            return std::nullopt;
        }
        for (unsigned char b : batch)
            if (b < 64 && static_cast<int>(out.size()) < length)
                out += charset[b];
    }
    return out;
}

// Two lowercase digits per byte with the leading zero kept (10 becomes 0a), so the 32-byte digest
// gives 64 characters.
std::string FirebaseAuthManager::Sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    std::string out;
    for (unsigned int i = 0; i < length; ++i)
        out += fmt::format("{:02x}", digest[i]);
    return out;
}

// No name at all gives nullopt rather than an empty string, and a single part comes back without a
// stray space.
std::optional<std::string> FirebaseAuthManager::JoinDisplayName(const std::string& given,
                                                                const std::string& family) {
    if (given.empty() && family.empty())
        return std::nullopt;
    if (given.empty())
        return family;
    if (family.empty())
        return given;
    return given + " " + family;
}

} // namespace Zove::Managers
