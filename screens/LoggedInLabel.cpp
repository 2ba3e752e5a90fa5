/*
 * Rewrites the label only in a frame where the player's name or the language differs from what was
 * last shown; no player counts as an empty name.
 */
#include "screens/LoggedInLabel.h"

#include <fmt/format.h>

#include "engine/core/SceneObject.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Localization.h"
#include "storage/IOController.h"
#include "webservice/models/PlayerModel.h"

using engine::Localization;

void LoggedInLabel::OnFrame() {
    const auto& player = IOController::PlayerModel;
    std::string name = player ? player->PlayerName : "";
    const std::string& language = Localization::Language();
    // _shown lets the first pass through, when an empty name would equal the initial _shownName.
    if (_shown && name == _shownName && language == _shownLanguage) return;
    auto* label = GetComponent<engine::Label>();
    // Nothing is stored yet, so the next frame tries again.
    if (!label) return;
    if (name.empty()) {
        label->SetText("");
    } else {
        try {
            label->SetText(fmt::format(fmt::runtime(Localization::Get(FORMAT_KEY)), name));
        } catch (const fmt::format_error&) {
            label->SetText(name);  // a table whose text lost its {0}
        }
    }
    _shownName = std::move(name);
    _shownLanguage = language;
    _shown = true;
}
