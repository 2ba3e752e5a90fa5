#pragma once
// Subscription: what every add of a callback returns (engine hooks, language listeners, action
// lists). Destroying it disconnects the callback; Release() lets the callback live as long as its
// source. It holds its source weakly, so it may outlive the source (engine, list) safely.
#include <cstdint>
#include <memory>
#include <utility>

namespace engine {

class [[nodiscard]] Subscription {
public:
    // Removes entry `id` from `source`; called only while the source is alive.
    using DisconnectFn = void (*)(void* source, std::uint64_t id);

    Subscription() = default;
    Subscription(std::weak_ptr<void> source, DisconnectFn disconnect, std::uint64_t id)
        : _source(std::move(source)), _disconnect(disconnect), _id(id) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& o) noexcept
        : _source(std::move(o._source)),
          _disconnect(std::exchange(o._disconnect, nullptr)),
          _id(std::exchange(o._id, 0)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Disconnect();
            _source = std::move(o._source);
            _disconnect = std::exchange(o._disconnect, nullptr);
            _id = std::exchange(o._id, 0);
        }
        return *this;
    }
    ~Subscription() { Disconnect(); }

    // Removes the callback now; nothing when it is released, already gone or its source is.
    void Disconnect() noexcept {
        if (auto source = _source.lock()) _disconnect(source.get(), _id);
        Release();
    }
    // Keeps the callback for the rest of its source's life; this handle then holds nothing.
    void Release() noexcept {
        _source.reset();
        _disconnect = nullptr;
        _id = 0;
    }
    // Holds a callback whose source is still alive. (A source that dropped its callbacks itself,
    // e.g. by clearing its list, still counts as connected here.)
    bool Connected() const noexcept { return _disconnect && !_source.expired(); }
    explicit operator bool() const noexcept { return Connected(); }

private:
    std::weak_ptr<void> _source;
    DisconnectFn _disconnect = nullptr;
    std::uint64_t _id = 0;
};

}  // namespace engine
