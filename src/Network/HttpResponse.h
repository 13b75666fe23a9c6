#pragma once

#include "Platform/Http/HttpFields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Zove::Network {

// The result of every request. IsSuccess says the exchange completed below status 400 and the
// body was read; it says nothing of the envelope's code.
template <typename T> class HttpResponse {
public:
    bool IsSuccess = false;
    // Of the last attempt; 0 when no reply arrived or nothing was sent.
    int64_t StatusCode = 0;
    // The decoded reply; none on failure or for an empty body.
    std::optional<T> Data;
    std::string ErrorMessage;
    Platform::HttpFields Headers;
    std::string RawResponse;
    int64_t ElapsedMilliseconds = 0;

    static HttpResponse Success(std::optional<T> data, int64_t statusCode = 200) {
        HttpResponse r;
        r.IsSuccess = true;
        r.StatusCode = statusCode;
        r.Data = std::move(data);
        return r;
    }

    static HttpResponse Failure(std::string errorMessage, int64_t statusCode = 0) {
        HttpResponse r;
        r.StatusCode = statusCode;
        r.ErrorMessage = std::move(errorMessage);
        return r;
    }
};

} // namespace Zove::Network
