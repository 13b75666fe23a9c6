#include "PrivateBluez.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace Tools {

namespace {

std::string Config(const std::filesystem::path& socket, bool deny) {
    std::string policy = R"(    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
)";
    // In a bus policy the last matching rule wins, so the deny must follow the general allow rules
    // to take effect.
    if (deny)
        policy += "    <deny send_destination=\"org.bluez\"/>\n";
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <listen>unix:path=" +
           socket.string() +
           "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n" +
           policy +
           "  </policy>\n"
           "</busconfig>\n";
}

int Remaining(std::chrono::steady_clock::time_point end) {
    // Clamped at 0 because poll takes a negative timeout as "wait forever".
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<int64_t>(0, left.count()));
}

} // namespace

PrivateBluez::Child PrivateBluez::Spawn(const std::vector<std::string>& argv) {
    // The names are from the child's side: in feeds its stdin, out carries its stdout.
    // Close-on-exec keeps other children from inheriting these ends, which would hide the end of
    // file when one side closes; dup2 clears the flag on the child's own copies.
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return {};
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return {};
    }
    // Built before the fork, since allocating memory in the child is not async-signal-safe. The
    // pointers refer to the strings in argv, which must stay unchanged until exec.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Taken before the fork so that the child can notice a parent that died before the death
    // signal was armed; that signal would then never come. The signal follows the thread that
    // forked, not just the process.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (pid < 0) {
        ::close(in[1]);
        ::close(out[0]);
        return {};
    }
    return {pid, in[1], out[0]};
}

void PrivateBluez::Stop(Child& child, std::chrono::milliseconds limit) {
    // The signal goes first: a child that ends by itself when its input closes would run its exit
    // handlers (a sanitizer's leak check among them) and leave helper processes behind.
    if (child.pid > 0)
        ::kill(child.pid, SIGTERM);
    if (child.in >= 0)
        ::close(child.in);
    if (child.out >= 0)
        ::close(child.out);
    child.in = child.out = -1;
    // A child that never started has only its descriptors to close, and a second call finds
    // nothing to do.
    if (child.pid <= 0)
        return;
    // Wait for the exit through a pidfd, bounded; past the limit it is killed.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child.pid, 0));
    // Stays false on a timeout, an interrupted poll or a kernel without pidfd_open, and each of
    // these leads to the kill below.
    bool gone = false;
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        gone = ::poll(&p, 1, static_cast<int>(limit.count())) == 1;
        ::close(pidfd);
    }
    if (!gone)
        ::kill(child.pid, SIGKILL);
    // Reaps the child so that no zombie remains. Until this point its pid cannot be reused, so the
    // kill above cannot hit another process.
    while (::waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    child.pid = -1;
}

// Bytes behind the newline stay in buffer for the next call: "ok\nrea" yields "ok" and keeps
// "rea". The time limit covers the whole line, not each read, and on failure line is left as it
// was.
bool PrivateBluez::ReadLine(const Child& child, std::string& line, std::string& buffer) {
    const auto end = std::chrono::steady_clock::now() + _limit;
    for (;;) {
        if (auto nl = buffer.find('\n'); nl != std::string::npos) {
            line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            return true;
        }
        pollfd p{child.out, POLLIN, 0};
        if (::poll(&p, 1, Remaining(end)) != 1)
            return false;
        char chunk[4096];
        const ssize_t n = ::read(child.out, chunk, sizeof chunk);
        // Zero means the child closed its output, usually because it exited.
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

std::unique_ptr<PrivateBluez> PrivateBluez::Start(const Options& options, std::string& error) {
    // A stand-in that died must not take the caller with it on the next command.
    ::signal(SIGPIPE, SIG_IGN);
    // Owned from the start, so every early return below runs the destructor, which stops what was
    // started and removes the folder.
    std::unique_ptr<PrivateBluez> bus(new PrivateBluez());
    bus->_limit = options.limit;
    // mkdtemp replaces the six X in place, so afterwards pattern holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "zove-bus-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        error = "cannot make a folder for the bus";
        return nullptr;
    }
    bus->_folder = pattern;
    const auto config = bus->_folder / "bus.conf";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // daemon reads it.
    std::ofstream(config) << Config(bus->_folder / "socket", options.denyBluez);

    // --nofork keeps the daemon under the pid that Stop signals, and --print-address=1 sends the
    // address to the stdout pipe.
    bus->_daemon = Spawn({"/usr/bin/dbus-daemon", "--config-file=" + config.string(), "--nofork",
                          "--nopidfile", "--nosyslog", "--print-address=1"});
    if (bus->_daemon.pid <= 0 || !bus->ReadLine(bus->_daemon, bus->_address, bus->_daemonBuffer) ||
        bus->_address.empty()) {
        error = "dbus-daemon did not start (is the dbus-daemon package installed?)";
        return nullptr;
    }
    if (!options.withBluez)
        return bus;

    std::vector<std::string> argv{options.standIn, "--bus", bus->_address};
    argv.insert(argv.end(), options.args.begin(), options.args.end());
    bus->_standIn = Spawn(argv);
    std::string line;
    if (bus->_standIn.pid <= 0 || !bus->ReadLine(bus->_standIn, line, bus->_standInBuffer) ||
        line != "ready") {
        error = "the BlueZ stand-in did not start: " + (line.empty() ? std::string("no answer") : line);
        return nullptr;
    }
    return bus;
}

PrivateBluez::~PrivateBluez() {
    Stop(_standIn, _limit);
    Stop(_daemon, _limit);
    std::error_code ignored;
    if (!_folder.empty())
        std::filesystem::remove_all(_folder, ignored);
}

std::string PrivateBluez::Command(const std::string& line) {
    if (_standIn.in < 0)
        return {};
    const std::string text = line + "\n";
    // A partial write counts as a failure; any failure here gives an empty answer.
    if (::write(_standIn.in, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return {};
    std::string answer;
    return ReadLine(_standIn, answer, _standInBuffer) ? answer : std::string();
}

} // namespace Tools
