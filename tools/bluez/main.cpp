// zove-bluez: the BlueZ stand-in on a private bus.
//   zove-bluez --bus ADDRESS [--no-adapter] [--powered-off] [--mtu N] [--name NAME] [--address ADDR]
//              [--mac MAC] [--kill-records N]
// Prints "ready" once it owns org.bluez, then answers one line per command line on standard input
// (see BluezStandIn::Command). Ends when standard input closes.
#include "BluezStandIn.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

int Usage(const std::string& why) {
    // Exit code 2 tells a wrong command line apart from a D-Bus failure, which ends with 1.
    std::fprintf(stderr, "zove-bluez: %s\n", why.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string bus;
    Tools::BluezStandIn::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and steps i past it: with "--bus X" at 1 and 2, the loop goes on
        // at 3. An option in last place gets an empty string.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--bus")
            bus = value();
        else if (a == "--no-adapter")
            options.adapter = false;
        else if (a == "--powered-off")
            options.powered = false;
        else if (a == "--mtu")
            options.mtu = std::stoi(value());
        else if (a == "--name")
            options.deviceName = value();
        else if (a == "--address")
            options.deviceAddress = value();
        else if (a == "--mac")
            options.mac = value();
        else if (a == "--kill-records")
            options.killRecords = std::stoi(value());
        else
            return Usage("unknown option " + a);
    }
    if (bus.empty())
        return Usage("--bus is required");

    try {
        auto connection = sdbus::createSessionBusConnectionWithAddress(bus);
        Tools::BluezStandIn standIn(*connection, options);
        connection->requestName("org.bluez");
        std::cout << "ready" << std::endl;

        std::string pending;
        for (;;) {
            // Handles messages until none is left before sleeping: sd-bus may already have read
            // some off the socket, and poll would not wake for those.
            while (connection->processPendingRequest()) {
            }
            standIn.Collect();
            const auto data = connection->getEventLoopPollData();
            pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {data.fd, data.events, 0}};
            // A failed poll, such as one cut short by a signal, starts the round again.
            if (::poll(fds, 2, data.getPollTimeout()) < 0)
                continue;
            // A closed pipe may show up as POLLHUP without POLLIN; the read then returns 0 and
            // ends the loop.
            if (fds[0].revents & (POLLIN | POLLHUP)) {
                char buffer[4096];
                const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                pending.append(buffer, static_cast<size_t>(n));
                // A read can stop anywhere in a line: two whole lines and half a third run two
                // commands, and the half waits in pending.
                for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                    const std::string line = pending.substr(0, end);
                    pending.erase(0, end + 1);
                    // Ends at once, without an answer line.
                    if (line == "quit")
                        return 0;
                    const std::string answer = standIn.Command(line);
                    // Signals of the command are on the bus before its answer is.
                    while (connection->processPendingRequest()) {
                    }
                    standIn.Collect();
                    std::cout << answer << std::endl;
                }
            }
        }
    } catch (const sdbus::Error& e) {
        // Goes to standard output, where the starter is waiting for "ready".
        std::cout << "error: " << e.getName() << ": " << e.getMessage() << std::endl;
        return 1;
    }
    return 0;
}
