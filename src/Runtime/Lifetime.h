#pragma once

#include <memory>

namespace Runtime {

// A liveness token: handles taken from it read as gone once its owner ends it.
class Lifetime {
public:
    Lifetime() : _token(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    ~Lifetime() = default;

    std::weak_ptr<void> Watch() const { return _token; }
    bool IsAlive() const { return _token != nullptr; }
    void End() { _token.reset(); }

private:
    std::shared_ptr<char> _token;
};

// A non-owning handle that reads as null once its target is gone.
template <typename T> class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* target, std::weak_ptr<void> token) : _target(target), _token(std::move(token)) {}

    template <typename U> WeakRef(const WeakRef<U>& other) : _target(other.Raw()), _token(other.Token()) {}

    T* Get() const { return _token.expired() ? nullptr : _target; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsAlive() const { return Get() != nullptr; }
    void Reset() {
        _target = nullptr;
        _token.reset();
    }

    bool operator==(const WeakRef& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }

    // For conversions between handle types only.
    T* Raw() const { return _target; }
    const std::weak_ptr<void>& Token() const { return _token; }

private:
    T* _target = nullptr;
    std::weak_ptr<void> _token;
};

} // namespace Runtime
