#pragma once

#include <filesystem>
#include <string>

namespace Zove::Tools {

// Outputs are written beside their final name and renamed into place, so that an interrupted
// build never leaves a half-written bundle or manifest that looks current.
class AtomicOutput {
public:
    static std::filesystem::path TemporaryFor(const std::filesystem::path& output);
    // Moves the temporary file onto output.
    static bool Commit(const std::filesystem::path& output, std::string& error);
};

} // namespace Zove::Tools
