/*
 * Lets a signed-in user change profile fields, record the exam and send feedback. Handlers check
 * the request before they change CloudData inside _state.With, so a refused request leaves it as
 * it was. The account is looked up by the user id the router got from the token; when none is
 * found, the setters skip the change and still report success. The two form uploads answer with
 * TextCodeEnvelope, the other handlers with ApiReply::Ok or BadParam.
 */
#include "cloud/UserApi.h"

#include "cloud/Records.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace ZoveCloud {

namespace {

constexpr std::array<const char*, 4> CATEGORIES{"TechnicalIssue", "ProductSuggestion", "UseConsultation",
                                                "OtherIssues"};
constexpr std::size_t MAX_AVATAR_BYTES = 2 * 1024 * 1024;

// Looks at the first two bytes, FF D8, and wants at least four in total. The casts matter where
// char is signed: the byte 0xFF would read as -1 and not equal 255.
bool IsJpeg(const std::string& bytes) {
    return bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8;
}

} // namespace

void UserApi::Register(Router& router) {
    router.Add("PUT", "/api/v1/user/country-code", Access::Token,
               Router::Method(this, &UserApi::CountryCode));
    router.Add("PUT", "/api/v1/user/unit-system", Access::Token, Router::Method(this, &UserApi::UnitSystem));
    router.Add("PUT", "/api/v1/user/username", Access::Token, Router::Method(this, &UserApi::Username));
    router.Add("PUT", "/api/v1/user/avatar", Access::Token, Router::Method(this, &UserApi::Avatar));
    router.Add("GET", "/api/v1/exam/questions", Access::Token, Router::Method(this, &UserApi::Questions));
    router.Add("POST", "/api/v1/exam/completion", Access::Token,
               Router::Method(this, &UserApi::ExamCompletion));
    router.Add("POST", "/api/v1/feedback/submit", Access::Token,
               Router::Method(this, &UserApi::SubmitFeedback));
}

ApiReply UserApi::CountryCode(const ApiCall& call) {
    auto body = call.JsonObject();
    // A missing body, a missing field and an empty code all end as an empty string, so one test
    // refuses them.
    std::string code = body ? ApiCall::Text(*body, "country_code").value_or("") : "";
    if (code.empty() || code.size() > 8) {
        return ApiReply::BadParam();
    }
    _state.With([&](CloudData& d) {
        if (Account* a = d.FindAccount(call.userId)) {
            a->countryCode = code;
        }
    });
    return ApiReply::Ok();
}

ApiReply UserApi::UnitSystem(const ApiCall& call) {
    auto body = call.JsonObject();
    auto unit = body ? ApiCall::Integer(*body, "unit_system") : std::nullopt;
    // Checked before the cast, so narrowing to int cannot change the value.
    if (!unit || (*unit != 0 && *unit != 1)) {
        return ApiReply::BadParam();
    }
    _state.With([&](CloudData& d) {
        if (Account* a = d.FindAccount(call.userId)) {
            a->unitSystem = static_cast<int>(*unit);
        }
    });
    return ApiReply::Ok();
}

ApiReply UserApi::Username(const ApiCall& call) {
    auto body = call.JsonObject();
    std::string name = body ? ApiCall::Text(*body, "username").value_or("") : "";
    if (name.empty()) {
        return ApiReply::BadParam();
    }
    _state.With([&](CloudData& d) {
        if (Account* a = d.FindAccount(call.userId)) {
            // The leaderboard shows this name as the nickname.
            a->username = name;
        }
    });
    return ApiReply::Ok();
}

ApiReply UserApi::Avatar(const ApiCall& call) {
    const FormPart* file = call.request.Part("file");
    // The part needs a file name, which a plain form field lacks. A picture of exactly 2 MiB,
    // 2097152 bytes, still passes.
    if (!file || file->filename.empty() || !IsJpeg(file->content) ||
        file->content.size() > MAX_AVATAR_BYTES) {
        return ApiReply::TextCodeEnvelope(603, "参数错误");
    }
    std::string url = _state.With([&](CloudData& d) {
        // A fresh name for every upload, so that picture caches keyed by address see the change.
        std::string path = "avatars/" + call.userId + "-" + d.NewId("") + ".jpg";
        // The address ends in the same path that keys d.files, so the two have to change together.
        std::string address = call.baseUrl + "/files/" + path;
        d.files[path] = {"image/jpeg", file->content};
        if (Account* a = d.FindAccount(call.userId)) {
            a->avatar = address;
        }
        return address;
    });
    return ApiReply::TextCodeEnvelope(200, url);
}

ApiReply UserApi::Questions(const ApiCall&) {
    // The lambda returns the questions by value, so the list is built from a copy after With has
    // ended.
    return ApiReply::Ok(Records::PagedList(_state.With([](CloudData& d) { return d.questions; })));
}

ApiReply UserApi::ExamCompletion(const ApiCall& call) {
    _state.With([&](CloudData& d) {
        if (Account* a = d.FindAccount(call.userId)) {
            // The request body is not read, and sending the call again changes nothing.
            a->examCompleted = true;
        }
    });
    return ApiReply::Ok();
}

ApiReply UserApi::SubmitFeedback(const ApiCall& call) {
    const auto& parts = call.request.parts;
    const FormPart* category = call.request.Part("category");
    const FormPart* description = call.request.Part("description");
    // Compares the text, not the pointers, and case counts: "otherissues" is not a known category.
    bool knownCategory = category && std::find_if(CATEGORIES.begin(), CATEGORIES.end(), [&](const char* c) {
                                         return category->content == c;
                                     }) != CATEGORIES.end();
    if (!knownCategory || !description || description->content.empty()) {
        return ApiReply::TextCodeEnvelope(603, "参数错误");
    }
    // Stores the complete form, including parts that were not checked above.
    _state.With([&](CloudData& d) { d.feedbacks.push_back({call.userId, parts}); });
    return ApiReply::TextCodeEnvelope(200, "提交成功");
}

} // namespace ZoveCloud
