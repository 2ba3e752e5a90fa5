#pragma once
// The fuzz input as a file with a path, for the loaders that only open files by name: an
// anonymous file in memory, named through /proc/self/fd, closed when this goes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace fuzz_support {

class MemoryFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size) : _fd(::memfd_create("fuzz", 0)) {
        for (std::size_t done = 0; _fd >= 0 && done < size;) {
            ssize_t n = ::write(_fd, data + done, size - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
    }
    ~MemoryFile() {
        if (_fd >= 0) ::close(_fd);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    bool Ok() const { return _fd >= 0; }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(_fd); }

private:
    int _fd;
};

}  // namespace fuzz_support
