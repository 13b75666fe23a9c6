// abpack: packs resource bundles and writes their manifest.
//   abpack pack <bundle folder> <output.ab>
//   abpack list <list.json> (--version V | --version-file F) [bundle.ab ...]
#include "BundlePacker.h"
#include "ManifestBuilder.h"

#include <fmt/format.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

int Usage() {
    fmt::print(stderr, "usage: abpack pack <bundle folder> <output.ab>\n"
                       "       abpack list <list.json> (--version V | --version-file F) [bundle.ab ...]\n");
    return 2;
}

// Strips blanks and line ends from both sides, so "1.2\r\n" becomes "1.2". Text of nothing but
// blanks is emptied by the first erase; the second then gets npos + 1, which is 0, and has nothing
// left to cut.
std::string Trim(std::string text) {
    const char* space = " \t\r\n";
    text.erase(0, text.find_first_not_of(space));
    text.erase(text.find_last_not_of(space) + 1);
    return text;
}

int Fail(const std::string& error) {
    fmt::print(stderr, "abpack: {}\n", error);
    return 1;
}

} // namespace

// Exit status is 0 on success, 1 when the work failed and 2 when the arguments do not fit either
// form.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "pack") {
        std::string error;
        return Zove::Tools::BundlePacker::Pack(args[1], args[2], error) ? 0 : Fail(error);
    }
    // Four arguments are the least: the verb, the output, the option and its value. Bundles start
    // at index 4 and may be absent, which gives a manifest with no entries.
    if (args.size() >= 4 && args[0] == "list") {
        std::string version;
        if (args[2] == "--version") {
            version = args[3];
        } else if (args[2] == "--version-file") {
            std::ifstream in(args[3]);
            if (!in)
                return Fail("cannot read " + args[3]);
            version = Trim(std::string(std::istreambuf_iterator<char>(in), {}));
        } else {
            return Usage();
        }
        std::vector<std::filesystem::path> bundles(args.begin() + 4, args.end());
        std::string error;
        return Zove::Tools::ManifestBuilder::Write(args[1], version, bundles, error) ? 0 : Fail(error);
    }
    return Usage();
}
