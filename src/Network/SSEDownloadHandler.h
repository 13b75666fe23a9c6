#pragma once

#include "Platform/Http/ReplyLimits.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Zove::Network {

// Cuts a server-sent event stream into events and hands each data line's payload over.
// Events end at a blank line; lines may end in LF or CRLF. Works on bytes, so a UTF-8
// character split across chunks comes out whole (a line feed never occurs inside one). A line or
// an event longer than its limit stops the stream, so a server cannot make the buffer grow for ever.
class SSEDownloadHandler {
public:
    static constexpr size_t RECEIVE_BUFFER_SIZE = 16384;

    explicit SSEDownloadHandler(std::function<void(const std::string&)> onEventData,
                                Platform::ReplyLimits limits = {});

    // One received chunk; false (stop receiving) for an empty one and once a limit is passed.
    bool ReceiveData(const uint8_t* data, size_t dataLength);
    bool ReceiveData(std::string_view chunk);

    // Text received but not yet ended by a blank line.
    const std::string& Pending() const { return _buffer; }
    // Why the stream was stopped: the limit passed; empty while none was.
    const std::string& Error() const { return _error; }

private:
    void DeliverBlock(std::string_view block);
    bool Fail(const char* what, const char* limitName, int64_t limit);

    std::function<void(const std::string&)> _onEventData;
    Platform::ReplyLimits _limits;
    std::string _buffer;
    std::string _error;
};

} // namespace Zove::Network
