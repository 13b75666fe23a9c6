// Event streams cut into chunks at arbitrary places: the events are the same however the
// bytes arrive, and the buffer never outgrows the event limit.
#include "common.h"

#include "Network/SSEDownloadHandler.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Zove::Network::SSEDownloadHandler;

namespace {

// One pass over the stream: the events in the order the handler gave them out, and whether it
// refused a chunk. After a stop the events are only those delivered before or during the refusal,
// so such a run can't be compared with another.
struct Run {
    std::vector<std::string> events;
    bool stopped = false;
};

// The cuts are lengths, not offsets. A 10-byte stream with cuts {4, 64} goes in as 4 and then
// min(64, 6) = 6 bytes, and nothing is left for the tail; with no cuts the tail is the whole
// stream in one call.
Run Feed(const std::string& stream, const std::vector<size_t>& cuts, const Platform::ReplyLimits& limits) {
    Run run;
    SSEDownloadHandler handler([&](const std::string& e) { run.events.push_back(e); }, limits);
    size_t at = 0;
    for (size_t cut : cuts) {
        // The offset never passes the stream's end, so the subtraction can't wrap; once the stream
        // is used up, the remaining cuts give 0 and are skipped.
        const size_t n = std::min(cut, stream.size() - at);
        if (n == 0)
            continue;
        if (!handler.ReceiveData(std::string_view(stream).substr(at, n))) {
            run.stopped = true;
            return run;
        }
        Fuzz::Check(handler.Pending().size() <= static_cast<size_t>(limits.eventBytes));
        at += n;
    }
    if (at < stream.size())
        run.stopped = !handler.ReceiveData(std::string_view(stream).substr(at));
    return run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Quiet();
    FuzzedDataProvider in(data, size);
    Platform::ReplyLimits limits;
    // Low limits, so that even short inputs can run into them.
    limits.eventLineBytes = in.ConsumeIntegralInRange<int64_t>(1, 512);
    limits.eventBytes = in.ConsumeIntegralInRange<int64_t>(1, 2048);
    std::vector<size_t> cuts;
    const size_t count = in.ConsumeIntegralInRange<size_t>(0, 16);
    for (size_t i = 0; i < count; ++i)
        cuts.push_back(in.ConsumeIntegralInRange<size_t>(1, 64));
    const std::string stream = in.ConsumeRemainingBytesAsString();

    const Run whole = Feed(stream, {}, limits);
    const Run pieces = Feed(stream, cuts, limits);
    // Without a limit passed, cutting changes nothing.
    if (!whole.stopped && !pieces.stopped)
        Fuzz::Check(whole.events == pieces.events);
    return 0;
}
