#pragma once
// Weak references: a Ref reads as none once its object or component is destroyed.
#include <memory>
#include <type_traits>

namespace engine {

// Base of everything a Ref can point at; the token dies with the object.
class Tracked {
public:
    Tracked() : _life(std::make_shared<char>(0)) {}
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    virtual ~Tracked() = default;

    bool IsAlive() const { return _life != nullptr; }
    std::weak_ptr<char> LifeToken() const { return _life; }

protected:
    void EndLife() { _life.reset(); }

private:
    std::shared_ptr<char> _life;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : _ptr(p) {
        if (p) _life = static_cast<const Tracked*>(p)->LifeToken();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.Get())) {}

    T* Get() const { return _life.expired() ? nullptr : _ptr; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    void Reset() { *this = Ref(); }

    template <class U>
    bool operator==(const Ref<U>& o) const {
        return Get() == o.Get();
    }
    bool operator==(const T* p) const { return Get() == p; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

    // A Ref of a base type cast down, none when the target is not a U.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(Get()));
    }

private:
    T* _ptr = nullptr;
    std::weak_ptr<char> _life;
};

}  // namespace engine
