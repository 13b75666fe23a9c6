/*
 * Collects received bytes in one buffer and cuts them into events at blank lines. ReceiveData
 * appends a chunk, walks its complete lines, gives each finished block to DeliverBlock and then
 * erases what was delivered, so an unfinished event waits for the next chunk. DeliverBlock calls
 * the callback synchronously, once per payload. Passing a limit goes through Fail, whose error
 * text makes later calls return false at once.
 */
#include "Network/SSEDownloadHandler.h"

#include "Runtime/Log.h"

#include <fmt/format.h>

#include <cctype>

namespace Zove::Network {

namespace {

const Runtime::Logger log("SSEDownloadHandler");

std::string_view Trim(std::string_view text) {
    // The cast is needed because std::isspace is undefined for negative values, which UTF-8 bytes
    // can be where char is signed.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::string_view WithoutCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace

SSEDownloadHandler::SSEDownloadHandler(std::function<void(const std::string&)> onEventData,
                                       Platform::ReplyLimits limits)
    : _onEventData(std::move(onEventData)), _limits(limits) {}

bool SSEDownloadHandler::Fail(const char* what, const char* limitName, int64_t limit) {
    _error = fmt::format("{} larger than the {} limit of {} bytes", what, limitName, limit);
    log.Warning("{}, stream stopped", _error);
    _buffer.clear();
    _buffer.shrink_to_fit();
    return false;
}

bool SSEDownloadHandler::ReceiveData(const uint8_t* data, size_t dataLength) {
    if (!data || dataLength == 0)
        return false;
    return ReceiveData(std::string_view(reinterpret_cast<const char*>(data), dataLength));
}

bool SSEDownloadHandler::ReceiveData(std::string_view chunk) {
    if (chunk.empty() || !_error.empty())
        return false;
    _buffer.append(chunk);
    const auto lineLimit = static_cast<size_t>(_limits.eventLineBytes);

    // Find each blank line (an empty line once a CR before its LF is set aside).
    size_t blockStart = 0;
    // For "data: a\n\n" the line feeds are at 7 and 8; the empty line at 8 delivers bytes 0 to 7
    // and sets consumed to 9.
    size_t lineStart = 0;
    size_t consumed = 0;
    while (true) {
        const size_t lineEnd = _buffer.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            break;
        const std::string_view line(_buffer.data() + lineStart, lineEnd - lineStart);
        if (lineLimit > 0 && line.size() > lineLimit)
            return Fail("event-stream line", "eventLineBytes", _limits.eventLineBytes);
        if (WithoutCarriageReturn(line).empty()) {
            // The block is a view into _buffer, so the callback must not feed this object again
            // while it runs.
            DeliverBlock(std::string_view(_buffer.data() + blockStart, lineStart - blockStart));
            blockStart = lineEnd + 1;
            consumed = blockStart;
        }
        lineStart = lineEnd + 1;
    }
    // The tail has no line feed yet, so the loop did not measure it.
    if (lineLimit > 0 && _buffer.size() - lineStart > lineLimit) {
        return Fail("event-stream line", "eventLineBytes", _limits.eventLineBytes);
    }
    _buffer.erase(0, consumed);
    // Measured after the erase, so events already delivered do not count; zero turns the limit
    // off.
    if (_limits.eventBytes > 0 && _buffer.size() > static_cast<size_t>(_limits.eventBytes)) {
        return Fail("event-stream event", "eventBytes", _limits.eventBytes);
    }
    return true;
}

void SSEDownloadHandler::DeliverBlock(std::string_view block) {
    size_t start = 0;
    while (start < block.size()) {
        size_t end = block.find('\n', start);
        if (end == std::string_view::npos)
            end = block.size();
        const std::string_view line = Trim(block.substr(start, end - start));
        if (line.starts_with("data:")) {
            const std::string_view payload = Trim(line.substr(5));
            // Lines of one event are not joined: two data lines make two calls.
            if (!payload.empty() && payload != "[DONE]" && _onEventData)
                _onEventData(std::string(payload));
        }
        start = end + 1;
    }
}

} // namespace Zove::Network
