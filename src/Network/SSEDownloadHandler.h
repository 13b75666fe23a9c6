#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Zove::Network {

// Cuts a server-sent event stream into events and hands each data line's payload over.
// Events end at a blank line; lines may end in LF or CRLF. Works on bytes, so a UTF-8
// character split across chunks comes out whole (a line feed never occurs inside one).
class SSEDownloadHandler {
public:
    static constexpr size_t RECEIVE_BUFFER_SIZE = 16384;

    explicit SSEDownloadHandler(std::function<void(const std::string&)> onEventData);

    // One received chunk; false (stop receiving) for an empty one.
    bool ReceiveData(const uint8_t* data, size_t dataLength);
    bool ReceiveData(std::string_view chunk);

    // Text received but not yet ended by a blank line.
    const std::string& Pending() const { return _buffer; }

private:
    void DeliverBlock(std::string_view block);

    std::function<void(const std::string&)> _onEventData;
    std::string _buffer;
};

} // namespace Zove::Network
