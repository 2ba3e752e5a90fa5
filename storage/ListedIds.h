#pragma once
// The ids a list file such as the index held when this process last read or wrote it, kept with
// the file's identity at that moment. A save asks it whether an id is listed instead of reading
// the whole index again; the answer counts only while the file is still the one remembered.
#include <filesystem>
#include <string_view>

namespace storage {

// What identifies one state of a file: device, inode, size and the modification and change
// times (a missing file is a state too).
struct FileState {
    bool exists = false;
    unsigned long long device = 0, inode = 0;
    long long size = 0, modifiedNs = 0, changedNs = 0;

    // The file's state now; a file that can't be looked at counts as missing.
    static FileState Of(const std::filesystem::path& file);
    bool operator==(const FileState&) const = default;
};

class ListedIds {
public:
    ListedIds() = delete;

    // True only when `file` is as it was remembered and held `id` then. False says nothing: the
    // caller reads the file to know.
    static bool SurelyListed(const std::filesystem::path& file, std::string_view id);
    // `text` is the whole list in `file`, whose state was `state` while it was read or after it
    // was written. Entries are the pieces ended by ";"; a piece after the last ";" is no entry.
    static void Remember(const std::filesystem::path& file, std::string_view text,
                         const FileState& state);
    // `id` and its ";" were added at the end of `file`, which was in state `before` just
    // before. Kept up to date only when that is the state remembered; otherwise forgotten.
    static void Added(const std::filesystem::path& file, std::string_view id,
                      const FileState& before);
    // Nothing remembered.
    static void Forget();
};

}  // namespace storage
