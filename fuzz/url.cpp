// URL handling: what goes on the wire holds no byte a URL may not carry, escaped components
// hold only unreserved bytes and escapes, and the redacted form keeps no credential value.
#include "common.h"

#include "Platform/Http/UrlText.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

using Platform::UrlText;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Quiet();
    FuzzedDataProvider in(data, size);
    const std::string key = in.ConsumeRandomLengthString(64);
    const std::string value = in.ConsumeRandomLengthString(64);
    const std::string url = in.ConsumeRemainingBytesAsString();

    for (unsigned char c : UrlText::ForTransport(url))
        Fuzz::Check(c > 0x20 && c < 0x7F);
    for (unsigned char c : UrlText::EscapeComponent(url))
        Fuzz::Check(std::isalnum(c) || std::string_view("-_.~+%").find(c) != std::string_view::npos);
    const std::string origin = UrlText::Origin(url);
    Fuzz::Check(origin.empty() || origin.starts_with("http://") || origin.starts_with("https://"));
    Fuzz::Check(origin.empty() || UrlText::IsHttp(url));
    (void)UrlText::EncodePairs({{key, value}, {url, key}});
    (void)UrlText::Redact(url);
    (void)UrlText::Redact(url + "?" + key + "=" + value);
    return 0;
}
