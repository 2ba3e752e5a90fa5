#pragma once
// The high score menu: two ranked lists side by side on four pages, paged with wrap-around by
// the left and right buttons. Each list is one request to the web service; its answer fills the
// names and scores columns. Opening the menu shows the current page (page 0 at first). A list of
// a game this client does not have is shown with a note that says so.
#include <cstdint>

#include "engine/core/Ref.h"
#include "ui/SuperMenu.h"

namespace engine {
class Label;
}
class UIEventTrigger;

class HighScoreMenuController : public SuperMenu {
public:
    engine::Ref<UIEventTrigger> CloseButton;
    engine::Ref<engine::Label> HighScore1Label;
    engine::Ref<engine::Label> HighScore1Names;
    engine::Ref<engine::Label> HighScore1Scores;
    engine::Ref<engine::Label> HighScore2Label;
    engine::Ref<engine::Label> HighScore2Names;
    engine::Ref<engine::Label> HighScore2Scores;
    // Under each title: a note for a game that is not in this client (empty otherwise).
    engine::Ref<engine::Label> HighScore1Note;
    engine::Ref<engine::Label> HighScore2Note;
    engine::Ref<UIEventTrigger> LeftButton;
    engine::Ref<UIEventTrigger> RightButton;
    std::int32_t _CurrentScores = 0;
    std::int32_t _MaxScores = 3;

    // +1 or -1: the next or previous page, wrapping around.
    void ChangeScores(std::int32_t direction);
    // Titles and both requests of page 0 to 3; any other number does nothing.
    void ShowHighScores(std::int32_t scores);

    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    bool _WasOpen = false;
};
