/*
 * Builds the replies that endpoints return. Enveloped replies all end in JsonReply, which writes
 * the body and leaves the HTTP status at 200, so their result code is found in the body alone.
 * Only Raw sets another status.
 */
#include "cloud/ApiReply.h"

namespace ZoveCloud {

namespace {

ApiReply JsonReply(nlohmann::json envelope, const nlohmann::json& data) {
    // Null data leaves the key out altogether instead of writing "data":null.
    if (!data.is_null()) {
        envelope["data"] = data;
    }
    ApiReply reply;
    reply.body = envelope.dump();
    return reply;
}

} // namespace

ApiReply ApiReply::Envelope(int code, const std::string& message, const nlohmann::json& data) {
    return JsonReply({{"code", code}, {"message", message}}, data);
}

ApiReply ApiReply::Ok(const nlohmann::json& data) {
    return Envelope(200, "操作成功", data);
}

ApiReply ApiReply::Error(int code, const std::string& message) {
    return Envelope(code, message);
}

ApiReply ApiReply::TextCodeEnvelope(int code, const std::string& message, const nlohmann::json& data) {
    // 200 goes out as "200"; the rest matches Envelope.
    return JsonReply({{"code", std::to_string(code)}, {"message", message}}, data);
}

ApiReply ApiReply::Raw(int status, std::string body, std::string contentType) {
    ApiReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

ApiReply ApiReply::EventStream(std::vector<StreamPiece> pieces, std::function<void()> onEnd) {
    ApiReply reply;
    reply.contentType = "text/event-stream";
    // A stream reply leaves body empty: its content is in pieces, and isStream marks which of the
    // two counts.
    reply.isStream = true;
    reply.pieces = std::move(pieces);
    reply.onStreamEnd = std::move(onEnd);
    return reply;
}

ApiReply ApiReply::NotFound() {
    // 404 is the envelope's code here, not the HTTP status.
    return Error(404, "访问对象不存在");
}
ApiReply ApiReply::Forbidden() {
    return Error(403, "禁止访问");
}
ApiReply ApiReply::BadParam(const std::string& message) {
    return Error(603, message);
}
ApiReply ApiReply::Unauthorized() {
    return Error(601, "登录已过期，请重新登录");
}

} // namespace ZoveCloud
