#pragma once
// The screen as the game sees it: its size (the window's or the offscreen frame's), the mouse
// cursor, the display quality settings and the platform it runs on.
#include <cstdint>
#include <string>

#include "engine/core/Math.h"

namespace engine {

class Screen {
public:
    // Pixels of the current renderer's frame; 1280 x 720 while there is none.
    static int Width();
    static int Height();
};

// The mouse cursor: an image from the interface images by name (empty: the system's arrow)
// with its hot spot in image pixels from the top left. A window shows it; offscreen it is kept.
class Cursor {
public:
    static void Set(const std::string& imageName, Vector2 hotSpot = {});
    static const std::string& ImageName();
    static Vector2 HotSpot();
    static bool Visible();
    static void SetVisible(bool visible);
    // Counts changes, so a window applies a new cursor once.
    static std::uint64_t Revision();
    static void Reset();
};

// Shadow settings: there is no 3D drawing, so they are only kept for whoever reads them.
enum class ShadowQuality { Disable, HardOnly, All };
enum class ShadowResolution { Low, Medium, High, VeryHigh };

class QualitySettings {
public:
    static ShadowQuality Shadows();
    static void SetShadows(ShadowQuality q);
    static ShadowResolution ShadowMapResolution();
    static void SetShadowMapResolution(ShadowResolution r);
    static float ShadowDistance();
    static void SetShadowDistance(float d);
    static void Reset();
};

enum class PlatformKind { Linux, Windows, MacOS, Android, IOS, Web };

class Platform {
public:
    static PlatformKind Current();
    // "Linux", "Windows", "MacOS", "Android", "IOS" or "Web".
    static std::string Name();
    static std::string NameOf(PlatformKind kind);
};

}  // namespace engine
