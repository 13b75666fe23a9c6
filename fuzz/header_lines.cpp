// Reply header lines as libcurl hands them over: status lines, folded or broken fields and
// announced lengths never crash the transfer's bookkeeping, and a length past the limit stops it.
#include "common.h"

#include "Platform/Http/EasyHandlePool.h"
#include "Platform/Http/HttpTransfer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Quiet();
    FuzzedDataProvider in(data, size);
    Platform::HttpRequestSpec spec;
    spec.url = "http://127.0.0.1/fuzz";
    spec.maxBodyBytes = in.ConsumeIntegralInRange<int64_t>(0, 1 << 20);
    Platform::HttpTransfer transfer(std::move(spec), std::make_shared<Platform::EasyHandlePool>());
    const std::string text = in.ConsumeRemainingBytesAsString();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const bool go = transfer.HeaderLine(std::string_view(text).substr(start, end - start));
        if (!go) {
            Fuzz::Check(transfer.own.limitPassed);
            break;
        }
        start = end;
    }
    Fuzz::Check(transfer.own.receivedStatus >= 0 && transfer.own.receivedStatus < 1000);
    for (const auto& [name, value] : transfer.own.responseHeaders)
        Fuzz::Check(name.find(':') == std::string::npos);
    return 0;
}
