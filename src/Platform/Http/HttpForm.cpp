/*
 * Collects text fields and files as sections in the order added, and encodes them on request.
 * Encode leaves the sections alone, so it can be repeated.
 */
#include "Platform/Http/HttpForm.h"

#include "Platform/Http/MultipartEncoder.h"
#include "Platform/Http/UrlText.h"

#include <algorithm>

namespace Platform {

void HttpForm::AddField(std::string name, std::string value) {
    _sections.push_back(MultipartSection::Text(std::move(name), std::move(value)));
}

void HttpForm::AddBinaryData(std::string name, std::string bytes, std::string fileName,
                             std::string mimeType) {
    if (fileName.empty())
        fileName = "file.dat";
    if (mimeType.empty())
        mimeType = "application/octet-stream";
    _sections.push_back(
        MultipartSection::File(std::move(name), std::move(bytes), std::move(fileName), std::move(mimeType)));
}

bool HttpForm::HasFiles() const {
    return std::any_of(_sections.begin(), _sections.end(),
                       [](const MultipartSection& s) { return s.isFile; });
}

HttpBody HttpForm::Encode() const {
    // One file decides the format for the whole form: a field plus a file both go as multipart
    // sections, while two fields alone become URL-encoded pairs. Repeated names are kept as
    // separate pairs.
    if (HasFiles())
        return MultipartEncoder::Encode(_sections);
    HttpFields pairs;
    for (const auto& s : _sections)
        pairs.emplace_back(s.name, s.data);
    return {UrlText::EncodePairs(pairs), "application/x-www-form-urlencoded"};
}

} // namespace Platform
