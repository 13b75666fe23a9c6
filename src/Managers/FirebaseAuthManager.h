#pragma once

#include "Platform/Identity/IdentityService.h"
#include "Runtime/Component.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Zove::Managers {

// The outcome of a federated sign-in. IdToken is the provider's signed ID token: the cloud
// takes the sign-in only with it, never with the bare user id.
struct GoogleLoginResult {
    std::string FirebaseUserId;
    std::string Email;
    std::string DisplayName;
    std::optional<std::string> PhotoUrl;
    std::string IdToken;
};

// Outside sign-in, kept by the app's screen for the whole run. Each sign-in has its own
// completion state: its watchdog and its completion run on worker threads, one atomic
// test-and-set decides which of them reports, and the single outcome reaches the main thread
// through MainThread. A late outcome of an earlier sign-in never reports into a newer one.
class FirebaseAuthManager : public Runtime::Component {
public:
    using SuccessAction = std::function<void(const GoogleLoginResult&)>;
    using ErrorAction = std::function<void(const std::string&)>;

    static constexpr const char* GOOGLE_PROVIDER_ID = "google.com";
    static constexpr const char* APPLE_PROVIDER_ID = "apple.com";

    static FirebaseAuthManager* Instance();
    // The service the next manager prepares (the installation's, or a test's).
    static void UseService(std::shared_ptr<Platform::IdentityService> service);
    static std::shared_ptr<Platform::IdentityService> ChosenService();

    // The installation's OAuth client id; nothing reads it.
    std::string WEB_CLIENT_ID;

    void SignInWithGoogle(SuccessAction onSuccess, ErrorAction onError, float timeoutSeconds = 30.0f);
    void SignInWithProvider(const std::string& providerId, const std::vector<std::string>& scopes,
                            SuccessAction onSuccess, ErrorAction onError, float timeoutSeconds);
    void SignInWithApple(SuccessAction onSuccess, ErrorAction onError, float timeoutSeconds = 30.0f);
    void SignOut();
    // The service is prepared (its dependency check reported it available).
    bool IsReady() const;
    // Sign-ins whose watchdog thread has not been joined yet.
    size_t PendingSignIns() const { return _signIns.size(); }

    // Prepared for Apple sign-in, which this platform does not offer.
    static std::optional<std::string> GenerateNonce(int length, std::string* error = nullptr);
    static std::string Sha256Hex(const std::string& text);
    static std::optional<std::string> JoinDisplayName(const std::string& given, const std::string& family);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

public:
    struct Shared;
    struct SignIn;

private:
    void ReleaseWatchdogs(bool all);

    std::shared_ptr<Shared> _shared;
    std::vector<std::shared_ptr<SignIn>> _signIns;
};

} // namespace Zove::Managers
