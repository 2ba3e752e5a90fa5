/*
 * Builds the high score dialog, closed at first, and stores its labels and buttons in the
 * controller's fields. One local function lays out both lists, so they differ only in position and
 * in the fields they fill. Titles, notes and lines start empty, because the controller writes them
 * anew for each page it shows.
 */
#include "screens/HighScoreMenuLayout.h"

#include "engine/widgets/Label.h"
#include "screens/HighScoreMenuController.h"
#include "screens/LayoutParts.h"
#include "ui/UIEventTrigger.h"

using namespace engine;

SceneObject* HighScoreMenuLayout(SceneObject* parent) {
    auto* menu = layout::Menu("HighscoreMenu", parent, false);
    auto* h = menu->AddComponent<HighScoreMenuController>();
    layout::Modal(menu, layout::DIALOG_DEPTH);
    layout::CenteredText("Title", menu, {340, 110, 600, 50}, "HighscoreMenu/Title", 32);
    // A column holds a name of 16 characters (the lists keep no more) of the widest letters
    // beside a score such as "1234.56 sec".
    auto column = [&](int index, float x, Ref<Label>& title, Ref<Label>& note, Ref<Label>& names,
                      Ref<Label>& scores) {
        // The fields come in by reference, so assigning them here wires the controller directly.
        std::string n = "HighScore" + std::to_string(index);
        title = layout::CenteredText(n + "Label", menu, {x, 170, 370, 40}, "", 24);
        note = layout::CenteredText(n + "Note", menu, {x, 207, 370, 19}, "", 14);
        names = layout::Text(n + "Names", menu, {x, 228, 260, 322}, "", 16);
        names->VerticalAlign = TextVerticalAlign::Top;
        // Names and scores are two separate labels whose lines must stay level: both start at y
        // 228 in size 16, and a wrapped name would push the later names below their scores.
        names->Wrap = false;
        // The name column's 260 and this 110 make up the 370 of the title above.
        scores = layout::Text(n + "Scores", menu, {x + 260, 228, 110, 322}, "", 16);
        scores->VerticalAlign = TextVerticalAlign::Top;
        scores->Align = TextAlign::Right;
        scores->Wrap = false;
    };
    // The lists cover 245 to 615 and 665 to 1035, which puts them evenly about x 640.
    column(1, 245, h->HighScore1Label, h->HighScore1Note, h->HighScore1Names, h->HighScore1Scores);
    column(2, 665, h->HighScore2Label, h->HighScore2Note, h->HighScore2Names, h->HighScore2Scores);
    h->LeftButton = layout::Button("Left", menu, {260, 580, 70, 50}, "HighscoreMenu/Previous");
    h->RightButton = layout::Button("Right", menu, {950, 580, 70, 50}, "HighscoreMenu/Next");
    h->CloseButton = layout::Button("Close", menu, {565, 580, 150, 50}, "HighscoreMenu/Close");
    layout::PlaceClosed(menu);
    return menu;
}
