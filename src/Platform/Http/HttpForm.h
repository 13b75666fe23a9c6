#pragma once

#include "Platform/Http/HttpBody.h"
#include "Platform/Http/MultipartSection.h"

#include <string>
#include <vector>

namespace Platform {

// A form of named text fields and files. With a file it is sent as multipart/form-data,
// with text fields only as application/x-www-form-urlencoded.
class HttpForm {
public:
    void AddField(std::string name, std::string value);
    // An empty file name becomes "file.dat", an empty type "application/octet-stream".
    void AddBinaryData(std::string name, std::string bytes, std::string fileName = {},
                       std::string mimeType = {});

    bool HasFiles() const;
    const std::vector<MultipartSection>& Sections() const { return _sections; }
    HttpBody Encode() const;

private:
    std::vector<MultipartSection> _sections;
};

} // namespace Platform
