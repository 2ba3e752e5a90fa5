#include "storage/StoreFiles.h"

// pcre2.h needs this before it is included: it maps the unsuffixed pcre2_ names to the 8-bit
// library, which fits UTF-8 text.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <fcntl.h>
#include <pcre2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/core/Utf8.h"
#include "engine/store/SafeFiles.h"

namespace storage {

namespace {

// Reads errno, so it has to run right after the failing call, before another call can change it.
std::string Why(const std::string& what, const std::filesystem::path& file) {
    return what + " " + file.string() + ": " + std::strerror(errno);
}

// Whether one UTF-8 encoded character is a letter or a decimal digit in the Unicode sense.
bool IsLetterOrDigit(std::string_view character) {
    struct Free {
        void operator()(pcre2_code* c) const { pcre2_code_free(c); }
    };
    // Compiled once, on the first call, and kept for the life of the process. If compiling fails
    // the pointer is null and every character is refused, so SafeFolderName percent-encodes it.
    static const std::unique_ptr<pcre2_code, Free> code([] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        const char* pattern = R"(\A[\p{L}\p{Nd}]\z)";
        return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                             PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
    }());
    if (!code) return false;
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code.get(), nullptr);
    if (!data) return false;
    int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(character.data()),
                         character.size(), 0, 0, data, nullptr);
    pcre2_match_data_free(data);
    // A match without capture groups returns 1. No match and invalid UTF-8 both come back
    // negative, so either one counts as "not a letter or digit".
    return rc > 0;
}

// Compares ranges directly, so the locale has no say. "%" is deliberately absent: since it is
// itself encoded, "a/" gives "a%2F" while the literal name "a%2F" gives "a%252F", and the two
// can't collide.
bool KeptAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '.' || c == '_' || c == '-';
}

void AppendPercent(std::string& out, unsigned char c) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    out += '%';
    out += HEX[c >> 4];
    out += HEX[c & 0x0F];
}

// Anything but a regular file, a folder for instance, is reported as missing before it is opened.
// An empty file gives an empty string, not an error.
std::string ReadWhole(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw StoreError("can't read " + file.string() + ": no such file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw StoreError(Why("can't open", file));
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw StoreError(Why("can't read", file));
    return ss.str();
}

void ReplaceWhole(const std::filesystem::path& file, const std::string& data,
                  bool syncFolder = true) {
    // Whatever the atomic writer throws is rethrown as StoreError, so callers have one type to
    // catch.
    try {
        // Owner only: the files carry the player's record, session token and password digest.
        engine::files::WriteFileAtomically(file, data, /*ownerOnly=*/true, syncFolder);
    } catch (const std::exception& e) {
        throw StoreError(e.what());
    }
}

}  // namespace

std::string EncodeLengthPrefixed(std::string_view text) {
    std::string out;
    // Five is the longest prefix: 31 bits in groups of seven.
    out.reserve(text.size() + 5);
    auto n = static_cast<std::uint64_t>(text.size());
    if (n > 0x7FFFFFFF) throw StoreError("string too long for a length prefix");
    // Runs at least once, so an empty text still gets its prefix byte 0. For 300 bytes the first
    // group is 300 & 0x7F = 44, written as 0xAC with the continuation bit, and the rest, 2, is
    // written as 0x02.
    do {
        unsigned char byte = n & 0x7F;
        n >>= 7;
        if (n) byte |= 0x80;
        out += static_cast<char>(byte);
    } while (n);
    out.append(text);
    return out;
}

std::string DecodeLengthPrefixed(std::string_view data) {
    std::uint64_t length = 0;
    std::size_t pos = 0;
    for (int shift = 0;; shift += 7) {
        // Checked before a sixth byte is read. Five groups make at most 35 bits, which the 64-bit
        // length holds without overflow; the 31-bit limit is tested after the loop.
        if (pos == 5) throw StoreError("length prefix longer than five bytes");
        if (pos >= data.size()) throw StoreError("file ends inside the length prefix");
        auto byte = static_cast<unsigned char>(data[pos++]);
        length |= std::uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80)) break;
    }
    if (length > 0x7FFFFFFF) throw StoreError("length prefix out of range");
    // pos never exceeds data.size(), so the subtraction can't wrap; adding length to pos is
    // avoided altogether.
    if (length > data.size() - pos)
        throw StoreError("length prefix of " + std::to_string(length) + " bytes, but only " +
                         std::to_string(data.size() - pos) + " follow");
    return std::string(data.substr(pos, length));
}

std::string ReadStringFile(const std::filesystem::path& file) {
    std::string data = ReadWhole(file);
    try {
        return DecodeLengthPrefixed(data);
    } catch (const StoreError& e) {
        // The decoder knows only bytes, so the file's path is put in front of its message here.
        throw StoreError(file.string() + ": " + e.what());
    }
}

void WriteStringFile(const std::filesystem::path& file, std::string_view text, bool syncFolder) {
    ReplaceWhole(file, EncodeLengthPrefixed(text), syncFolder);
}

void OverwriteStringFile(const std::filesystem::path& file, std::string_view text) {
    std::string data = EncodeLengthPrefixed(text);
    // Without O_CREAT a missing file is an error, and without O_TRUNC the old length stays.
    // Writing "hi" over a stored "hello" leaves 02 h i l l o, of which a reader takes two bytes.
    // O_NOFOLLOW refuses a symbolic link as the last path component.
    int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) throw StoreError(Why("can't open", file));
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The message is built before close, which could change errno.
            std::string why = Why("can't write", file);
            ::close(fd);
            throw StoreError(why);
        }
        done += std::size_t(n);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) throw StoreError(Why("can't write", file));
}

std::string ReadTextFile(const std::filesystem::path& file) {
    return ReadWhole(file);
}

void WriteTextFile(const std::filesystem::path& file, std::string_view text) {
    std::string data(text);
    data += LINE_BREAK;
    ReplaceWhole(file, data);
}

std::string RemoveEvery(std::string_view text, std::string_view part) {
    // An empty part would be found at every position without moving `from`, and the loop would
    // never end.
    if (part.empty()) return std::string(text);
    std::string out;
    std::size_t from = 0;
    // Text joined by a removal is not searched again: taking "ab" out of "aabb" leaves "ab".
    for (std::size_t at; (at = text.find(part, from)) != std::string_view::npos;
         from = at + part.size())
        out.append(text.substr(from, at - from));
    out.append(text.substr(from));
    return out;
}

bool ListTailWhole(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    // A text of nothing but line breaks is empty by now and counts as whole.
    return text.empty() || text.back() == ';';
}

std::string WithoutTornTail(std::string_view text) {
    auto last = text.rfind(';');
    // "a;b;c" becomes "a;b;"; a text without any ";" holds no complete entry and becomes empty.
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

bool AppendListEntry(const std::filesystem::path& file, std::string_view entry) {
    // Opened for reading as well, because the tail is inspected first. O_APPEND would not do: the
    // entry must start on top of the closing line break, not after it.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw StoreError(Why("can't open", file));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw StoreError(Why("can't read", file));
    // Only the last few bytes decide: ";" and the closing line break ("\n" or "\r\n").
    char tail[3] = {};
    auto size = std::int64_t(st.st_size);
    // A file shorter than three bytes is read from its start; a new one has size 0 and gives an
    // empty tail, which is whole.
    std::int64_t from = std::max<std::int64_t>(0, size - 3);
    ssize_t got = ::pread(fd, tail, std::size_t(size - from), from);
    if (got != size - from) throw StoreError(Why("can't read", file));
    std::string_view rest(tail, std::size_t(got));
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.remove_suffix(1);
    // Nothing but line breaks in the last bytes of a longer file is no whole end either.
    bool whole = rest.empty() ? size <= 3 : rest.back() == ';';
    if (!whole) return false;
    // The offset just after the last ";". For "a;b;\n", size 5, the tail read from 2 is "b;\n",
    // the rest is two bytes long, and the entry goes to offset 4, over the line break.
    std::int64_t at = from + std::int64_t(rest.size());
    std::string data(entry);
    data += LINE_BREAK;
    for (std::size_t done = 0; done < data.size();) {
        // A short write goes on from where it stopped, since the offset moves with `done`.
        ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done, at + std::int64_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw StoreError(Why("can't write", file));
        done += std::size_t(n);
    }
    return true;
}

std::string SafeFolderName(std::string_view name) {
    if (name.empty()) throw StoreError("a player folder needs a player name");
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            // A leading "." would make "." or ".." or a hidden folder.
            if (KeptAscii(c) && !(i == 0 && c == '.'))
                out += char(c);
            else
                AppendPercent(out, c);
            ++i;
            continue;
        }
        // Zero means no valid character starts here.
        std::size_t n = engine::utf8::CharLength(name, i);
        if (n > 0 && IsLetterOrDigit(name.substr(i, n))) {
            out.append(name.substr(i, n));
            i += n;
        } else {
            // Not valid UTF-8, or a mark, symbol or control: only this byte is encoded, the
            // next one is looked at afresh.
            AppendPercent(out, c);
            ++i;
        }
    }
    return out;
}

bool IsSafeObjectId(std::string_view objectId) {
    static constexpr std::array<std::string_view, 5> OWN_FILES = {
        "Player.dat", "pw.dat", "SpaceObjects.dat", "SpaceObjectKinds.dat", "Contracts.dat"};
    if (objectId.empty()) return false;
    for (auto own : OWN_FILES)
        if (objectId == own) return false;
    try {
        return SafeFolderName(objectId) == objectId;
    } catch (const StoreError&) {
        return false;
    }
}

}  // namespace storage
