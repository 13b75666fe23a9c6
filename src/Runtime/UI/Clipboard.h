#pragma once

#include <string>
#include <string_view>

namespace Runtime {

// The system clipboard through SDL once its video part runs; before that (headless runs,
// tests) a clipboard of this process.
class Clipboard {
public:
    static std::string GetText();
    static void SetText(std::string_view text);
};

} // namespace Runtime
