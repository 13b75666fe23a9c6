/*
 * Sends each line to stderr, if its level is high enough, and to every registered sink, all under
 * one lock, so lines and sinks keep the same order across threads. LogCapture is such a sink: it
 * registers itself on construction, collects entries in a state of its own and unregisters on
 * destruction.
 */
#include "Runtime/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace Runtime {

namespace {

struct LogState {
    std::mutex mutex;
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
    LogLevel consoleLevel = LogLevel::Info;

    LogState() {
        // Read once, when the log is first used. Only the exact words below change the level;
        // anything else leaves it at Info.
        if (const char* env = std::getenv("ZOVE_LOG_LEVEL")) {
            std::string_view v(env);
            if (v == "warning")
                consoleLevel = LogLevel::Warning;
            else if (v == "error")
                consoleLevel = LogLevel::Error;
        }
    }
};

LogState& State() {
    static LogState state;
    return state;
}

const char* LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "I";
    case LogLevel::Warning:
        return "W";
    case LogLevel::Error:
        return "E";
    }
    return "?";
}

} // namespace

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    LogEntry entry{level, std::string(text)};
    // The mutex is not recursive, so a sink must not add or remove sinks either.
    std::lock_guard lock(s.mutex);
    if (level >= s.consoleLevel) {
        // A string_view need not end in a null character, so its length is passed along.
        std::fprintf(stderr, "%s %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
    }
    for (auto& [id, sink] : s.sinks)
        sink(entry);
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Ids count up from 1, so LogCapture's initial 0 names no sink.
    int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Write holds the same lock while it calls sinks, so once this returns the sink is neither
    // running nor called again. An unknown id is ignored.
    s.sinks.erase(id);
}

void Log::SetConsoleLevel(LogLevel level) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.consoleLevel = level;
}

// Shared with the sink's closure. Its own mutex lets tests read entries without taking the log's
// lock.
struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<LogEntry> entries;
};

LogCapture::LogCapture() : _state(std::make_shared<State>()) {
    _sink = Log::AddSink([state = _state](const LogEntry& e) {
        std::lock_guard lock(state->mutex);
        state->entries.push_back(e);
    });
}

LogCapture::~LogCapture() {
    Log::RemoveSink(_sink);
}

std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard lock(_state->mutex);
    // Returns a copy, which the caller can walk through while other threads go on logging.
    return _state->entries;
}

bool LogCapture::Contains(std::string_view fragment) const {
    // Count takes the lock; taking it here as well would deadlock.
    return Count(fragment) > 0;
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
    std::lock_guard lock(_state->mutex);
    for (const auto& e : _state->entries)
        if (e.level == level && e.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

size_t LogCapture::Count(std::string_view fragment) const {
    std::lock_guard lock(_state->mutex);
    // Counts lines, not occurrences: a line holding the fragment twice adds one. An empty fragment
    // matches every line.
    size_t n = 0;
    for (const auto& e : _state->entries)
        if (e.text.find(fragment) != std::string::npos)
            ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(_state->mutex);
    // The sink stays registered, so recording goes on from here.
    _state->entries.clear();
}

} // namespace Runtime
