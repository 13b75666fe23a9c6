#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Platform {

// Ordered name/value pairs: headers, query parameters, form fields. Order is kept because
// it is what goes on the wire.
using HttpFields = std::vector<std::pair<std::string, std::string>>;

} // namespace Platform
