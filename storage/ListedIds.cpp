#include "storage/ListedIds.h"

#include <sys/stat.h>

#include <string>
#include <unordered_set>

namespace storage {

namespace {

// The text as remembered, and its entries once a save has asked: most reads of the index (a
// load, a removal) are never followed by a question.
struct Memo {
    std::string file;
    FileState state;
    std::string text;
    bool parsed = false;
    std::unordered_set<std::string> ids;
};

// One list at a time: the current player's index. Only the main thread uses the store.
Memo g_memo;
bool g_valid = false;

long long Nanoseconds(const timespec& t) {
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

}  // namespace

FileState FileState::Of(const std::filesystem::path& file) {
    struct stat st {};
    FileState s;
    if (::stat(file.c_str(), &st) != 0) return s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modifiedNs = Nanoseconds(st.st_mtim);
    s.changedNs = Nanoseconds(st.st_ctim);
    return s;
}

bool ListedIds::SurelyListed(const std::filesystem::path& file, std::string_view id) {
    if (!g_valid || g_memo.file != file.native()) return false;
    if (FileState::Of(file) != g_memo.state) {
        Forget();
        return false;
    }
    if (!g_memo.parsed) {
        std::string_view text = g_memo.text;
        for (std::size_t from = 0, end; (end = text.find(';', from)) != std::string_view::npos;
             from = end + 1)
            g_memo.ids.emplace(text.substr(from, end - from));
        g_memo.text.clear();
        g_memo.parsed = true;
    }
    return g_memo.ids.count(std::string(id)) > 0;
}

void ListedIds::Remember(const std::filesystem::path& file, std::string_view text,
                         const FileState& state) {
    if (g_valid && g_memo.file == file.native() && g_memo.state == state) return;
    g_memo.file = file.native();
    g_memo.state = state;
    // As the index reads: line breaks are no part of any entry.
    g_memo.text.assign(text);
    std::erase_if(g_memo.text, [](char c) { return c == '\r' || c == '\n'; });
    g_memo.parsed = false;
    g_memo.ids.clear();
    g_valid = true;
}

void ListedIds::Added(const std::filesystem::path& file, std::string_view id,
                      const FileState& before) {
    if (!g_valid || g_memo.file != file.native() || g_memo.state != before) {
        Forget();
        return;
    }
    if (g_memo.parsed)
        g_memo.ids.emplace(id);
    else
        g_memo.text.append(id).append(";");
    g_memo.state = FileState::Of(file);
}

void ListedIds::Forget() {
    g_valid = false;
    g_memo = Memo();
}

}  // namespace storage
