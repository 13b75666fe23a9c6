/*
 * Gives a test its own data folder, shipped folder and preferences store, and writes small asset
 * bundles into them. The constructor points the two environment variables at a temporary folder,
 * creates the subfolders and then swaps in the preferences; the destructor takes the preferences
 * out again before the folder goes. Bundles are zip files with a JSON index, written through one
 * static routine that the other writers share. Settle then steps a driver until background bundle
 * work has had its visible effect.
 */
#pragma once

#include "Platform/Preferences.h"
#include "Platform/ScopedEnv.h"
#include "Platform/TempFolder.h"
#include "Runtime/Bundles/BundleWorker.h"
#include "Runtime/HeadlessDriver.h"
#include "Runtime/ZipBuilder.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// A writable and a shipped folder of their own, a fresh preferences store, and bundle files
// written into either folder.
class AppEnvironment {
public:
    // One entry of a bundle: name and type go into the index, while content becomes the bytes of
    // the zip entry.
    struct Asset {
        std::string name;
        std::string type; // "text", "template", "sprite"
        std::string content;
    };

    AppEnvironment()
        : _data("ZOVE_DATA_DIR", (_temp / "data").string()),
          _shipped("ZOVE_SHIPPED_DIR", (_temp / "shipped").string()) {
        // The members are already built here, so both variables point at these paths before the
        // folders exist. Code that reads the variables should run after this constructor.
        std::filesystem::create_directories(_temp / "data");
        std::filesystem::create_directories(_temp / "shipped");
        Platform::Preferences::ReplaceInstance(Platform::Preferences::Open(_temp / "prefs"));
    }
    // The body runs before the members are destroyed, so the store is let go while its folder
    // still exists.
    ~AppEnvironment() { Platform::Preferences::ReplaceInstance(nullptr); }
    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;

    std::filesystem::path DataFolder() const { return _temp / "data"; }
    std::filesystem::path ShippedFolder() const { return _temp / "shipped"; }

    static void WriteBundle(const std::filesystem::path& folder, const std::string& name,
                            const std::vector<Asset>& assets) {
        // An explicit array keeps "assets" a list even when no assets are given; an empty brace
        // pair would make it null.
        nlohmann::json index = {{"format", "ab1"}, {"bundle", name}, {"assets", nlohmann::json::array()}};
        ZipBuilder zip;
        for (size_t i = 0; i < assets.size(); ++i) {
            // Entries are called e0, e1 and so on, so an asset's name never has to serve as a path
            // inside the zip. The index ties the two together.
            const std::string entry = fmt::format("e{}", i);
            index["assets"].push_back({{"name", assets[i].name}, {"type", assets[i].type}, {"entry", entry}});
            zip.Add(entry, assets[i].content);
        }
        zip.Add("ab.json", index.dump());
        const auto bytes = zip.Build();
        // Binary mode keeps the zip bytes free of newline translation, and trunc replaces an
        // earlier bundle of the same name. The folder must already exist, since opening a stream
        // creates none.
        std::ofstream out(folder / (name + ".ab"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void WriteShipped(const std::string& name, const std::vector<Asset>& assets) const {
        WriteBundle(ShippedFolder(), name, assets);
    }
    void WriteDownloaded(const std::string& name, const std::vector<Asset>& assets) const {
        WriteBundle(DataFolder(), name, assets);
    }

    // A language bundle with the given entries ({key, zh, en}) and one country.
    void WriteLanguages(const std::filesystem::path& folder, const nlohmann::json& languages) const {
        // Two countries go in, and the second has no name_en, so readers meet a full entry as well
        // as one without an English name.
        const nlohmann::json countries =
            nlohmann::json::array({{{"code", "86"}, {"name_zh", "中国"}, {"name_en", "China"}},
                                   {{"code", "1"}, {"name_zh", "美国"}}});
        WriteBundle(
            folder, "language",
            {{"language.json", "text", languages.dump()}, {"country.json", "text", countries.dump()}});
    }

    static std::string PageTemplate(const std::string& name, const std::string& marker = "Content") {
        // The extra braces make children a list with one object in it. PageTemplate("Home")
        // describes a root "Home" with a single child "Content".
        return nlohmann::json{{"name", name}, {"children", {{{"name", marker}}}}}.dump();
    }

private:
    // Declared first, so it is built before the two variables that use its path and destroyed
    // after them.
    TempFolder _temp;
    ScopedEnv _data;
    ScopedEnv _shipped;
};

// Runs frames, letting the bundle worker finish between them, until the condition holds.
inline bool Settle(Runtime::HeadlessDriver& driver, const std::function<bool()>& done, int maxFrames = 200) {
    // The condition is tested before a frame is run, so one that already holds costs none. The
    // worker is idle before each step, which lets that frame pick up finished loads.
    for (int i = 0; i < maxFrames; ++i) {
        if (done())
            return true;
        Runtime::BundleWorker::WaitUntilIdle();
        driver.Step(1);
    }
    // One more look after the last step, so that a condition met by the final frame still counts.
    // False means the frames ran out.
    return done();
}
