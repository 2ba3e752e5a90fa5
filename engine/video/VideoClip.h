#pragma once
// VideoClip: a movie asset, a file the game ships (under the content folder or elsewhere).
// Players compare clips by identity, as they compare sound clips.
#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class VideoClip {
public:
    explicit VideoClip(std::filesystem::path file) : _file(std::move(file)) {}
    static std::shared_ptr<const VideoClip> FromFile(std::filesystem::path file) {
        return std::make_shared<const VideoClip>(std::move(file));
    }
    const std::filesystem::path& File() const { return _file; }
    std::string Name() const { return _file.stem().string(); }

private:
    std::filesystem::path _file;
};

using VideoClipRef = std::shared_ptr<const VideoClip>;

}  // namespace engine
