#pragma once

#include <httplib.h>

namespace ZoveCloud {

// An httplib server that handles exactly one request per connection and then closes it,
// so that every attempt of a client is one connection and one logged request. A handler can
// also close its own connection without any reply.
class LoopbackServer : public httplib::Server {
public:
    // Shuts the connection of the request that this thread is handling; nothing more reaches the client.
    static void DropCurrentConnection();

private:
    bool process_and_close_socket(socket_t sock) override;
};

} // namespace ZoveCloud
