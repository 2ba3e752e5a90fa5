#pragma once
// Where the game's shipped data lives (content/), and text resources read by path from it.
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

class Paths {
public:
    // VANTOR_CONTENT_DIR, else share/vantor/content beside the program's bin/ folder (the build
    // tree links it to the source tree's content/), else the installed folder.
    static std::filesystem::path ContentDir();
    // An empty path returns to the folder above.
    static void SetContentDir(const std::filesystem::path& dir);
    // Text resource by path below content/resources, with or without its extension
    // (".json", ".txt" and ".csv" are tried); none when there is no such file.
    static std::optional<std::string> ReadResource(const std::string& path);
    // Whole file as bytes; none when it can't be read.
    static std::optional<std::string> ReadFile(const std::filesystem::path& file);
};

}  // namespace engine
