#pragma once
// QualitySettingManager: applies the shadow settings a data asset gives for the active scene and
// the platform the game runs on, again whenever the active scene's name changes.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Screen.h"

struct QualitySettingProfile {
    engine::ShadowQuality shadowsType = engine::ShadowQuality::All;
    float shadowDis = 150.0f;
    engine::ShadowResolution shadowRes = engine::ShadowResolution::Medium;
    engine::PlatformKind platform = engine::PlatformKind::Linux;
};

struct UsedQualitySettings {
    std::string SceneName;
    std::vector<QualitySettingProfile> profiles;
};

struct QualitySettingAsset {
    std::vector<UsedQualitySettings> settings;

    // {"settings": [{"SceneName": "...", "profiles": [{"shadowsType": "HardOnly",
    // "shadowDis": 80, "shadowRes": "High", "platform": "Linux"}]}]}; enumerations by name.
    // None, with the error logged, for text that isn't such an asset.
    static std::optional<QualitySettingAsset> FromJson(const std::string& text,
                                                       const std::string& sourceName);
    // A text resource of the game data ("Quality/QualitySettings" and the like).
    static std::optional<QualitySettingAsset> Load(const std::string& resourcePath);
};

class QualitySettingManager : public engine::Component {
public:
    std::shared_ptr<const QualitySettingAsset> qualityAsset;
    std::string mainScene;
    std::optional<std::string> previousScene;
    std::string m_Scene;

    void CheckSceneQuality(const std::string& cur_Scenename);
    void SetQuality(const QualitySettingProfile& qualityProfile);

protected:
    void OnFrame() override;
};
