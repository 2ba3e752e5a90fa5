// The browser's file system lives in this one thread's memory: nothing else writes in it between
// a look and the rename, and it has no hard links.
#include "engine/store/FileCalls.h"

#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

namespace engine::files::calls {

int RenameNoReplace(const char* from, const char* to) {
    struct stat st {};
    if (::lstat(to, &st) == 0) return EEXIST;
    return ::rename(from, to) == 0 ? 0 : errno;
}

int PublishOnce(const char* from, const char* to) {
    return RenameNoReplace(from, to);
}

}  // namespace engine::files::calls
