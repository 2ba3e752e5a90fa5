#pragma once
// The two encodings of the player's local files and the rules that keep their names safe.
//
// A string file holds one length-prefixed string: the byte count of the UTF-8 text as a 7-bit
// variable-length integer (least significant group first, top bit set while more bytes follow),
// then the bytes. A text file is UTF-8 without a byte-order mark, ending in a line break.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace storage {

// A local file could not be read, written or named; the message says which and why.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The line break the text writer ends every text file with.
inline constexpr std::string_view LINE_BREAK = "\n";

// The prefix and the bytes of `text`.
std::string EncodeLengthPrefixed(std::string_view text);
// Reads the one string at the start of `data`; bytes after it are ignored. Throws StoreError
// for a prefix of more than five bytes, one that overflows 31 bits, or a length beyond the data.
std::string DecodeLengthPrefixed(std::string_view data);

// Throws StoreError when the file is missing or unreadable, or its prefix is bad.
std::string ReadStringFile(const std::filesystem::path& file);
// Creates or replaces the whole file (temporary file, flush, rename).
void WriteStringFile(const std::filesystem::path& file, std::string_view text,
                     bool syncFolder = true);
// Writes the string from the start of an existing file without shortening it; the prefix
// bounds what a reader takes, so old bytes left behind it are never read.
void OverwriteStringFile(const std::filesystem::path& file, std::string_view text);

// The whole text; throws StoreError when the file is missing or unreadable.
std::string ReadTextFile(const std::filesystem::path& file);
// Creates or replaces the whole file with `text` and the line break (temporary file, flush,
// rename), so a crash leaves the old or the new file.
void WriteTextFile(const std::filesystem::path& file, std::string_view text);

// `text` with every occurrence of `part` taken out, left to right in one pass.
std::string RemoveEvery(std::string_view text, std::string_view part);

// Adds `entry` (an id and its ";") to the end of a list text file such as the index, in place:
// the file's closing line break is written over with the entry and a new line break, so the file
// reads as if written whole. The file is created when missing. False, with nothing written, when
// its tail is torn (it does not end in ";" and line breaks) and must be repaired first. The
// caller syncs (the folder, with the rest of its change).
bool AppendListEntry(const std::filesystem::path& file, std::string_view entry);

// Whether a list text's end is whole: empty, or its last character other than a line break is
// ";". A crash while an entry was added can leave part of it.
bool ListTailWhole(std::string_view text);
// The list text cut after its last ";" (line breaks and a torn tail dropped).
std::string WithoutTornTail(std::string_view text);

// One path component for a player's folder: letters, digits, blank, ".", "_" and "-" stay; every
// other byte and a leading "." become "%XX". Different names give different folders, and no
// name leaves the data folder. Throws StoreError for the empty name.
std::string SafeFolderName(std::string_view playerName);

// Whether a space object's id may name its file: one non-empty component that SafeFolderName
// leaves unchanged and that is none of the store's own files.
bool IsSafeObjectId(std::string_view objectId);

}  // namespace storage
