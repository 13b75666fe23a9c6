#include "Platform/Http/EasyHandlePool.h"

namespace Platform {

EasyHandlePool::~EasyHandlePool() {
    for (CURL* easy : _kept)
        curl_easy_cleanup(easy);
}

CURL* EasyHandlePool::Take() {
    {
        std::lock_guard lock(_mutex);
        if (!_kept.empty()) {
            CURL* easy = _kept.back();
            _kept.pop_back();
            return easy;
        }
    }
    return curl_easy_init();
}

void EasyHandlePool::Give(CURL* easy) {
    if (!easy)
        return;
    // Options, headers and the previous request's state go; buffers and caches stay.
    curl_easy_reset(easy);
    {
        std::lock_guard lock(_mutex);
        if (_kept.size() < MAX_KEPT) {
            _kept.push_back(easy);
            return;
        }
    }
    curl_easy_cleanup(easy);
}

} // namespace Platform
