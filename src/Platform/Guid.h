#pragma once

#include <string>

namespace Platform {

// Random (version 4) GUIDs.
class Guid {
public:
    enum class Format {
        Dashed, // "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx"
        Digits, // the same 32 hexadecimal digits without dashes
    };

    // Lower-case text of a new GUID.
    static std::string NewV4(Format format = Format::Dashed);
};

} // namespace Platform
