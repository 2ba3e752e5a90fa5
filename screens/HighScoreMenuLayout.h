#pragma once
// The high score dialog's widget tree ("HighscoreMenu", closed at the start), wired to its
// controller:
//
//   HighscoreMenu                              dialog panel, HighScoreMenuController
//     Title                                    label "HighscoreMenu/Title"
//     HighScore1Label, ...Note, ...Names, ...Scores   the left list's title, note and columns
//     HighScore2Label, ...Note, ...Names, ...Scores   the right list's
//     Left, Right, Close                       the page and close buttons
#include "engine/core/SceneObject.h"

engine::SceneObject* HighScoreMenuLayout(engine::SceneObject* parent);
