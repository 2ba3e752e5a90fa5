#include "engine/store/FileCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace engine::files::calls {

int RenameNoReplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;
    struct stat st {};  // a file system without the flag
    if (::lstat(to, &st) == 0) return EEXIST;
    return ::rename(from, to) == 0 ? 0 : errno;
}

int PublishOnce(const char* from, const char* to) {
    // link() never replaces an existing name, so exactly one creator wins.
    return ::link(from, to) == 0 ? 0 : errno;
}

}  // namespace engine::files::calls
