/*
 * Keeps one process-wide table of interface images by name and fills it lazily. A lookup tries the
 * finished images, then a waiting maker, then a PNG in the content folder, and a name that fails
 * all three is remembered so the disk isn't asked again. Finished images are shared and replaced
 * whole, never edited in place, so whoever holds one keeps a consistent picture, and a rising
 * revision tells the new from the old.
 */
#include "engine/render/Images.h"

#include <filesystem>
#include <map>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace engine {
namespace {
struct Maker {
    std::function<Image()> make;
    SliceBorder border;
};
struct Store {
    std::map<std::string, std::shared_ptr<InterfaceImage>> images;
    std::map<std::string, Maker> makers;
    std::set<std::string> missing;
    std::uint64_t revision = 0;
};
Store& Stored() {
    static Store s;
    return s;
}
}  // namespace

void Images::Register(const std::string& name, Image image, SliceBorder border) {
    auto img = std::make_shared<InterfaceImage>();
    img->name = name;
    img->image =
        image.format == PixelFormat::Rgba8 ? std::move(image) : image.Converted(PixelFormat::Rgba8);
    img->border = border;
    img->revision = ++Stored().revision;
    Stored().images[name] = std::move(img);
    Stored().missing.erase(name);
    Stored().makers.erase(name);
}

void Images::RegisterMade(const std::string& name, std::function<Image()> make,
                          SliceBorder border) {
    // Find looks at finished images and missing names before makers, so an entry left in either
    // would hide the new maker.
    auto& s = Stored();
    s.images.erase(name);
    s.missing.erase(name);
    s.makers[name] = {std::move(make), border};
}

bool Images::RegisterFile(const std::string& name, const std::string& path, SliceBorder border) {
    auto img = LoadPng(path);
    if (!img) return false;
    Register(name, std::move(*img), border);
    return true;
}

void Images::SetBorder(const std::string& name, SliceBorder border) {
    auto found = Find(name);
    if (!found) return;
    // Others may hold the found image, so the border changes on a copy with a new revision.
    auto copy = std::make_shared<InterfaceImage>(*found);
    copy->border = border;
    copy->revision = ++Stored().revision;
    Stored().images[name] = std::move(copy);
}

std::shared_ptr<const InterfaceImage> Images::Find(const std::string& name) {
    auto& s = Stored();
    if (auto it = s.images.find(name); it != s.images.end()) return it->second;
    if (name.empty() || s.missing.count(name)) return nullptr;
    if (auto it = s.makers.find(name); it != s.makers.end()) {
        // Taken out of the table first: Register erases the maker's entry, and a maker that looks
        // up its own name doesn't start itself again.
        Maker maker = std::move(it->second);
        s.makers.erase(it);
        Register(name, maker.make(), maker.border);
        return s.images[name];
    }
    // Names are looked up in one folder only: no path may lead out of it.
    bool plain = name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
                 name != "." && name != "..";
    auto file = Paths::ContentDir() / "interface" / (name + ".png");
    std::error_code ec;
    if (plain && std::filesystem::is_regular_file(file, ec)) {
        if (auto img = LoadPng(file.string())) {
            Register(name, std::move(*img));
            return s.images[name];
        }
    }
    s.missing.insert(name);
    Log::Warning(fmt::format("Interface image '{}' not found.", name));
    return nullptr;
}

// The revision counter is kept, so images registered later never repeat an earlier number.
void Images::Clear() {
    Stored().images.clear();
    Stored().makers.clear();
    Stored().missing.clear();
}

}  // namespace engine
