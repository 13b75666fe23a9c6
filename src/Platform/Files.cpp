/*
 * Reads, writes, renames, deletes and searches whole files through POSIX calls and
 * std::filesystem, turning errors into false, empty optionals or shorter lists instead of
 * exceptions. Both write paths first create the parent folder, then push the bytes through one
 * retrying loop. The asynchronous calls wrap the blocking ones in a job for the shared worker, and
 * the job posts its result to the dispatcher. No state is kept here between calls, so the order of
 * asynchronous work comes from the worker's queue alone.
 */
#include "Platform/Files.h"

#include "Platform/FileWorker.h"
#include "Runtime/Dispatcher.h"
#include "Runtime/Log.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

namespace Platform {

namespace fs = std::filesystem;

namespace {

const Runtime::Logger log("Files");

// The span borrows the text's memory, so it may be used only while that text lives.
std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same number twice, and by then the number could belong to another
    // open file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // Hands the descriptor over and leaves -1 behind, so the destructor does nothing. The write
    // methods use it to close by hand and see the result.
    int Release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

// write() may take fewer bytes than asked: of 100 bytes it may take 60, and the next round then
// offers the 40 from offset 60. An interrupted call is repeated, and empty data succeeds without a
// call. On failure errno is left for the caller's log line.
bool WriteFully(int fd, std::span<const uint8_t> data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool EnsureParent(const fs::path& file) {
    fs::path parent = file.parent_path();
    // A bare name such as "notes.txt" has no parent part and lands in the working folder, so there
    // is nothing to create.
    if (parent.empty())
        return true;
    return Files::CreateFolders(parent);
}

} // namespace

std::optional<Bytes> Files::Read(const fs::path& file) {
    Descriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) {
        // A missing file is an ordinary answer and stays out of the log; other reasons are
        // reported.
        if (errno != ENOENT)
            log.Warning("cannot open {}: {}", file.string(), std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    // A folder can be opened read-only too, so the type is checked. Asking the open descriptor
    // rather than the path makes the answer apply to the very file being read.
    if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        log.Warning("not a regular file: {}", file.string());
        return std::nullopt;
    }
    Bytes data;
    // The size is only a hint that saves reallocations. The loop runs until read() returns 0, so a
    // file that grows meanwhile, or reports size 0 although it has content, is still read to its
    // end.
    data.reserve(static_cast<size_t>(st.st_size));
    uint8_t buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            log.Warning("cannot read {}: {}", file.string(), std::strerror(errno));
            return std::nullopt;
        }
        data.insert(data.end(), buffer, buffer + n);
    }
    // An empty file gives an engaged optional holding no bytes, which callers can tell from a
    // failure.
    return data;
}

std::optional<std::string> Files::ReadText(const fs::path& file) {
    auto data = Read(file);
    if (!data)
        return std::nullopt;
    return std::string(data->begin(), data->end());
}

bool Files::Write(const fs::path& file, std::span<const uint8_t> data) {
    if (!EnsureParent(file))
        return false;
    // O_TRUNC drops the old content at once, so a failure after this point leaves a shortened
    // file. WriteAtomic avoids that.
    Descriptor out(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.fd < 0 || !WriteFully(out.fd, data)) {
        log.Error("cannot write {}: {}", file.string(), std::strerror(errno));
        return false;
    }
    // Some file systems report a failed write only on close, so its result counts. Release comes
    // first to keep the destructor from closing again.
    if (::close(out.Release()) != 0) {
        log.Error("cannot write {}: {}", file.string(), std::strerror(errno));
        return false;
    }
    return true;
}

bool Files::Write(const fs::path& file, std::string_view text) {
    return Write(file, AsBytes(text));
}

bool Files::WriteAtomic(const fs::path& file, std::span<const uint8_t> data) {
    if (!EnsureParent(file))
        return false;
    // The temporary file shares the target's folder because rename() cannot cross file systems.
    // mkostemp overwrites the six X characters in this string, which then holds the real name.
    std::string temp = file.string() + ".tmp-XXXXXX";
    Descriptor out(::mkostemp(temp.data(), O_CLOEXEC));
    if (out.fd < 0) {
        log.Error("cannot create a temporary file for {}: {}", file.string(), std::strerror(errno));
        return false;
    }
    // mkostemp makes 0600; keep the mode of the file being replaced, else the usual 0644.
    struct stat old {};
    ::fchmod(out.fd, ::stat(file.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    // The data must be on disk before the rename, or a crash could leave the new name pointing at
    // incomplete content.
    bool ok = WriteFully(out.fd, data) && ::fsync(out.fd) == 0;
    // The close stands left of && so that it runs even when the write has failed.
    ok = (::close(out.Release()) == 0) && ok;
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        log.Error("cannot write {}: {}", file.string(), std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(file.parent_path());
    return true;
}

bool Files::WriteAtomic(const fs::path& file, std::string_view text) {
    return WriteAtomic(file, AsBytes(text));
}

void Files::ReadAsync(const fs::path& file, ReadDone done) {
    // The path is captured by value because the caller's reference may be gone when the job runs.
    FileWorker::Shared().Submit([file, done = std::move(done)]() mutable {
        // The bytes sit behind a shared pointer, so copying the posted callback does not copy
        // them, and the const lambda can still move them out.
        auto data = std::make_shared<std::optional<Bytes>>(Read(file));
        if (!done)
            return;
        Runtime::Dispatcher::Post([done = std::move(done), data] { done(std::move(*data)); });
    });
}

void Files::WriteAsync(const fs::path& file, Bytes data, WriteDone done) {
    // The job owns the bytes, so the caller may drop its own at once. Without a callback the write
    // still happens.
    FileWorker::Shared().Submit([file, data = std::move(data), done = std::move(done)]() mutable {
        bool ok = WriteAtomic(file, data);
        if (!done)
            return;
        Runtime::Dispatcher::Post([done = std::move(done), ok] { done(ok); });
    });
}

// True covers the jobs only: callbacks they posted to the dispatcher may still be waiting to run.
bool Files::WaitForWorker(std::chrono::milliseconds timeout) {
    return FileWorker::Shared().WaitIdle(timeout);
}

void Files::SyncFolder(const fs::path& folder) {
    // The parent of a bare file name is empty, which stands for the working folder here. A folder
    // that cannot be opened is passed over, and callers still report success.
    Descriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0)
        ::fsync(dir.fd);
}

bool Files::Replace(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        log.Error("cannot rename {} to {}: {}", from.string(), to.string(), std::strerror(errno));
        return false;
    }
    SyncFolder(to.parent_path());
    return true;
}

bool Files::Delete(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    // Removing a path that does not exist sets no error, so it counts as success.
    if (ec) {
        log.Warning("cannot delete {}: {}", path.string(), ec.message());
        return false;
    }
    return true;
}

bool Files::Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool Files::CreateFolders(const fs::path& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    // The returned bool says whether something was created, not whether the folder exists, so only
    // the error code is checked.
    fs::create_directories(folder, ec);
    if (ec) {
        log.Error("cannot create folder {}: {}", folder.string(), ec.message());
        return false;
    }
    return true;
}

std::optional<uint64_t> Files::Size(const fs::path& file) {
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    if (ec)
        return std::nullopt;
    return static_cast<uint64_t>(size);
}

std::vector<fs::path> Files::Find(const fs::path& folder, std::string_view namePattern) {
    std::vector<fs::path> found;
    const std::string pattern(namePattern);
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    // An error while advancing ends the walk, and the matches so far are returned. A folder that
    // cannot be opened gives an empty list.
    for (fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        // A separate code keeps one entry of unreadable type from ending the whole walk through
        // ec.
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc))
            continue;
        const std::string name = it->path().filename().string();
        // FNM_PERIOD makes a leading dot match only a literal dot: "*.json" finds "a.json" but not
        // ".a.json".
        if (::fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) == 0)
            found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace Platform
