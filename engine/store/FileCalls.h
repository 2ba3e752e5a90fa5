#pragma once
// The few file-system calls whose form differs between the desktop's kernel and the browser's
// in-memory file system; the safe-file helpers build on them.
namespace engine::files::calls {

// Renames `from` to `to` unless `to` exists: 0, or the errno (EEXIST when it does).
int RenameNoReplace(const char* from, const char* to);
// Makes the finished temporary file `from` appear as `to` only if `to` does not exist yet (a
// reader never sees it partly written): 0, or the errno. `from` may be gone afterwards.
int PublishOnce(const char* from, const char* to);

}  // namespace engine::files::calls
