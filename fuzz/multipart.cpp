// Multipart bodies from arbitrary names, values, file names and types: no section can end the
// body early or add a header line of its own.
#include "common.h"

#include "Platform/Http/HttpForm.h"
#include "Platform/Http/MultipartEncoder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Platform::MultipartEncoder;
using Platform::MultipartSection;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Quiet();
    FuzzedDataProvider in(data, size);
    std::vector<MultipartSection> sections;
    const size_t count = in.ConsumeIntegralInRange<size_t>(0, 6);
    for (size_t i = 0; i < count; ++i) {
        // Each string is drawn in its own statement. C++ leaves the order of evaluating function
        // arguments open, so drawing them inside the call could turn the same input into different
        // sections under another compiler.
        std::string name = in.ConsumeRandomLengthString(32);
        std::string value = in.ConsumeRandomLengthString(256);
        if (in.ConsumeBool()) {
            sections.push_back(MultipartSection::Text(std::move(name), std::move(value)));
        } else {
            std::string file = in.ConsumeRandomLengthString(32);
            std::string type = in.ConsumeRandomLengthString(32);
            sections.push_back(
                MultipartSection::File(std::move(name), std::move(value), std::move(file), std::move(type)));
        }
    }
    for (const auto& s : sections) {
        // All three texts are checked for text sections too, not only for files.
        for (const std::string* text : {&s.name, &s.fileName, &s.contentType}) {
            const std::string quoted = MultipartEncoder::QuoteSafe(*text);
            Fuzz::Check(quoted.find_first_of("\r\n\"") == std::string::npos);
        }
    }
    const auto body = MultipartEncoder::Encode(sections);
    // The 9 skips "boundary=", and everything after it is taken as the boundary, so it has to come
    // last in the content type.
    const std::string boundary = "--" + body.contentType.substr(body.contentType.find("boundary=") + 9);
    size_t delimiters = 0;
    for (size_t at = body.bytes.find(boundary); at != std::string::npos;
         at = body.bytes.find(boundary, at + 1))
        ++delimiters;
    // One delimiter opens each section and one closes the body: three sections give 4, none gives
    // 1. A boundary occurring inside a name or value would raise the count.
    Fuzz::Check(delimiters == sections.size() + 1);
    (void)MultipartEncoder::EncodeWith(sections, "zove-fuzz-boundary");
    Platform::HttpForm form;
    for (const auto& s : sections) {
        if (s.isFile)
            form.AddBinaryData(s.name, s.data, s.fileName, s.contentType);
        else
            form.AddField(s.name, s.data);
    }
    (void)form;
    return 0;
}
