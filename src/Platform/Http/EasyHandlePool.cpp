/*
 * Lends out easy handles, the last one returned first, and makes a new one only when none is kept.
 * Give resets a handle before keeping it, or frees it when the pool is full.
 */
#include "Platform/Http/EasyHandlePool.h"

namespace Platform {

EasyHandlePool::~EasyHandlePool() {
    for (CURL* easy : _kept)
        _curl->easy_cleanup(easy);
}

CURL* EasyHandlePool::Take() {
    if (!_curl)
        return nullptr;
    {
        std::lock_guard lock(_mutex);
        if (!_kept.empty()) {
            CURL* easy = _kept.back();
            _kept.pop_back();
            return easy;
        }
    }
    return _curl->easy_init();
}

void EasyHandlePool::Give(CURL* easy) {
    if (!easy)
        return;
    // Options, headers and the previous request's state go; buffers and caches stay.
    _curl->easy_reset(easy);
    {
        // Guards the vector only; the libcurl calls run outside the lock.
        std::lock_guard lock(_mutex);
        if (_kept.size() < MAX_KEPT) {
            _kept.push_back(easy);
            return;
        }
    }
    _curl->easy_cleanup(easy);
}

} // namespace Platform
