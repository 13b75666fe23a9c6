// Rich-text markup: spans never hold more text than was given, and plain text is one span.
#include "common.h"

#include "Runtime/UI/RichText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Quiet();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Runtime::TextSpan base;
    size_t length = 0;
    for (const auto& span : Runtime::RichText::Parse(text, base)) {
        length += span.text.size();
        Fuzz::Check(span.size > 0);
    }
    Fuzz::Check(length <= text.size());
    const auto plain = Runtime::RichText::Plain(text, base);
    Fuzz::Check(text.empty() || (plain.size() == 1 && plain[0].text == text));
    return 0;
}
