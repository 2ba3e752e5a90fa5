#pragma once
// The interface images that sprites name: registered in code, or found on first use as
// <content>/interface/<name>.png. A border (in image pixels) makes an image nine-sliced: the
// corners keep their size, the edges stretch one way, the middle both.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/image/Image.h"

namespace engine {

struct SliceBorder {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Any() const { return left > 0 || top > 0 || right > 0 || bottom > 0; }
    constexpr bool operator==(const SliceBorder&) const = default;
};

struct InterfaceImage {
    std::string name;
    Image image;  // RGBA
    SliceBorder border;
    std::uint64_t revision = 0;  // changes when the image is registered again
};

class Images {
public:
    static void Register(const std::string& name, Image image, SliceBorder border = {});
    // An image made by `make` when it is first found, not now: pictures drawn in code cost
    // nothing until something shows them. Registering the name again replaces it.
    static void RegisterMade(const std::string& name, std::function<Image()> make,
                             SliceBorder border = {});
    // Loads a PNG file under `name`; false (and a logged error) when it can't be read.
    static bool RegisterFile(const std::string& name, const std::string& path,
                             SliceBorder border = {});
    static void SetBorder(const std::string& name, SliceBorder border);
    // The image, loading it from the content folder on first use; none when there is no such
    // image (logged once per name).
    static std::shared_ptr<const InterfaceImage> Find(const std::string& name);
    static void Clear();
};

}  // namespace engine
