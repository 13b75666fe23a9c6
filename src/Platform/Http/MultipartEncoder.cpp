/*
 * Builds a multipart/form-data body together with its matching content type. Encode draws random
 * boundaries until one passes OccursIn, then EncodeWith writes the sections in the order given.
 * Section data is copied unchanged, so the boundary search is what keeps it from ending a section
 * early.
 */
#include "Platform/Http/MultipartEncoder.h"

#include "Platform/Guid.h"

namespace Platform {

namespace {

bool OccursIn(const std::vector<MultipartSection>& sections, std::string_view boundary) {
    for (const auto& s : sections) {
        if (s.data.find(boundary) != std::string::npos || s.name.find(boundary) != std::string::npos ||
            s.fileName.find(boundary) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string MultipartEncoder::QuoteSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // A percent sign is not escaped, so a"b and a%22b both come out as a%22b.
        switch (c) {
        case '"':
            out += "%22";
            break;
        case '\r':
            out += "%0D";
            break;
        case '\n':
            out += "%0A";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Does not check the boundary against the sections; a caller that supplies its own must make sure
// it does not occur in them.
std::string MultipartEncoder::EncodeWith(const std::vector<MultipartSection>& sections,
                                         std::string_view boundary) {
    std::string body;
    for (const auto& s : sections) {
        body += "--";
        body += boundary;
        body += "\r\nContent-Disposition: form-data; name=\"";
        body += QuoteSafe(s.name);
        body += '"';
        if (s.isFile) {
            body += "; filename=\"";
            body += QuoteSafe(s.fileName);
            body += "\"\r\nContent-Type: ";
            body +=
                s.contentType.empty() ? std::string("application/octet-stream") : QuoteSafe(s.contentType);
        }
        body += "\r\n\r\n";
        body += s.data;
        body += "\r\n";
    }
    // The two extra dashes mark the end of the body. An empty list gives just this line.
    body += "--";
    body += boundary;
    body += "--\r\n";
    return body;
}

HttpBody MultipartEncoder::Encode(const std::vector<MultipartSection>& sections) {
    std::string boundary;
    do {
        boundary = "----ZoveFormBoundary" + Guid::NewV4(Guid::Format::Digits);
    } while (OccursIn(sections, boundary));
    return {EncodeWith(sections, boundary), "multipart/form-data; boundary=" + boundary};
}

} // namespace Platform
