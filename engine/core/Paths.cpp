#include "engine/core/Paths.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine {
namespace {
std::optional<std::filesystem::path>& Override() {
    static std::optional<std::filesystem::path> p;
    return p;
}
}  // namespace

std::filesystem::path Paths::ContentDir() {
    if (Override() && !Override()->empty()) return *Override();
    if (const char* env = std::getenv("VANTOR_CONTENT_DIR"); env && *env) return env;
    // Beside the program, so an installed tree can move; the build tree links the same path.
    static const std::filesystem::path beside = [] {
        std::error_code ec;
        auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) return std::filesystem::path();
        auto dir = (program.parent_path() / VANTOR_CONTENT_FROM_PROGRAM).lexically_normal();
        return std::filesystem::is_directory(dir, ec) ? dir : std::filesystem::path();
    }();
    if (!beside.empty()) return beside;
    return VANTOR_INSTALLED_CONTENT_DIR;
}

void Paths::SetContentDir(const std::filesystem::path& dir) {
    Override() = dir;
}

std::optional<std::string> Paths::ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::optional<std::string> Paths::ReadResource(const std::string& path) {
    // Resource paths are ours, never outside input; still, refuse to climb out of the folder.
    if (path.find("..") != std::string::npos) return std::nullopt;
    auto base = ContentDir() / "resources" / path;
    for (const char* ext : {"", ".json", ".txt", ".csv"}) {
        auto file = base;
        file += ext;
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) return ReadFile(file);
    }
    return std::nullopt;
}

}  // namespace engine
