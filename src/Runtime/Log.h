#pragma once

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

struct LogEntry {
    LogLevel level;
    std::string text;
};

// The one debug log. Lines carry their class tag ("[HomePageCtrl] ...") in the text.
// Thread-safe; sinks run under the log's lock, so a sink must not log.
class Log {
public:
    using Sink = std::function<void(const LogEntry&)>;

    static void Write(LogLevel level, std::string_view text);
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }

    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    // Lines below this level are not printed to stderr (sinks still see them).
    static void SetConsoleLevel(LogLevel level);
};

// Writes lines as "[Tag] text".
class Logger {
public:
    explicit Logger(std::string_view tag) : _prefix("[" + std::string(tag) + "] ") {}

    void Info(std::string_view text) const { Log::Info(_prefix + std::string(text)); }
    void Warning(std::string_view text) const { Log::Warning(_prefix + std::string(text)); }
    void Error(std::string_view text) const { Log::Error(_prefix + std::string(text)); }

    template <typename... A> void Info(fmt::format_string<A...> f, A&&... a) const {
        Info(std::string_view(fmt::format(f, std::forward<A>(a)...)));
    }
    template <typename... A> void Warning(fmt::format_string<A...> f, A&&... a) const {
        Warning(std::string_view(fmt::format(f, std::forward<A>(a)...)));
    }
    template <typename... A> void Error(fmt::format_string<A...> f, A&&... a) const {
        Error(std::string_view(fmt::format(f, std::forward<A>(a)...)));
    }

    const std::string& Prefix() const { return _prefix; }

private:
    std::string _prefix;
};

// Records every line written while it lives; tests read it.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    bool Contains(std::string_view fragment) const;
    bool Contains(LogLevel level, std::string_view fragment) const;
    size_t Count(std::string_view fragment) const;
    void Clear();

private:
    struct State;
    std::shared_ptr<State> _state;
    int _sink = 0;
};

} // namespace Runtime
