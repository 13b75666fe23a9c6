#pragma once

#include "Platform/TempFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

// The built program, started as a person starts it. Every run gets a data folder of its own
// (the program allows one copy per data folder and the tests run in parallel) unless the
// environment given names one; ZOVE_SHIPPED_DIR, set for every test, is passed on only when given.
class AppProcess {
public:
    using Environment = std::map<std::string, std::optional<std::string>>; // no value: unset

    struct Run {
        int exitCode = -1;
        std::string output; // stdout and stderr
    };

    // Runs to its end.
    static Run RunToEnd(const std::vector<std::string>& arguments, const Environment& env = {},
                        const std::string& program = ZOVE_EXECUTABLE) {
        TempFolder data;
        Environment all = env;
        all.try_emplace("ZOVE_DATA_DIR", data.Path().string());
        std::string command;
        for (const auto& argument : Command(arguments, all, program))
            command += Quote(argument) + " ";
        command += "2>&1 </dev/null";
        Run run;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return run;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            run.output += buffer;
        const int status = ::pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    // Starts a copy that keeps running (until Stop or the end of this object).
    AppProcess(const std::vector<std::string>& arguments, const Environment& env) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> args = Command(arguments, env, ZOVE_EXECUTABLE);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (::posix_spawnp(&_pid, "env", &actions, nullptr, argv.data(), environ) != 0)
            _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        _out = fds[0];
    }
    ~AppProcess() {
        Stop();
        if (_out >= 0)
            ::close(_out);
    }
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    pid_t Pid() const { return _pid; }
    const std::string& Output() const { return _output; }

    // Reads its output until `text` appears or it ends; at most `limit` of real time.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (_output.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || _out < 0)
                return false;
            pollfd p{_out, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buffer[512];
            const ssize_t n = ::read(_out, buffer, sizeof buffer);
            if (n <= 0)
                return _output.find(text) != std::string::npos;
            _output.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }

    void Stop() {
        if (_pid <= 0)
            return;
        ::kill(_pid, SIGTERM);
        int status = 0;
        ::waitpid(_pid, &status, 0);
        _pid = -1;
    }

    // `env` with the unset names first, then the set ones, then the program and its arguments.
    static std::vector<std::string> Command(const std::vector<std::string>& arguments, const Environment& env,
                                            const std::string& program) {
        std::vector<std::string> command{"env"};
        if (!env.contains("ZOVE_SHIPPED_DIR"))
            command.insert(command.end(), {"-u", "ZOVE_SHIPPED_DIR"});
        for (const auto& [name, value] : env)
            if (!value)
                command.insert(command.end(), {"-u", name});
        for (const auto& [name, value] : env)
            if (value)
                command.push_back(name + "=" + *value);
        command.push_back(program);
        command.insert(command.end(), arguments.begin(), arguments.end());
        return command;
    }

    static std::string Quote(const std::string& text) {
        std::string quoted = "'";
        for (char c : text)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }

private:
    pid_t _pid = -1;
    int _out = -1;
    std::string _output;
};
