#pragma once

#include "Platform/Http/HttpBody.h"
#include "Platform/Http/MultipartSection.h"

#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// multipart/form-data bodies (RFC 7578).
class MultipartEncoder {
public:
    // A body with a fresh boundary that occurs in no section.
    static HttpBody Encode(const std::vector<MultipartSection>& sections);
    // The body for a given boundary.
    static std::string EncodeWith(const std::vector<MultipartSection>& sections, std::string_view boundary);
    // A name or file name as it may stand between the quotes of Content-Disposition: '"', CR
    // and LF are percent-encoded, so outside text cannot add header lines.
    static std::string QuoteSafe(std::string_view text);
};

} // namespace Platform
