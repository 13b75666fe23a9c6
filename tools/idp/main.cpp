// zove-idp: the stand-in OpenID provider as a process of its own, for running the app on one machine.
#include "IdentityProvider.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    int port = 0;
    ZoveIdp::IdentityProvider provider;
    ZoveIdp::IdentityProvider::Account account{"G-1001", "garden@zove.test", "Garden User", ""};
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // An option given last without its value matches no branch and ends in the usage text with
        // exit code 2; just --help and -h exit with 0.
        const bool hasValue = i + 1 < argc;
        if (arg == "--port" && hasValue) {
            port = std::atoi(argv[++i]);
        } else if (arg == "--client-id" && hasValue) {
            provider.SetClientId(argv[++i]);
        } else if (arg == "--email" && hasValue) {
            account.email = argv[++i];
        } else if (arg == "--sub" && hasValue) {
            account.sub = argv[++i];
        } else {
            std::fprintf(stderr, "usage: zove-idp [--port N] [--client-id ID] [--email E] [--sub S]\n");
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }
    // Set after the loop so that --email and --sub combine in either order, each keeping its
    // default if absent.
    provider.SetAccount(account);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before Start: new threads inherit the mask, so SIGINT and SIGTERM stay pending for
    // sigwait instead of killing the process before Stop runs.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    if (provider.Start(port) == 0) {
        std::fprintf(stderr, "zove-idp: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("zove-idp: listening on %s (client %s, signs in %s)\n", provider.Issuer().c_str(),
                provider.ClientId().c_str(), account.email.c_str());
    // Piped stdout is buffered, and sigwait blocks next, so without this a parent process would
    // not see the address.
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSignals, &received);
    provider.Stop();
    return 0;
}
