/*
 * Reads a request's parameters and JSON body for the endpoints, turning bad input into an empty
 * optional rather than an exception. The typed getters share one member lookup and differ only in
 * the type check after it, so the caller sees no difference between a missing key and a wrong type
 * and picks the error reply itself.
 */
#include "cloud/ApiCall.h"

namespace ZoveCloud {

namespace {

// The result points into the given object, so it holds only while that object lives unchanged.
const nlohmann::json* Member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    auto it = object.find(std::string(key));
    return it == object.end() ? nullptr : &*it;
}

} // namespace

std::optional<ApiCall::Paging> ApiCall::PagingOf(std::string_view sizeKey, int defaultSize) const {
    // Absent parameters keep these defaults: page=3 alone gives {3, defaultSize}. The range check
    // below covers defaultSize too, so it must be at least 1.
    Paging p{1, defaultSize};
    try {
        if (request.HasParam("page")) {
            p.page = std::stoi(Param("page"));
        }
        if (request.HasParam(sizeKey)) {
            p.size = std::stoi(Param(sizeKey));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (p.page < 1 || p.size < 1) {
        return std::nullopt;
    }
    return p;
}

std::optional<nlohmann::json> ApiCall::Json() const {
    // The last argument turns exceptions off; bad text comes back as a discarded value instead.
    auto parsed = nlohmann::json::parse(request.body, nullptr, false);
    if (parsed.is_discarded()) {
        return std::nullopt;
    }
    return parsed;
}

std::optional<nlohmann::json> ApiCall::JsonObject() const {
    auto parsed = Json();
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    return parsed;
}

std::optional<std::string> ApiCall::Text(const nlohmann::json& object, std::string_view key) {
    auto* m = Member(object, key);
    if (!m || !m->is_string()) {
        return std::nullopt;
    }
    return m->get<std::string>();
}

std::optional<long long> ApiCall::Integer(const nlohmann::json& object, std::string_view key) {
    auto* m = Member(object, key);
    // 3 passes, 3.0 does not; Number takes both.
    if (!m || !m->is_number_integer()) {
        return std::nullopt;
    }
    return m->get<long long>();
}

std::optional<double> ApiCall::Number(const nlohmann::json& object, std::string_view key) {
    auto* m = Member(object, key);
    if (!m || !m->is_number()) {
        return std::nullopt;
    }
    return m->get<double>();
}

std::optional<bool> ApiCall::Bool(const nlohmann::json& object, std::string_view key) {
    auto* m = Member(object, key);
    if (!m || !m->is_boolean()) {
        return std::nullopt;
    }
    return m->get<bool>();
}

} // namespace ZoveCloud
