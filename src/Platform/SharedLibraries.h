#pragma once

#include "Runtime/Log.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Platform {

// Shared libraries opened at run time instead of linked, so that binding them (and everything they
// bring) leaves the program's start. Load fills a table of functions; the libraries stay open for
// the process once it is filled.
class SharedLibraries {
public:
    SharedLibraries(SharedLibraries&&) = default;
    SharedLibraries& operator=(SharedLibraries&&) = default;
    SharedLibraries(const SharedLibraries&) = delete;
    SharedLibraries& operator=(const SharedLibraries&) = delete;

    // Opens the libraries (names as for dlopen) and lets `findAll(libraries, table)` Find each
    // function of the table; when a library or a function is missing, logs "<what> cannot be
    // opened: <why>" on `log`, closes them and gives nothing.
    template <typename Table, typename FindAll>
    static std::optional<Table> Load(const Runtime::Logger& log, std::string what,
                                     std::span<const std::string> names, FindAll findAll) {
        auto opened = Open(log, std::move(what), names);
        if (!opened)
            return std::nullopt;
        Table table;
        findAll(*opened, table);
        if (!opened->Keep())
            return std::nullopt;
        return table;
    }

    // The function `symbol` of the first library that has it; a missing one fails the Load.
    template <typename Function> void Find(const char* symbol, Function& function) {
        function = reinterpret_cast<Function>(Lookup(symbol));
    }

private:
    SharedLibraries(const Runtime::Logger& log, std::string what) : _log(&log), _what(std::move(what)) {}
    static std::optional<SharedLibraries> Open(const Runtime::Logger& log, std::string what,
                                               std::span<const std::string> names);
    void* Lookup(const char* symbol);
    bool Keep();
    void Close();

    const Runtime::Logger* _log;
    std::string _what;
    std::vector<void*> _handles;
    std::string _missing;
};

} // namespace Platform
