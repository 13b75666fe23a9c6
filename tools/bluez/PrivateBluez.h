#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Tools {

// A private D-Bus bus (dbus-daemon with its own configuration file and socket in a folder of its
// own) with the BlueZ stand-in on it, for tests and benchmarks. Both processes are waited for
// with a bounded limit and end with this object; they also die with the process that started
// them, and the stand-in ends when its standard input closes.
class PrivateBluez {
public:
    struct Options {
        std::string standIn;           // path of the zove-bluez executable
        bool withBluez = true;         // false: a bus on which nobody owns org.bluez
        bool denyBluez = false;        // the bus policy refuses calls to org.bluez
        std::vector<std::string> args; // for zove-bluez
        std::chrono::milliseconds limit{10000};
    };

    // Null, with the reason in `error`, when the bus or the stand-in did not come up in time.
    static std::unique_ptr<PrivateBluez> Start(const Options& options, std::string& error);
    ~PrivateBluez();
    PrivateBluez(const PrivateBluez&) = delete;
    PrivateBluez& operator=(const PrivateBluez&) = delete;

    // FNV-1a: the stand-in reports a received image by it rather than sending it back.
    static uint64_t Digest(std::span<const uint8_t> bytes) {
        uint64_t h = 1469598103934665603ull;
        for (auto b : bytes) {
            h ^= b;
            h *= 1099511628211ull;
        }
        return h;
    }

    const std::string& Address() const { return _address; }
    // The bus daemon and the stand-in (for CPU accounting).
    std::vector<pid_t> Processes() const { return {_daemon.pid, _standIn.pid}; }
    // Ends the stand-in (BlueZ leaves the bus); the bus stays.
    void StopBluez() { Stop(_standIn, _limit); }
    // One command to the stand-in and its answer line; "" when none came within the limit.
    std::string Command(const std::string& line);

private:
    struct Child {
        pid_t pid = -1;
        int in = -1;  // its standard input
        int out = -1; // its standard output
    };

    PrivateBluez() = default;
    static Child Spawn(const std::vector<std::string>& argv);
    static void Stop(Child& child, std::chrono::milliseconds limit);
    bool ReadLine(const Child& child, std::string& line, std::string& buffer);

    std::filesystem::path _folder;
    std::string _address;
    Child _daemon;
    Child _standIn;
    std::string _daemonBuffer, _standInBuffer;
    std::chrono::milliseconds _limit{10000};
};

} // namespace Tools
