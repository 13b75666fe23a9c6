/*
 * Parses the layer table out of README.md and tests every quoted include under src against it.
 * Check loads the table through ReadLayers, gathers and sorts the source files, then asks LayerOf
 * for the layer of each file and of each header it includes, both written as paths from the root.
 * Findings are collected as text and returned together; a missing table or src folder ends the run
 * with that single finding.
 */
#include "Layers/LayerCheck.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

// A file that cannot be opened reads as empty text, so a missing README.md later shows up as one
// that lists no layers.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The slash after the folder name is what counts: "src/UI" holds "src/UI/X.h" but not
// "src/UIExtra/X.h". The size test comes first so that the index stays in range.
bool Holds(std::string_view folder, std::string_view path) {
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

} // namespace

std::vector<Layer> LayerCheck::ReadLayers(std::string_view readme) {
    std::vector<Layer> layers;
    std::istringstream lines{std::string(readme)};
    // The first cell must be a number, which leaves out the table's heading and separator rows.
    // The last group takes everything up to the final bar.
    static const std::regex row(R"(^\|\s*(\d+)\s*\|\s*([A-Za-z0-9_]+)\s*\|(.*)\|\s*$)");
    static const std::regex folder("`(src/[^`]+)`");
    bool inLayout = false;
    for (std::string line; std::getline(lines, line);) {
        // Any other "## " heading ends the section, while a "### " heading does not, as its third
        // character is no space.
        if (line.starts_with("## "))
            inLayout = line == "## Layout";
        std::smatch m;
        if (!inLayout || !std::regex_match(line, m, row))
            continue;
        Layer layer{std::stoi(m[1].str()), m[2].str(), {}};
        // Kept in a named string because the regex iterators point into it for the whole loop.
        const std::string cells = m[3].str();
        for (auto it = std::sregex_iterator(cells.begin(), cells.end(), folder); it != std::sregex_iterator();
             ++it)
            layer.folders.push_back((*it)[1].str());
        layers.push_back(std::move(layer));
    }
    return layers;
}

// The result points into the given vector and is valid only while that stays unchanged.
// "src/UI/Pages/Home.cpp" lies in both "src/UI" (6 characters) and "src/UI/Pages" (12), and the
// longer one wins; with equal lengths the first listed does.
const Layer* LayerCheck::LayerOf(const std::vector<Layer>& layers, std::string_view path) {
    const Layer* best = nullptr;
    size_t bestLength = 0;
    for (const auto& layer : layers) {
        for (const auto& folder : layer.folders) {
            if (Holds(folder, path) && folder.size() > bestLength) {
                best = &layer;
                bestLength = folder.size();
            }
        }
    }
    return best;
}

std::vector<std::string> LayerCheck::Check(const std::filesystem::path& root) {
    std::vector<std::string> problems;
    const auto layers = ReadLayers(ReadFile(root / "README.md"));
    if (layers.empty()) {
        problems.push_back("README.md lists no layers under \"## Layout\"");
        return problems;
    }
    if (!std::filesystem::is_directory(root / "src")) {
        problems.push_back("no src folder");
        return problems;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "src")) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp"))
            files.push_back(entry.path());
    }
    // Directory iteration has no fixed order; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    for (const auto& file : files) {
        const std::string path = std::filesystem::relative(file, root).generic_string();
        const Layer* own = LayerOf(layers, path);
        if (!own) {
            problems.push_back(fmt::format("{}: in no layer of README.md", path));
            continue;
        }
        std::istringstream lines(ReadFile(file));
        int number = 0;
        for (std::string line; std::getline(lines, line);) {
            ++number;
            std::smatch m;
            if (!std::regex_search(line, m, include))
                continue;
            const std::string header = m[1].str();
            // Headers are looked up from src, not from the including file's folder. Layers are
            // compared by address, so two different layers of equal rank may not include each
            // other, while folders of one layer may.
            const Layer* target = LayerOf(layers, "src/" + header);
            if (!target) {
                problems.push_back(
                    fmt::format("{}:{}: includes \"{}\", which is in no layer", path, number, header));
            } else if (target != own && target->rank >= own->rank) {
                problems.push_back(fmt::format("{}:{}: {} (layer {}) includes \"{}\" of {} (layer {})", path,
                                               number, own->name, own->rank, header, target->name,
                                               target->rank));
            }
        }
    }
    return problems;
}
