/*
 * Runs a browser sign-in from request to result. SignInWithProvider makes a Flow, starts its
 * loopback listener, opens the browser and hands the Flow to a worker thread in Run. The
 * listener's handler stores the redirect's answer in the Flow and wakes Run, which stops the
 * listener, trades the code for an ID token, checks the nonce and reports through Finish. The
 * service mutex guards the flow list, the current user and the closing flag, while each Flow has
 * its own mutex for its answer. Where both are held, the service's is taken first.
 */
#include "Platform/Identity/OidcIdentityService.h"

#include "Platform/Http/Curl.h"
#include "Runtime/Log.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

// POSIX leaves this declaration to the program. OpenWithXdgOpen passes it on so the child sees the
// same session environment.
extern char** environ;

namespace Platform {

namespace {

const Runtime::Logger log("OidcIdentityService");

// Percent-encodes a query or form value byte by byte, so "a b" becomes "a%20b" and each byte of a
// UTF-8 character gets its own escape. The unsigned loop variable keeps bytes above 127 valid for
// isalnum and for the table index.
std::string Escape(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            static const char* hex = "0123456789ABCDEF";
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// libcurl's write callback, called once per received chunk with the same string. Returning less
// than the chunk's size makes libcurl abort the transfer, which Run then reports as a failed token
// exchange.
size_t Collect(char* data, size_t size, size_t count, void* out) {
    auto* body = static_cast<std::string*>(out);
    // A token reply is small; anything far larger is not one.
    if (body->size() + size * count > 1024 * 1024)
        return 0;
    body->append(data, size * count);
    return size * count;
}

} // namespace

// State of one sign-in, shared by the service's list and the worker's closure. The listener's
// handler holds only a raw pointer to it, so StopListener has to join the listener thread before
// the Flow goes away.
struct OidcIdentityService::Flow {
    // A listener stopped before its loop began would never stop: wait (bounded) for the loop.
    void StopListener() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!listener->is_running() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        listener->stop();
        if (listenThread.joinable())
            listenThread.join();
    }

    SignInDone done;
    // Sent in the authorize address and expected back in the redirect; a callback with another
    // value is ignored.
    std::string state;
    // Only its hash goes through the browser. The verifier itself travels in the token request,
    // where the provider can compare the two.
    std::string verifier;
    // Comes back inside the ID token and ties that token to this sign-in.
    std::string nonce;
    std::string redirectUri;
    std::unique_ptr<httplib::Server> listener;
    std::thread listenThread;
    std::thread worker;

    // Guards the four fields after the condition variable. The strings above are set before the
    // browser opens and only read afterwards, so they need no lock.
    std::mutex mutex;
    std::condition_variable arrived;
    bool answered = false;
    bool cancelled = false;
    std::string code;
    std::string error;
};

// Fills in a missing browser opener, because calling an empty std::function would throw in
// SignInWithProvider.
OidcIdentityService::OidcIdentityService(Options options) : _options(std::move(options)) {
    if (!_options.openBrowser)
        _options.openBrowser = &OidcIdentityService::OpenWithXdgOpen;
}

// Cancels every flow first and joins afterwards, so the workers wind down side by side.
// Completions still run during this time, so whatever they use must outlive the service.
OidcIdentityService::~OidcIdentityService() {
    std::list<std::shared_ptr<Flow>> flows;
    {
        std::lock_guard lock(_mutex);
        _closing = true;
        // The joins below work on a copy because Finish takes the service mutex at its end;
        // joining while holding it would deadlock.
        flows = _flows;
    }
    for (auto& flow : flows) {
        {
            std::lock_guard lock(flow->mutex);
            flow->cancelled = true;
        }
        flow->arrived.notify_all();
    }
    // A worker already past its wait finishes its token request first, so a join can last as long
    // as curl's 30-second limit plus the completion.
    for (auto& flow : flows)
        if (flow->worker.joinable())
            flow->worker.join();
}

bool OidcIdentityService::OpenWithXdgOpen(const std::string& url) {
    // No shell: the address is one argument of its own.
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        return false;
    // Waiting reaps the child and yields its exit code, but blocks the caller until xdg-open
    // returns. A child killed by a signal counts as a failure.
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Base64 with the URL alphabet and no "=" padding. Each group of 3 bytes becomes 4 characters:
// "Man" gives "TWFu".
std::string OidcIdentityService::Base64Url(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // One or two bytes may be left over, and their missing low bits are filled with zeros: "M"
    // gives "TQ" and "Ma" gives "TWE".
    if (i + 1 == bytes.size()) {
        const uint32_t v = uint8_t(bytes[i]) << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
    }
    return out;
}

// Reverse of Base64Url. Characters outside the alphabet, "=" included, give nullopt, while empty
// text gives an empty string.
std::optional<std::string> OidcIdentityService::Base64UrlDecode(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '-')
            return 62;
        if (c == '_')
            return 63;
        return -1;
    };
    // A single leftover character carries 6 bits, too few for a byte, so no encoder produces such
    // a length.
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0)
            return std::nullopt;
        // Old bits fall off the top of acc harmlessly, since at most the low 12 are still needed.
        // For "TWE" the count goes 6, then 12 (emits "M", keeps 4), then 10 (emits "a", keeps 2),
        // and the last 2 bits are dropped.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

// Returns the random bytes as Base64Url text, or an empty string when OpenSSL has no randomness to
// give. 24 bytes make 32 characters; 48 make 64, within the 43 to 128 that PKCE allows for a
// verifier.
std::string OidcIdentityService::RandomToken(size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size())) != 1)
        return {};
    return Base64Url(raw);
}

// Hashes the verifier's text as it is later sent, not the raw bytes behind it. The 32-byte digest
// becomes 43 characters.
std::string OidcIdentityService::S256(const std::string& verifier) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr);
    return Base64Url(std::string(reinterpret_cast<char*>(digest), length));
}

void OidcIdentityService::CheckDependencies(DependencyDone done) {
    const bool configured =
        !_options.authorizeUrl.empty() && !_options.tokenUrl.empty() && !_options.clientId.empty();
    // The detached thread captures only the callback and the computed flag, never the service,
    // which may be gone before it runs.
    std::thread([done = std::move(done), configured] {
        done(configured ? Dependency::Available : Dependency::Misconfigured);
    }).detach();
}

// Does its setup on the caller's thread, opening the browser included. On each path that returns
// false the completion is dropped uncalled and a started listener is stopped.
bool OidcIdentityService::SignInWithProvider(const std::string& providerId,
                                             const std::vector<std::string>& scopes, SignInDone done,
                                             std::string& startError) {
    auto flow = std::make_shared<Flow>();
    flow->done = std::move(done);
    flow->state = RandomToken(24);
    flow->verifier = RandomToken(48);
    flow->nonce = RandomToken(24);
    // An empty state would match a callback that carries none, because an absent parameter also
    // reads as an empty string.
    if (flow->state.empty() || flow->verifier.empty()) {
        startError = "no random source";
        return false;
    }
    flow->listener = std::make_unique<httplib::Server>();
    // A shared_ptr in the handler would form a cycle, as the Flow owns the listener and the
    // listener owns the handler, and neither would be freed.
    Flow* raw = flow.get();
    flow->listener->Get("/callback", [raw](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard lock(raw->mutex);
            // The first callback with the right state settles the answer; a reloaded page or a
            // stray request changes nothing.
            if (!raw->answered && request.get_param_value("state") == raw->state) {
                raw->answered = true;
                raw->code = request.get_param_value("code");
                raw->error = request.get_param_value("error");
            }
        }
        raw->arrived.notify_all();
        response.set_content("<html><body>You may close this window and return to Zove.</body></html>",
                             "text/html; charset=utf-8");
    });
    // The port has to be known before the address is built, so binding is split from the listening
    // loop. Only this machine can reach the loopback address.
    const int port = flow->listener->bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        startError = "no loopback port for the redirect";
        return false;
    }
    flow->redirectUri = "http://127.0.0.1:" + std::to_string(port) + "/callback";
    flow->listenThread = std::thread([raw] { raw->listener->listen_after_bind(); });

    // OpenID Connect returns an ID token only when this scope is requested. With scopes "email"
    // and "profile" the value is "openid email profile".
    std::string scope = "openid";
    for (const auto& s : scopes)
        scope += " " + s;
    const std::string url = _options.authorizeUrl +
                            (_options.authorizeUrl.find('?') == std::string::npos ? "?" : "&") +
                            "response_type=code&client_id=" + Escape(_options.clientId) +
                            "&redirect_uri=" + Escape(flow->redirectUri) + "&scope=" + Escape(scope) +
                            "&state=" + Escape(flow->state) + "&nonce=" + Escape(flow->nonce) +
                            "&code_challenge=" + Escape(S256(flow->verifier)) +
                            "&code_challenge_method=S256&provider=" + Escape(providerId);
    {
        // Checking the closing flag and joining the list happen under one lock, so the destructor
        // either finds this flow or the flow is refused here.
        std::lock_guard lock(_mutex);
        if (_closing) {
            startError = "identity service is closing";
            flow->StopListener();
            return false;
        }
        // A newer sign-in ends the one still waiting for its browser.
        for (auto& older : _flows) {
            std::lock_guard olderLock(older->mutex);
            older->cancelled = true;
            older->arrived.notify_all();
        }
        // Listed before the browser opens, so that a newer sign-in or the destructor can already
        // cancel it.
        _flows.push_back(flow);
    }
    // Called without the service mutex, since the opener may block for a while.
    if (!_options.openBrowser(url)) {
        startError = "the browser could not be opened";
        {
            std::lock_guard lock(_mutex);
            _flows.remove(flow);
        }
        flow->StopListener();
        return false;
    }
    log.Info("登录页已在浏览器中打开");
    // The closure's own shared_ptr keeps the Flow alive until Run returns, even after Finish has
    // taken it off the list.
    flow->worker = std::thread([this, flow] { Run(flow); });
    return true;
}

// Worker body of one sign-in: wait for the redirect, exchange the code, check the token. Every
// outcome leaves through Finish, which calls the completion once.
void OidcIdentityService::Run(std::shared_ptr<Flow> flow) {
    std::string code, error;
    bool cancelled = false;
    {
        std::unique_lock lock(flow->mutex);
        flow->arrived.wait_for(lock, _options.browserLimit,
                               [&] { return flow->answered || flow->cancelled; });
        // Running out of time counts as a cancellation, and a cancel wins over an answer that
        // arrived as well.
        cancelled = flow->cancelled || !flow->answered;
        code = flow->code;
        error = flow->error;
    }
    // Runs after the flow's lock is released: the handler takes that lock, so joining its thread
    // while holding it could hang.
    flow->StopListener();

    IdentitySignIn outcome;
    // OAuth's code for a user who declined, treated as a cancellation and not as a failure.
    if (cancelled || error == "access_denied") {
        outcome.status = IdentitySignIn::Status::Cancelled;
        return Finish(*flow, outcome);
    }
    if (!error.empty() || code.empty()) {
        outcome.error = "authorization refused";
        outcome.innerError = error;
        return Finish(*flow, outcome);
    }

    // The redirect address must equal the one in the authorize request, or the provider refuses
    // the code.
    std::string body = "grant_type=authorization_code&code=" + Escape(code) +
                       "&redirect_uri=" + Escape(flow->redirectUri) +
                       "&client_id=" + Escape(_options.clientId) + "&code_verifier=" + Escape(flow->verifier);
    std::string reply;
    long status = 0;
    const Curl* api = Curl::Api();
    CURL* curl = api ? api->easy_init() : nullptr;
    // Stays in place when the library or a handle is unavailable, so those cases fall into the
    // error branch below.
    CURLcode result = CURLE_FAILED_INIT;
    if (curl) {
        api->easy_setopt(curl, CURLOPT_URL, _options.tokenUrl.c_str());
        // libcurl keeps this pointer without copying, so body must live until the request is done.
        // Setting it also makes the request a POST.
        api->easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
        api->easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
        api->easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
        // Keeps libcurl from using signals for timeouts, which do not suit a multi-threaded
        // process.
        api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        result = api->easy_perform(curl);
        api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        api->easy_cleanup(curl);
    }
    if (result != CURLE_OK || status != 200) {
        outcome.error = "token exchange failed";
        outcome.innerError = !api                 ? "the HTTP library cannot be opened"
                             : result != CURLE_OK ? api->easy_strerror(result)
                                                  : "HTTP " + std::to_string(status);
        return Finish(*flow, outcome);
    }
    // With exceptions off, bad JSON gives a discarded value that is no object. The token then
    // stays empty, no payload is found and the nonce check below reports the failure.
    auto json = nlohmann::json::parse(reply, nullptr, false);
    const std::string idToken = json.is_object() && json.contains("id_token") && json["id_token"].is_string()
                                    ? json["id_token"].get<std::string>()
                                    : "";
    // A signed token is header.payload.signature. In "aa.bbbb.cc" the dots are at 2 and 7, so the
    // payload is the 4 characters from index 3. The second search is skipped without a first dot,
    // as npos + 1 would wrap to 0.
    const auto first = idToken.find('.');
    const auto second = first == std::string::npos ? first : idToken.find('.', first + 1);
    std::optional<std::string> payload;
    if (second != std::string::npos)
        payload = Base64UrlDecode(idToken.substr(first + 1, second - first - 1));
    auto claims = payload ? nlohmann::json::parse(*payload, nullptr, false) : nlohmann::json();
    if (!claims.is_object() || claims.value("nonce", std::string()) != flow->nonce) {
        outcome.error = "the provider's ID token was not for this sign-in";
        return Finish(*flow, outcome);
    }
    outcome.status = IdentitySignIn::Status::Succeeded;
    outcome.idToken = idToken;
    const std::string sub = claims.value("sub", std::string());
    // A token without a subject still succeeds, but carries no user and leaves the current one as
    // it was.
    if (!sub.empty()) {
        IdentityUser user;
        user.uid = sub;
        user.email = claims.value("email", std::string());
        user.displayName = claims.value("name", std::string());
        if (claims.contains("picture") && claims["picture"].is_string())
            user.photoUrl = claims["picture"].get<std::string>();
        outcome.user = user;
        // Stored before the completion runs, so CurrentUser already agrees with it. The lock ends
        // with this block because Finish takes the same non-recursive mutex.
        std::lock_guard lock(_mutex);
        _current = user;
    }
    Finish(*flow, outcome);
}

// Delivers the outcome, then retires the flow. The completion runs unlocked and may call the
// service, but must not destroy it: the destructor would try to join the very thread it runs on.
void OidcIdentityService::Finish(Flow& flow, IdentitySignIn outcome) {
    flow.done(std::move(outcome));
    std::lock_guard lock(_mutex);
    if (_closing)
        return; // the destructor joins the worker
    for (auto it = _flows.begin(); it != _flows.end(); ++it) {
        if (it->get() == &flow) {
            // This thread cannot join itself: it leaves, and the list lets go of its flow.
            (*it)->worker.detach();
            _flows.erase(it);
            break;
        }
    }
}

std::optional<IdentityUser> OidcIdentityService::CurrentUser() const {
    std::lock_guard lock(_mutex);
    return _current;
}

// Forgets the user locally, without contacting the provider. A sign-in still in progress can set
// one again.
void OidcIdentityService::SignOut() {
    std::lock_guard lock(_mutex);
    _current.reset();
}

} // namespace Platform
