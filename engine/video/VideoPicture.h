#pragma once
// VideoPicture: the hand-off of a movie's picture to whatever draws it (a camera's full picture,
// a sprite or panel surface). The latest frame shown, rows top first, 8-bit RGBA tightly packed;
// `version` grows with every new frame, so a drawer uploads the pixels again only when it changed.
// Read it on the main thread only, through VideoPlayer::Picture().
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

// Storage for whole pictures: a movie's frame is megabytes, so it is backed by large pages where
// the system offers them (a few faults per frame buffer instead of thousands on each new movie).
void* AllocatePictureBytes(std::size_t bytes);
void FreePictureBytes(void* p, std::size_t bytes) noexcept;

// Leaves new elements uninitialised: a frame's pixels are written whole by the converter, so
// zeroing megabytes first would only cost time.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocatePictureBytes(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreePictureBytes(p, n * sizeof(T)); }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using PixelBuffer = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

struct VideoPicture {
    int width = 0;
    int height = 0;
    std::uint64_t version = 0;
    PixelBuffer rgba;
};

}  // namespace engine
