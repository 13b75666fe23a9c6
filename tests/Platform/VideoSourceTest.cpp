/*
 * Runs VideoSource::Check over a table of addresses, each paired with whether it may be opened for
 * the given data folder. The folders are laid out so that comparing path text is not enough: a
 * link inside the data folder leads to a file beside it, and some paths contain "..". A refusal
 * must come with a reason, and an accepted source is also checked for the address and whitelists
 * it carries.
 */
#include "Platform/Video/VideoSource.h"
#include "Platform/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using Platform::VideoSource;
namespace fs = std::filesystem;

TEST(VideoSource, OpensOnlyHttpHttpsAndFilesOfTheDataFolder) {
    TempFolder temp;
    const fs::path data = temp / "data";
    fs::create_directories(data / "videos");
    std::ofstream(data / "videos" / "a.mp4") << "x";
    std::ofstream(temp / "outside.mp4") << "x";
    fs::create_symlink(temp / "outside.mp4", data / "videos" / "link.mp4");

    struct Case {
        std::string url;
        bool accepted;
    };
    const Case cases[] = {
        {"https://cdn.example.com/v/teach.mp4?sig=1", true},
        {"http://10.0.0.1:8080/a.m3u8", true},
        {"HTTPS://cdn.example.com/a.mp4", true},
        {(data / "videos" / "a.mp4").string(), true},
        {(data / "videos" / ".." / "videos" / "a.mp4").string(), true},
        {"", false},
        {"http://", false},
        {"https:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"file:" + (data / "videos" / "a.mp4").string(), false},
        {"concat:" + (data / "videos" / "a.mp4").string() + "|/etc/passwd", false},
        {"subfile,,start,0,end,100,,:/etc/passwd", false},
        {"pipe:0", false},
        {"ftp://example.com/a.mp4", false},
        {"rtmp://example.com/live", false},
        {"/etc/passwd", false},
        {(temp / "outside.mp4").string(), false},
        {(data / "videos" / ".." / ".." / "outside.mp4").string(), false},
        {(data / "videos" / "link.mp4").string(), false},
        {(data / "videos").string(), false},
        {(data / "videos" / "missing.mp4").string(), false},
        {"videos/a.mp4", false},
        {"https://example.com/a\n.mp4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::string why;
        auto source = VideoSource::Check(c.url, data, &why);
        EXPECT_EQ(source.has_value(), c.accepted) << why;
        if (!source) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        if (source->isFile) {
            EXPECT_EQ(source->protocolWhitelist, "file");
            // Both accepted paths, with and without "..", come out as the same canonical file
            // behind the "file:" prefix.
            EXPECT_EQ(source->address, "file:" + fs::canonical(data / "videos" / "a.mp4").string());
            // A playlist or concat list among the downloads could name any file.
            EXPECT_EQ(source->formatWhitelist.find("hls"), std::string::npos);
            EXPECT_EQ(source->formatWhitelist.find("concat"), std::string::npos);
        } else {
            // Web addresses pass through unchanged, even with the scheme in capitals. Without
            // "file" among the protocols, a playlist fetched from the web cannot lead to local
            // files.
            EXPECT_EQ(source->address, c.url);
            EXPECT_EQ(source->protocolWhitelist.find("file"), std::string::npos);
        }
    }
}
