#pragma once

#include <string>

namespace Platform {

// An encoded request body and the content type that describes it.
struct HttpBody {
    std::string bytes;
    std::string contentType;
};

} // namespace Platform
