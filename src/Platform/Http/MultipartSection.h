#pragma once

#include <string>

namespace Platform {

// One section of a multipart/form-data body: a text field, or a file with its name and type.
struct MultipartSection {
    std::string name;
    std::string data;
    std::string fileName;
    std::string contentType;
    bool isFile = false;

    static MultipartSection Text(std::string name, std::string value) {
        return {std::move(name), std::move(value), {}, {}, false};
    }
    static MultipartSection File(std::string name, std::string bytes, std::string fileName,
                                 std::string contentType) {
        return {std::move(name), std::move(bytes), std::move(fileName), std::move(contentType), true};
    }
};

} // namespace Platform
