#include "engine/video/VideoPicture.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace engine {

namespace {
constexpr std::size_t LARGE_PAGE = 2u << 20;

std::size_t Rounded(std::size_t bytes) {
    return (bytes + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
}
}  // namespace

void* AllocatePictureBytes(std::size_t bytes) {
    if (bytes < LARGE_PAGE) {
        if (void* p = std::malloc(bytes ? bytes : 1)) return p;
        throw std::bad_alloc();
    }
    void* p = std::aligned_alloc(LARGE_PAGE, Rounded(bytes));
    if (!p) throw std::bad_alloc();
    // Only advice: without large pages the buffer works the same with small ones.
    ::madvise(p, Rounded(bytes), MADV_HUGEPAGE);
    return p;
}

void FreePictureBytes(void* p, std::size_t) noexcept {
    std::free(p);
}

}  // namespace engine
