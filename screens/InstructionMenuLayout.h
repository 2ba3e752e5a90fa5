#pragma once
// A mini-game's instruction screen ("InstructionMenu"), wired to its controller; the caller
// names the game's start component (StartGameComponent) and may drop the input block:
//
//   InstructionMenu          InstructionMenuController
//     TabletInstructions     panel and label "<game>/TabletInstructions" (240, 120, 800 x 400)
//     KeyboardInstructions   label "<game>/KeyboardInstructions" (kept hidden)
//     ScoreAwarded           label "<game>/ScoreAwarded"         (240, 540, 800 x 40)
//     SkipButton             button "InstructionMenu/Skip"       (1060, 620, 180 x 60)
//     MouseInputBlock        a full-screen collider under the skip button
#include <string>

#include "engine/core/SceneObject.h"

class InstructionMenuController;

InstructionMenuController* InstructionMenuLayout(engine::SceneObject* parent,
                                                 const std::string& game);
