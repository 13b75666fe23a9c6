#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// The user an outside identity provider signed in.
struct IdentityUser {
    std::string uid;
    std::string email;
    std::string displayName;
    std::optional<std::string> photoUrl;
};

// How one federated sign-in ended. A success carries the user (none when the provider gave no
// user) and the provider's signed ID token, the only proof of the sign-in the cloud accepts.
struct IdentitySignIn {
    enum class Status { Succeeded, Failed, Cancelled };
    Status status = Status::Failed;
    std::string error;      // the failure's own message
    std::string innerError; // the message of the failure behind it, when there is one
    std::optional<IdentityUser> user;
    std::string idToken;
};

// An outside identity service (federated OAuth sign-in). Completions run on the service's own
// worker threads; callers post what they do with them to the main thread.
class IdentityService {
public:
    enum class Dependency { Available, Unavailable, Misconfigured };
    using DependencyDone = std::function<void(Dependency)>;
    using SignInDone = std::function<void(IdentitySignIn)>;

    virtual ~IdentityService() = default;

    // Checks that the service can be used; `done` runs once, on a worker thread.
    virtual void CheckDependencies(DependencyDone done) = 0;
    // Starts a sign-in. False, with `startError`, when it cannot start: `done` is then never called.
    // Otherwise `done` runs exactly once, on a worker thread.
    virtual bool SignInWithProvider(const std::string& providerId, const std::vector<std::string>& scopes,
                                    SignInDone done, std::string& startError) = 0;
    // The user of the last successful sign-in, none after SignOut.
    virtual std::optional<IdentityUser> CurrentUser() const = 0;
    virtual void SignOut() = 0;
};

// Text of a dependency status, for the log.
inline const char* DependencyText(IdentityService::Dependency d) {
    switch (d) {
    case IdentityService::Dependency::Available:
        return "Available";
    case IdentityService::Dependency::Unavailable:
        return "Unavailable";
    case IdentityService::Dependency::Misconfigured:
        return "Misconfigured";
    }
    return "Unknown";
}

} // namespace Platform
