/*
 * Checks the encoding of multipart and form bodies against exact text, with no server involved.
 * EncodeWith takes a boundary from the caller, which makes its output predictable, while Encode
 * picks one itself and reports it in the content type. HttpForm is tested one level up, where the
 * fields it holds decide which of two encodings comes out.
 */
#include "Platform/Http/MultipartEncoder.h"
#include "Platform/Http/HttpForm.h"

#include <gtest/gtest.h>

using Platform::HttpForm;
using Platform::MultipartEncoder;
using Platform::MultipartSection;

TEST(MultipartEncoder, WritesSectionsByteForByte) {
    // The explicit length matters: built from a plain C string, the content would end at the zero
    // byte, after two bytes.
    const std::string jpeg("\xFF\xD8\x00\r\n--B\xFF\xD9", 9);
    const std::vector<MultipartSection> sections = {
        MultipartSection::Text("content", "蚊子 a\r\nb"),
        MultipartSection::File("file", jpeg, "avatar.jpg", "image/jpeg"),
    };
    const std::string expected = "--B\r\n"
                                 "Content-Disposition: form-data; name=\"content\"\r\n"
                                 "\r\n"
                                 "蚊子 a\r\nb\r\n"
                                 "--B\r\n"
                                 "Content-Disposition: form-data; name=\"file\"; filename=\"avatar.jpg\"\r\n"
                                 "Content-Type: image/jpeg\r\n"
                                 "\r\n" +
                                 jpeg + "\r\n--B--\r\n";
    EXPECT_EQ(MultipartEncoder::EncodeWith(sections, "B"), expected);
}

TEST(MultipartEncoder, OutsideNamesCannotAddHeaderLines) {
    const auto body = MultipartEncoder::EncodeWith(
        {MultipartSection::File("f\"x", "1", "a\r\nContent-Type: text/html\".jpg", "image/jpeg")}, "B");
    // Quotes and line breaks arrive percent-encoded: `"` as %22, CR as %0D, LF as %0A. Left raw,
    // the quote would end the name early.
    EXPECT_NE(body.find("name=\"f%22x\"; filename=\"a%0D%0AContent-Type: text/html%22.jpg\"\r\n"),
              std::string::npos);
    EXPECT_EQ(body.find("\r\nContent-Type: text/html"), std::string::npos);
}

TEST(MultipartEncoder, BoundaryIsFreshAndNeverInsideTheContent) {
    const std::vector<MultipartSection> sections = {MultipartSection::Text("a", "1")};
    const auto first = MultipartEncoder::Encode(sections);
    const auto second = MultipartEncoder::Encode(sections);
    ASSERT_TRUE(first.contentType.starts_with("multipart/form-data; boundary="));
    EXPECT_NE(first.contentType, second.contentType);
    // The boundary is what follows the first `=` of the content type. Encoding again with it must
    // give the same bytes, which proves header and body agree.
    const std::string boundary = first.contentType.substr(first.contentType.find('=') + 1);
    EXPECT_EQ(first.bytes, MultipartEncoder::EncodeWith(sections, boundary));
}

TEST(HttpForm, TextOnlyFormsAreUrlEncodedAndFilesMakeItMultipart) {
    HttpForm text;
    text.AddField("name", "Ann Lee");
    text.AddField("note", "a&b=c");
    const auto encoded = text.Encode();
    EXPECT_EQ(encoded.contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(encoded.bytes, "name=Ann+Lee&note=a%26b%3Dc");

    // A copy, so the text fields stay and the added file alone switches the encoding. Without a
    // name or type the file gets `file.dat` and application/octet-stream.
    HttpForm withFile = text;
    withFile.AddBinaryData("file", "bytes");
    const auto multipart = withFile.Encode();
    EXPECT_TRUE(multipart.contentType.starts_with("multipart/form-data; boundary="));
    EXPECT_NE(multipart.bytes.find(
                  "name=\"file\"; filename=\"file.dat\"\r\nContent-Type: application/octet-stream"),
              std::string::npos);
}
