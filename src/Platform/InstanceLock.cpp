/*
 * Takes a non-blocking flock on a file in the given folder and keeps the descriptor open for the
 * object's life, since closing it releases the lock. The outcome starts as Unavailable and changes
 * only once flock has answered. A refused copy reads the holder's process id from the same file.
 */
#include "Platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

namespace Platform {

InstanceLock::InstanceLock(const std::filesystem::path& folder) : _file(folder / FILE_NAME) {
    _fd = ::open(_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (_fd < 0) {
        _error = std::strerror(errno);
        return;
    }
    if (::flock(_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            _outcome = Outcome::HeldByOther;
            char text[32] = {};
            const ssize_t n = ::pread(_fd, text, sizeof text - 1, 0);
            pid_t pid = 0;
            if (n > 0) {
                // Parsing stops at the newline, so "4711\n" gives 4711; an empty file leaves
                // _holder unset.
                auto [end, ec] = std::from_chars(text, text + n, pid);
                if (ec == std::errc() && pid > 0)
                    _holder = pid;
                (void)end;
            }
        } else {
            _error = std::strerror(error);
        }
        ::close(_fd);
        _fd = -1;
        return;
    }
    _outcome = Outcome::Held;
    // A failed write sets _error while the outcome stays Held.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // The id is only for the message of a second copy: a failed write costs nothing else.
    if (::ftruncate(_fd, 0) != 0 ||
        ::pwrite(_fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
        _error = std::strerror(errno);
}

InstanceLock::~InstanceLock() {
    if (_fd >= 0)
        ::close(_fd);
}

} // namespace Platform
