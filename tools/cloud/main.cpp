// zove-cloud: the stand-in cloud as a process of its own, for running the app on one machine.
#include "cloud/CloudServer.h"
#include "cloud/DemoSeed.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The two %s take EMAIL and DEVICE_MAC in this order, so moving those lines means swapping the
// arguments.
void Usage() {
    std::fprintf(stderr,
                 "usage: zove-cloud [--port N] [--data-dir DIR] [--code CODE]\n"
                 "                  [--demo [--demo-password P] [--demo-pin PIN] [--demo-bound]]\n"
                 "  --port N           listen on 127.0.0.1:N (default: a free port, printed at start)\n"
                 "  --data-dir DIR     folder with list.json and the bundle files\n"
                 "  --code CODE        the e-mail verification code the server accepts (default 123456)\n"
                 "  --demo             seed the account %s and the device %s\n"
                 "  --demo-password P  the demo account's password (default Zove#2468)\n"
                 "  --demo-pin PIN     the demo account's six-digit PIN (default 135790)\n"
                 "  --demo-bound       bind the demo device to the demo account at once\n"
                 "  --idp URL --idp-client ID  take ID tokens of this OpenID provider for outside sign-in\n",
                 ZoveCloud::DemoSeed::EMAIL, ZoveCloud::DemoSeed::DEVICE_MAC);
}

} // namespace

// Reads the options, blocks the stop signals, starts the server and then waits for a signal. The
// exit code is 0 after a normal stop or --help, 1 when the server cannot listen and 2 for bad
// arguments.
int main(int argc, char** argv) {
    int port = 0;
    std::string dataDir;
    std::string code;
    bool demo = false;
    std::string idp, idpClient;
    ZoveCloud::DemoSeed seed;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // An option that needs a value but comes last matches no branch, so it ends in the usage
        // text and exit code 2.
        bool hasValue = i + 1 < argc;
        if (arg == "--port" && hasValue) {
            // ++i steps over the value so that it is not read as an option. Text without a leading
            // number gives 0, which asks for a free port.
            port = std::atoi(argv[++i]);
        } else if (arg == "--data-dir" && hasValue) {
            dataDir = argv[++i];
        } else if (arg == "--code" && hasValue) {
            code = argv[++i];
        } else if (arg == "--demo") {
            demo = true;
        } else if (arg == "--demo-password" && hasValue) {
            seed.password = argv[++i];
        } else if (arg == "--demo-pin" && hasValue) {
            seed.pin = argv[++i];
        } else if (arg == "--idp" && hasValue) {
            idp = argv[++i];
        } else if (arg == "--idp-client" && hasValue) {
            idpClient = argv[++i];
        } else if (arg == "--demo-bound") {
            seed.bindDevice = true;
        } else {
            Usage();
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }

    // The server's threads inherit this mask, so only sigwait below sees the stop signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to come before the server starts its threads: one started earlier would leave the
    // signals unblocked, and a signal could end the process without Stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ZoveCloud::CloudServer server;
    // Settings go in before Start, so the first request already meets them.
    if (!dataDir.empty()) {
        server.State().SetBundleDir(dataDir);
    }
    if (!code.empty()) {
        server.State().SetVerificationCode(code);
    }
    if (!idp.empty()) {
        server.State().TrustIdentityProvider(idp, idpClient);
    }
    int bound = server.Start(port);
    if (bound == 0) {
        std::fprintf(stderr, "zove-cloud: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    if (demo) {
        // Seeding comes before the "listening" line, so a script that waits for that line finds
        // the demo account ready.
        seed.Apply(server.State());
        std::printf("zove-cloud: demo account %s, device %s\n", ZoveCloud::DemoSeed::EMAIL,
                    ZoveCloud::DemoSeed::DEVICE_MAC);
    }
    std::printf("zove-cloud: listening on %s\n", server.BaseUrl().c_str());
    // Output to a pipe is buffered in blocks, so without the flush the line would stay unseen
    // while sigwait blocks.
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    server.Stop();
    return 0;
}
