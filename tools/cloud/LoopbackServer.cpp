/*
 * Runs each accepted connection through httplib on a plain socket with time limits, and lets a
 * handler cut off the connection it is serving. process_and_close_socket publishes the socket in a
 * thread-local variable while the request runs; DropCurrentConnection reads it, so it works only
 * on the thread that handles the request.
 */
#include "cloud/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ZoveCloud {

namespace {

thread_local socket_t currentSocket = -1;

constexpr int READ_TIMEOUT_MS = 5000;
constexpr int WRITE_TIMEOUT_MS = 5000;

// A hang-up or error counts as ready, so the recv or send that follows reports it at once instead
// of waiting for the timeout.
bool WaitFor(socket_t sock, short events, int timeoutMs) {
    pollfd p{sock, events, 0};
    int n = 0;
    do {
        n = ::poll(&p, 1, timeoutMs);
    } while (n < 0 && errno == EINTR);
    return n > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
}

// For other address families ip becomes empty and port keeps its value.
void Address(const sockaddr_storage& addr, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(addr);
        ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(addr);
        ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    }
    ip = text;
}

// A plain blocking socket read and written with time limits.
class ConnectionStream : public httplib::Stream {
public:
    explicit ConnectionStream(socket_t sock) : _sock(sock) {}

    bool is_readable() const override { return WaitFor(_sock, POLLIN, READ_TIMEOUT_MS); }
    bool is_writable() const override { return WaitFor(_sock, POLLOUT, WRITE_TIMEOUT_MS); }

    // Gives -1 on timeout or error and 0 when the peer has closed its side.
    ssize_t read(char* ptr, size_t size) override {
        if (!is_readable()) {
            return -1;
        }
        ssize_t n = 0;
        do {
            n = ::recv(_sock, ptr, size, 0);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) {
            return -1;
        }
        ssize_t n = 0;
        do {
            // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise
            // SIGPIPE, which ends the process by default.
            n = ::send(_sock, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (::getpeername(_sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            Address(addr, ip, port);
        }
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (::getsockname(_sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            Address(addr, ip, port);
        }
    }

    socket_t socket() const override { return _sock; }

private:
    socket_t _sock;
};

} // namespace

// Only shuts the socket down and leaves closing to process_and_close_socket; closing here would
// free the descriptor number while the request still uses it. Outside a request the value is -1
// and nothing happens.
void LoopbackServer::DropCurrentConnection() {
    if (currentSocket >= 0) {
        ::shutdown(currentSocket, SHUT_RDWR);
    }
}

bool LoopbackServer::process_and_close_socket(socket_t sock) {
    currentSocket = sock;
    ConnectionStream stream(sock);
    bool closed = false;
    // One request per connection: the true asks httplib to close afterwards, and the socket is
    // closed below whatever the result.
    bool ok = process_request(stream, true, closed, nullptr);
    // Cleared before the close, so a later call on this thread cannot shut down a new connection
    // that was given the same number.
    currentSocket = -1;
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

} // namespace ZoveCloud
