#pragma once
// The mini-game "RnDTimedTest" ("Math Timed Test"): ten typed arithmetic answers against the
// clock, run by the graph content/graphs/RnDTimedTest.graph. Its scene, built in code in the
// 1280 x 720 interface space:
//
//   Main Camera         camera, scene controller, web-service client, clipboard relay
//   Sky                 the game's starry sky
//   RnDTimedTest        panel
//     Game              the state machine (held back while the instructions show)
//     Title             label "Math Timed Test"
//     Board             on a card: Progress, Clock, Question, Answer (text input), Feedback
//     Result            the result card (shown at the end): ResultTitle, ResultTime, ResultBest
//     Back              button back to the "Arena" (at the end)
//     Leave             button back to the "Arena" while the questions run
//     Scoreboard        the clock while the questions run, the best time on the result card
//     InstructionMenu   the instruction screen (10 seconds, or until skipped)

namespace content {

// Registers the scene under its name.
void RegisterRnDTimedTest();
void BuildRnDTimedTest();

}  // namespace content
