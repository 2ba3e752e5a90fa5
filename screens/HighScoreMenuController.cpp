#include "screens/HighScoreMenuController.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Localization.h"
#include "ui/MenuControl.h"
#include "ui/UIEventTrigger.h"
#include "webservice/WebserviceController.h"
#include "world/Enumerations.h"

using namespace engine;

namespace {

// Every scene's "HighscoreMenu" fills MenuControl::HighScoreMenuController.
[[maybe_unused]] const bool HIGH_SCORE_REGISTERED =
    MenuControl::RegisterControllerSlot("HighscoreMenu", MenuControl::HighScoreMenuController);

}  // namespace

namespace {

// One list: its title key, the name sent to the service, and where the list comes from.
struct ScoreList {
    const char* title;
    const char* statistic;
    bool playerColumn;  // players ranked by a column of their record, else stored high scores
    bool lowest;
    const char* game = nullptr;  // the scene of the game the scores come from, if any
};
namespace S = Enumerations::Scenes;
struct Page {
    ScoreList first, second;
};
const Page PAGES[] = {
    {{"Credits", "Credits", true, false}, {"Reputation", "Reputation", true, false}},
    {{"Space Debris", "SpaceDebris", false, false, S::SPACEDEBRIS},
     {"Math Timed Test", "RnDTimedTest", false, true, S::RNDTIMEDTEST}},
    {{"Asteroid Racer 2D", "AsteroidRacer2D", false, false, S::ASTEROIDRACER},
     {"Asteroid Racer 3D", "AsteroidRacer3D", false, false, S::ASTEROIDRACER}},
    {{"R&D", "RnD", true, false}, {"Launch Difficulty", "LaunchDifficulty", true, false}},
};

void Request(const ScoreList& list, const Ref<Label>& title, const Ref<Label>& note,
             const Ref<Label>& names, const Ref<Label>& scores) {
    if (title) title->SetText(Localization::Get(list.title));
    // Scores may come from other versions of the game; one that can't be played here says so.
    if (note) {
        if (list.game && !Scenes::Has(list.game))
            note->SetKey("HighscoreMenu/NotInThisGame");
        else
            note->SetText("");
    }
    // Until the answer comes, no other list's lines under this title.
    if (names) names->SetText("");
    if (scores) scores->SetText("");
    auto* web = WebserviceController::Instance();
    if (!web) {
        Log::Warning(std::string("No web service in this scene for the high scores of ") +
                     list.statistic + ".");
        return;
    }
    if (list.playerColumn)
        web->GetPlayerScores(list.statistic, names, scores, list.lowest, false);
    else
        web->GetHighScores(list.statistic, names, scores, list.lowest);
}

}  // namespace

void HighScoreMenuController::OnStart() {
    auto* control = MenuControl::Instance();
    if (CloseButton) {
        CloseButton->Add("", control, "CloseMenu", MenuControl::HighscoreMenu);
        CloseButton->Add("", control, "PlayAudio", CloseButton);
    }
    if (RightButton) RightButton->Add("", this, "ChangeScores", std::int32_t(1));
    if (LeftButton) LeftButton->Add("", this, "ChangeScores", std::int32_t(-1));
}

// Compares the open state with that of the previous frame, so an opening sends its requests once
// and not on every frame. _WasOpen starts false, which makes a menu already open on its first
// frame count as just opened.
void HighScoreMenuController::OnFrame() {
    // Nothing else asks for a page when the menu opens: show the current one then.
    if (IsMenuOpen && !_WasOpen) ShowHighScores(_CurrentScores);
    _WasOpen = IsMenuOpen;
}

void HighScoreMenuController::ChangeScores(std::int32_t direction) {
    _CurrentScores += direction;
    // With _MaxScores at 3, going left from page 0 gives -1 and lands on 3; going right from 3
    // gives 4 and lands on 0.
    if (_CurrentScores < 0) _CurrentScores = _MaxScores;
    if (_CurrentScores > _MaxScores) _CurrentScores = 0;
    ShowHighScores(_CurrentScores);
}

void HighScoreMenuController::ShowHighScores(std::int32_t scores) {
    if (scores < 0 || scores >= std::int32_t(std::size(PAGES))) return;
    const Page& page = PAGES[scores];
    Request(page.first, HighScore1Label, HighScore1Note, HighScore1Names, HighScore1Scores);
    Request(page.second, HighScore2Label, HighScore2Note, HighScore2Names, HighScore2Scores);
}

const Operations& HighScoreMenuController::OperationTable() {
    static const Operations ops =
        Operations(SuperMenu::OperationTable())
            .Add("ChangeScores", &HighScoreMenuController::ChangeScores)
            .Add("ShowHighScores", &HighScoreMenuController::ShowHighScores);
    return ops;
}
