/*
 * Turns a JSON text into shadow profiles by scene and platform, and passes the matching ones to
 * the engine. Load reads the resource and hands it to FromJson, which gives a whole asset or
 * nothing. OnFrame compares the active scene's name with the last one handled and, on a change,
 * runs CheckSceneQuality, which calls SetQuality for each match.
 */
#include "scene/QualitySettingManager.h"

#include <fmt/format.h>
#include <simdjson.h>

#include <array>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

using namespace engine;

namespace {

// Matches the exact spelling, case included. An unknown name throws instead of falling back to a
// default, so FromJson rejects the asset; `what` only words the message, as in "'Soft' is no
// shadow quality".
template <class E, std::size_t N>
E ByName(std::string_view name, const std::array<std::pair<std::string_view, E>, N>& table,
         const char* what) {
    for (auto& [n, e] : table)
        if (n == name) return e;
    throw std::invalid_argument(fmt::format("'{}' is no {}", name, what));
}

const std::array<std::pair<std::string_view, ShadowQuality>, 3> SHADOWS{
    {{"Disable", ShadowQuality::Disable},
     {"HardOnly", ShadowQuality::HardOnly},
     {"All", ShadowQuality::All}}};
const std::array<std::pair<std::string_view, ShadowResolution>, 4> RESOLUTIONS{
    {{"Low", ShadowResolution::Low},
     {"Medium", ShadowResolution::Medium},
     {"High", ShadowResolution::High},
     {"VeryHigh", ShadowResolution::VeryHigh}}};

// Accepts the engine's own platform names. A further platform kind has to join this list before an
// asset can use it.
PlatformKind PlatformByName(std::string_view name) {
    for (PlatformKind k : {PlatformKind::Linux, PlatformKind::Windows, PlatformKind::MacOS,
                           PlatformKind::Android, PlatformKind::IOS, PlatformKind::Web})
        if (Platform::NameOf(k) == name) return k;
    throw std::invalid_argument(fmt::format("'{}' is no platform", name));
}

}  // namespace

std::optional<QualitySettingAsset> QualitySettingAsset::FromJson(const std::string& text,
                                                                 const std::string& sourceName) {
    // simdjson throws here when a key is missing or a value has the wrong type, and the name
    // lookups throw too, so one bad profile discards the whole asset.
    try {
        simdjson::dom::parser parser;
        simdjson::dom::element root = parser.parse(text);
        QualitySettingAsset asset;
        for (simdjson::dom::element entry : root["settings"].get_array()) {
            UsedQualitySettings used;
            // The view points into memory the parser owns, so the name is copied to outlive it.
            used.SceneName = std::string(std::string_view(entry["SceneName"]));
            for (simdjson::dom::element p : entry["profiles"].get_array()) {
                QualitySettingProfile profile;
                profile.shadowsType =
                    ByName(std::string_view(p["shadowsType"]), SHADOWS, "shadow quality");
                profile.shadowDis = float(double(p["shadowDis"]));
                profile.shadowRes =
                    ByName(std::string_view(p["shadowRes"]), RESOLUTIONS, "shadow resolution");
                profile.platform = PlatformByName(std::string_view(p["platform"]));
                used.profiles.push_back(profile);
            }
            asset.settings.push_back(std::move(used));
        }
        return asset;
    } catch (const std::exception& e) {
        Log::Error(fmt::format("Quality settings {} couldn't be read: {}.", sourceName, e.what()));
        return std::nullopt;
    }
}

std::optional<QualitySettingAsset> QualitySettingAsset::Load(const std::string& resourcePath) {
    auto text = Paths::ReadResource(resourcePath);
    if (!text) {
        Log::Error(fmt::format("Quality settings {} not found.", resourcePath));
        return std::nullopt;
    }
    return FromJson(*text, resourcePath);
}

void QualitySettingManager::OnFrame() {
    m_Scene = Engine::Current().ActiveSceneName();
    // previousScene is empty before the first frame, so the first scene is checked as well.
    if (previousScene && *previousScene == m_Scene) return;
    CheckSceneQuality(m_Scene);
    previousScene = m_Scene;
}

void QualitySettingManager::CheckSceneQuality(const std::string& cur_Scenename) {
    Log::Info("Checking");
    if (!qualityAsset) return;
    const PlatformKind running = Platform::Current();
    for (const UsedQualitySettings& entry : qualityAsset->settings) {
        if (entry.SceneName != cur_Scenename) continue;
        for (const QualitySettingProfile& profile : entry.profiles) {
            // The loop doesn't stop at a match: with two profiles for the running platform,
            // distances 80 and then 150, the later one stays in force.
            if (profile.platform != running) continue;
            Log::Info("Apply Settings!");
            SetQuality(profile);
        }
    }
}

void QualitySettingManager::SetQuality(const QualitySettingProfile& qualityProfile) {
    QualitySettings::SetShadowDistance(qualityProfile.shadowDis);
    QualitySettings::SetShadows(qualityProfile.shadowsType);
    QualitySettings::SetShadowMapResolution(qualityProfile.shadowRes);
}
