/*
 * Looks up a scene's kind in a fixed table of names and keeps one current kind for the whole
 * process. The two are independent: Of leaves the current kind alone, so a caller hands its result
 * to SetCurrent before Current can return it.
 */
#include "world/SceneKind.h"

#include <array>
#include <string_view>

namespace SceneKinds {

namespace {

SceneKind g_current = SceneKind::None;

struct Row {
    std::string_view name;
    SceneKind kind;
};
// Several names may share a kind, as PasswordSelect and CampaignSelect do. The size is spelled
// out, so a new row needs a larger count or the table does not compile.
constexpr std::array<Row, 21> KINDS{{
    {"LoginScreen", SceneKind::LoginScreen},
    {"PasswordSelect", SceneKind::PlayerCreation},
    {"CampaignSelect", SceneKind::PlayerCreation},
    {"SolarSystem", SceneKind::SolarSystem},
    {"DeepSpace", SceneKind::DeepSpace},
    {"NewShepardLaunch", SceneKind::LaunchScene},
    {"NewGlennLaunch", SceneKind::LaunchScene},
    {"Wallops", SceneKind::LaunchScene},
    {"LC-40", SceneKind::LaunchScene},
    {"Cape Canaveral", SceneKind::LaunchScene},
    {"SeaLaunch", SceneKind::LaunchScene},
    {"LC-39A", SceneKind::LaunchScene},
    {"BaikonurCosmodrome", SceneKind::LaunchScene},
    {"GuianaSpaceCentre", SceneKind::LaunchScene},
    {"LunarSurface", SceneKind::SurfaceScene},
    {"MarsSurface", SceneKind::SurfaceScene},
    {"EarthSurface", SceneKind::SurfaceScene},
    {"NewGlennLanding", SceneKind::LandingScene},
    {"DragonLanding", SceneKind::LandingScene},
    {"NewShepardLanding", SceneKind::LandingScene},
    {"SpaceDebris", SceneKind::SpaceDebris},
}};

}  // namespace

SceneKind Of(const std::string& sceneName) {
    for (const Row& row : KINDS)
        if (row.name == sceneName) return row.kind;
    return SceneKind::None;
}

SceneKind Current() {
    return g_current;
}

void SetCurrent(SceneKind kind) {
    g_current = kind;
}

}  // namespace SceneKinds
