#pragma once

#include "cloud/FaultScript.h"

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace ZoveCloud {

// What an endpoint answers: a whole body, or an event stream written piece by piece.
struct ApiReply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    bool isStream = false;
    std::vector<StreamPiece> pieces;
    std::function<void()> onStreamEnd; // runs once every piece has been written

    // The envelope {code, message, data}; data is left out when null.
    static ApiReply Envelope(int code, const std::string& message, const nlohmann::json& data = nullptr);
    static ApiReply Ok(const nlohmann::json& data = nullptr);
    static ApiReply Error(int code, const std::string& message);
    // The same envelope with its code written as text, as some page records read it.
    static ApiReply TextCodeEnvelope(int code, const std::string& message,
                                     const nlohmann::json& data = nullptr);
    static ApiReply Raw(int status, std::string body, std::string contentType);
    static ApiReply EventStream(std::vector<StreamPiece> pieces, std::function<void()> onEnd = {});

    static ApiReply NotFound();
    static ApiReply Forbidden();
    static ApiReply BadParam(const std::string& message = "参数错误");
    static ApiReply Unauthorized();
};

} // namespace ZoveCloud
