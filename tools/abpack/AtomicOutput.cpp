/*
 * Names the temporary file of an output and later renames it into place, reporting a failed rename
 * through error.
 */
#include "AtomicOutput.h"

#include <fmt/format.h>

namespace Zove::Tools {

std::filesystem::path AtomicOutput::TemporaryFor(const std::filesystem::path& output) {
    auto temporary = output;
    // Appends to the whole name, so a.zip becomes a.zip.tmp in the same folder and the rename need
    // not cross file systems.
    temporary += ".tmp";
    return temporary;
}

bool AtomicOutput::Commit(const std::filesystem::path& output, std::string& error) {
    std::error_code ec;
    std::filesystem::rename(TemporaryFor(output), output, ec);
    if (ec) {
        error = fmt::format("cannot write {} ({})", output.string(), ec.message());
        return false;
    }
    return true;
}

} // namespace Zove::Tools
