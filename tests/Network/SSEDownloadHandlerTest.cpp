/*
 * Feeds event-stream text to SSEDownloadHandler in chunks of different sizes and checks which
 * payloads reach its callback. Feed runs a new handler over a list of chunks and returns the
 * payloads in order; ExpectSameForEverySplit repeats that for each place where a stream can be
 * cut. Text whose closing blank line has not come yet stays in the handler and is read with
 * Pending.
 */
#include "Network/SSEDownloadHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Zove::Network::SSEDownloadHandler;

namespace {

// Chunks must not be empty: ReceiveData returns false for an empty one, which fails the check
// here.
std::vector<std::string> Feed(const std::vector<std::string>& chunks, std::string* pending = nullptr) {
    std::vector<std::string> events;
    SSEDownloadHandler handler([&](const std::string& payload) { events.push_back(payload); });
    for (const auto& chunk : chunks)
        EXPECT_TRUE(handler.ReceiveData(chunk));
    if (pending)
        *pending = handler.Pending();
    return events;
}

// Every way of cutting `stream` into two chunks gives the same events.
void ExpectSameForEverySplit(const std::string& stream, const std::vector<std::string>& expected) {
    // Both ends are included. At 0 and at the full length one half is empty and is left out,
    // because an empty chunk would stop receiving; the stream then arrives whole.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        std::vector<std::string> chunks;
        if (cut > 0)
            chunks.push_back(stream.substr(0, cut));
        if (cut < stream.size())
            chunks.push_back(stream.substr(cut));
        EXPECT_EQ(Feed(chunks), expected);
    }
}

} // namespace

TEST(SSEDownloadHandler, CutsEventsAtBlankLines) {
    struct Case {
        const char* what;
        std::string stream;
        std::vector<std::string> events;
    };
    // A blank line may end in LF or CRLF whatever the line before it used, so both halves of the
    // mixed row close their event.
    const std::vector<Case> cases = {
        {"one event", "data: {\"p\":10}\n\n", {"{\"p\":10}"}},
        {"two data lines of one block, one by one", "data: 1\ndata: 2\n\n", {"1", "2"}},
        {"done marker and empty data deliver nothing", "data: [DONE]\n\ndata:\n\ndata:   \n\n", {}},
        {"other fields are ignored", "event: progress\nid: 7\nretry: 10\n: comment\ndata: x\n\n", {"x"}},
        {"payload is trimmed, no space needed", "data:a\n\ndata:  b  \n\n", {"a", "b"}},
        {"CRLF line ends", "data: 1\r\n\r\ndata: 2\r\ndata: 3\r\n\r\n", {"1", "2", "3"}},
        {"mixed line ends", "data: 1\r\n\ndata: 2\n\r\n", {"1", "2"}},
        {"blank lines before the first event", "\n\n\ndata: 1\n\n", {"1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Feed({c.stream}), c.events);
    }
}

TEST(SSEDownloadHandler, SplitChunksGiveTheSameEvents) {
    // Cuts fall inside events, inside lines, between CR and LF, and inside the two- and
    // three-byte characters.
    ExpectSameForEverySplit("data: {\"s\":\"\xC3\xA9\"}\n\ndata: \xE8\x9A\x8A\n\n",
                            {"{\"s\":\"\xC3\xA9\"}", "\xE8\x9A\x8A"});
    ExpectSameForEverySplit("data: a\r\n\r\ndata: b\r\n\r\n", {"a", "b"});
}

TEST(SSEDownloadHandler, ByteByByteDeliveryDeliversEachEventOnceWhenItsBlankLineArrives) {
    const std::string stream = "data: first\n\ndata: second\n";
    std::vector<std::string> events;
    SSEDownloadHandler handler([&](const std::string& p) { events.push_back(p); });
    for (size_t i = 0; i < stream.size(); ++i) {
        ASSERT_TRUE(handler.ReceiveData(stream.substr(i, 1)));
        // "data: first" has 11 bytes and its two line feeds make 13, so the event is complete with
        // index 12. Up to index 11 nothing may be delivered.
        if (i + 1 < 13) {
            EXPECT_TRUE(events.empty()) << i;
        }
    }
    EXPECT_EQ(events, std::vector<std::string>{"first"});
    // The unfinished event waits and is never delivered without its blank line.
    EXPECT_EQ(handler.Pending(), "data: second\n");
}

TEST(SSEDownloadHandler, EmptyChunkStopsReceiving) {
    SSEDownloadHandler handler(nullptr);
    // Both overloads refuse an empty chunk. The refusal does not disable the handler, as the next
    // non-empty chunk is accepted.
    EXPECT_FALSE(handler.ReceiveData(std::string_view()));
    EXPECT_FALSE(handler.ReceiveData(nullptr, 0));
    // Without a callback events are read and dropped.
    EXPECT_TRUE(handler.ReceiveData("data: x\n\n"));
    // The finished event has left the buffer even though nobody received it.
    EXPECT_EQ(handler.Pending(), "");
}
