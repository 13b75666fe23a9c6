#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace Platform {

// One running copy of the app per data folder: an advisory lock on a file in the folder, held
// until the process ends (the system drops it when the process dies, so a crash leaves nothing
// stale behind). The file holds the holder's process id for the refusal message.
class InstanceLock {
public:
    static constexpr const char* FILE_NAME = "zove.lock";

    enum class Outcome { Held, HeldByOther, Unavailable };

    // Tries once; never waits.
    explicit InstanceLock(const std::filesystem::path& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Outcome Result() const { return _outcome; }
    // The process that holds the lock, when another one does and said so.
    std::optional<pid_t> Holder() const { return _holder; }
    // Why the lock file could not be used (Unavailable).
    const std::string& Error() const { return _error; }
    const std::filesystem::path& File() const { return _file; }

private:
    std::filesystem::path _file;
    int _fd = -1;
    Outcome _outcome = Outcome::Unavailable;
    std::optional<pid_t> _holder;
    std::string _error;
};

} // namespace Platform
