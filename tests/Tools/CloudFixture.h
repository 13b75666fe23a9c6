/*
 * Gives each test its own running server on the loopback address and two ways to talk to it.
 * CloudFixture sends JSON calls through httplib and keeps the signed-in user's id and token as
 * defaults for later calls; RawExchange works on a bare socket and records bytes, read times and
 * the close. Start must succeed before a port can be used, and SignIn must run before Call has a
 * token to send.
 */
#pragma once

#include "cloud/CloudServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

// A running stand-in cloud and a plain HTTP client on it.
class CloudFixture : public ::testing::Test {
protected:
    // Start returns the port. A fatal failure here keeps gtest from running the test body, while
    // TearDown still runs.
    void SetUp() override { ASSERT_GT(server.Start(), 0); }
    void TearDown() override { server.Stop(); }

    httplib::Client Client(std::chrono::milliseconds readLimit = std::chrono::seconds(5)) {
        httplib::Client client("127.0.0.1", server.Port());
        client.set_read_timeout(readLimit);
        client.set_connection_timeout(std::chrono::seconds(2));
        return client;
    }

    // A user with a session; the token is what the app would send in the "token" header.
    std::string SignIn(const std::string& email = "ann@zove.test") {
        ZoveCloud::UserSeed seed;
        seed.email = email;
        seed.pin = "246810";
        // A second SignIn overwrites both members, so a test that needs two sessions must save the
        // first token or create the second user through State().
        userId = server.State().AddUser(seed);
        token = server.State().IssueToken(userId);
        return userId;
    }

    // The reply envelope of a JSON call; a "code" of -1 when no reply or no JSON came back.
    nlohmann::json Call(const std::string& method, const std::string& path, const std::string& body = "",
                        const std::optional<std::string>& withToken = std::nullopt) {
        httplib::Headers headers;
        // No argument means the fixture's token; an explicit empty string means no token header at
        // all.
        const std::string t = withToken.value_or(token);
        if (!t.empty()) {
            headers.emplace("token", t);
        }
        auto client = Client();
        // GET ignores the body, and any method other than "GET" or "PUT" is sent as a POST.
        httplib::Result res = method == "GET"   ? client.Get(path, headers)
                              : method == "PUT" ? client.Put(path, headers, body, "application/json")
                                                : client.Post(path, headers, body, "application/json");
        // Returns before lastStatus is set, so that member keeps the status of the previous call.
        if (!res) {
            return {{"code", -1}};
        }
        lastStatus = res->status;
        // With exceptions turned off, bad JSON yields a discarded value, which the next line turns
        // into code -1 with the body kept under "raw".
        auto json = nlohmann::json::parse(res->body, nullptr, false);
        return json.is_discarded() ? nlohmann::json{{"code", -1}, {"raw", res->body}} : json;
    }

    ZoveCloud::CloudServer server;
    std::string userId;
    std::string token;
    // The HTTP status, which is separate from the "code" in the envelope.
    int lastStatus = 0;
};

// Every byte the server sends back for a raw request, until it closes the connection, with the
// time each read arrived (milliseconds since the request went out).
struct RawExchange {
    // Includes the status line, headers and any chunk framing, exactly as received.
    std::string bytes;
    std::vector<std::pair<long, std::string>> reads;
    // Stays false when connecting failed or the limit ran out first; closedAtMs is then -1.
    bool closed = false;
    long closedAtMs = -1;

    static RawExchange Send(int port, const std::string& request,
                            std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        RawExchange out;
        int sock = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        if (::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(sock);
            return out;
        }
        // Taken after connecting, so the times leave out the connection set-up.
        auto start = std::chrono::steady_clock::now();
        ::send(sock, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        while (std::chrono::steady_clock::now() - start < limit) {
            pollfd p{sock, POLLIN, 0};
            // Waits in slices of 50 ms so that the limit is checked again even when no data comes;
            // the total can overrun it by about one slice.
            if (::poll(&p, 1, 50) <= 0) {
                continue;
            }
            ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                            start);
            // Zero is an orderly close and a negative result an error such as a reset; both count
            // as closed.
            if (n <= 0) {
                out.closed = true;
                out.closedAtMs = static_cast<long>(ms.count());
                break;
            }
            out.bytes.append(buffer, static_cast<size_t>(n));
            out.reads.emplace_back(static_cast<long>(ms.count()),
                                   std::string(buffer, static_cast<size_t>(n)));
        }
        ::close(sock);
        return out;
    }
};
