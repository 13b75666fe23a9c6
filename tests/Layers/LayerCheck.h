#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The library layers as README.md's layout section lists them, and the one rule that holds
// between them: a source file includes headers of its own layer or of layers below it, never
// of a layer at its level or above.
struct Layer {
    int rank = 0;
    std::string name;
    // Folders relative to the repository ("src/UI"); a file belongs to the layer of the longest
    // folder that holds it.
    std::vector<std::string> folders;
};

class LayerCheck {
public:
    // The rows "| rank | name | `src/A`, `src/B` |" of the section headed "## Layout".
    static std::vector<Layer> ReadLayers(std::string_view readme);

    // nullptr when no layer holds the path.
    static const Layer* LayerOf(const std::vector<Layer>& layers, std::string_view path);

    // One line per include that breaks the order, and per source file that no layer holds, for
    // every .h and .cpp file under root/src; the layers come from root/README.md.
    static std::vector<std::string> Check(const std::filesystem::path& root);
};
