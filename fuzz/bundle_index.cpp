// Resource bundles built from the input: an "ab.json" index naming typed assets and the ZIP
// archive around it, with odd names, missing and extra entries, stored and deflated members, and
// now and then raw bytes as index or archive. A bundle that opens has every asset read back in
// every type; the raw input also goes to the index reader and the archive opening as it is.
#include "common.h"

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/BundleIndex.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Member {
    std::string name;
    std::string bytes;
    bool deflate = false;
};

// The ZIP archive of these members, in memory; empty when libzip refuses a name.
std::vector<uint8_t> Zip(const std::vector<Member>& members) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        return {};
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        return {};
    }
    for (const auto& m : members) {
        zip_source_t* source = zip_source_buffer(archive, m.bytes.data(), m.bytes.size(), 0);
        if (!source)
            continue;
        const zip_int64_t at =
            zip_file_add(archive, m.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (at < 0) {
            zip_source_free(source);
            continue;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(at),
                                 m.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    std::vector<uint8_t> out;
    if (zip_close(archive) != 0) {
        zip_discard(archive);
    } else if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        if (size > 0) {
            out.resize(static_cast<size_t>(size));
            if (zip_source_read(buffer, out.data(), out.size()) != size)
                out.clear();
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return out;
}

// Names that the index and the archive may or may not agree on.
std::string Name(FuzzedDataProvider& in) {
    static const char* const common[] = {"a",        "b.png", "page.tpl", "text.txt",
                                         "font.ttf", "dir/x", "../up",    ""};
    if (in.ConsumeBool())
        return common[in.ConsumeIntegralInRange<size_t>(0, std::size(common) - 1)];
    return in.ConsumeRandomLengthString(24);
}

void ReadBack(std::vector<uint8_t> bytes) {
    auto bundle = Runtime::AssetBundle::OpenFromMemory("fuzz", std::move(bytes));
    if (!bundle)
        return;
    for (const auto& name : bundle->AssetNames()) {
        for (auto type : {Runtime::AssetType::Template, Runtime::AssetType::Sprite, Runtime::AssetType::Text,
                          Runtime::AssetType::Font})
            (void)bundle->LoadAsset(name, type);
        (void)bundle->LoadBytes(name);
    }
    bundle->Unload(true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Quiet();
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (auto index = Runtime::BundleIndex::Parse(raw, error)) {
        for (const auto& asset : index->Assets())
            (void)index->Find(asset.name);
        std::string again;
        Fuzz::Check(Runtime::BundleIndex::Parse(index->ToJson(), again).has_value());
    }

    FuzzedDataProvider in(data, size);
    const uint8_t mode = in.ConsumeIntegral<uint8_t>();
    if (mode < 16) { // the bytes as they came, as an archive
        ReadBack(in.ConsumeRemainingBytes<uint8_t>());
        return 0;
    }
    Runtime::BundleIndex index;
    index.SetBundle(in.ConsumeRandomLengthString(16));
    std::vector<Member> members;
    const size_t count = in.ConsumeIntegralInRange<size_t>(0, 6);
    for (size_t i = 0; i < count; ++i) {
        Runtime::BundleIndexEntry entry;
        entry.name = Name(in);
        entry.type = static_cast<Runtime::AssetType>(in.ConsumeIntegralInRange<int>(0, 3));
        entry.entry = in.ConsumeBool() ? entry.name : Name(in);
        if (in.ConsumeBool()) {
            entry.sprite.rect =
                std::array<float, 4>{in.ConsumeFloatingPoint<float>(), in.ConsumeFloatingPoint<float>(),
                                     in.ConsumeFloatingPoint<float>(), in.ConsumeFloatingPoint<float>()};
        }
        if (in.ConsumeBool()) {
            entry.sprite.pivot =
                std::array<float, 2>{in.ConsumeFloatingPoint<float>(), in.ConsumeFloatingPoint<float>()};
        }
        // Most listed assets are in the archive; some are not.
        if (in.ConsumeIntegralInRange<int>(0, 7) != 0) {
            members.push_back({entry.entry, in.ConsumeRandomLengthString(512), in.ConsumeBool()});
        }
        (void)index.Add(std::move(entry), error);
    }
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0)
        members.push_back({Name(in), in.ConsumeRandomLengthString(128), false});
    // The index itself, or now and then text of the input's own in its place.
    const std::string indexText = mode < 48 ? in.ConsumeRandomLengthString(256) : index.ToJson();
    if (mode != 255)
        members.push_back({std::string(Runtime::BundleIndex::FILE_NAME), indexText, (mode & 1) != 0});
    ReadBack(Zip(members));
    return 0;
}
