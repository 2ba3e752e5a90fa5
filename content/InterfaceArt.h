#pragma once
// The game's look, drawn in code when the first scene is built (nothing to ship or load): a
// dark sky with stars, panels and buttons with nine-slice borders and hover, pressed and focus
// states, text fields, check boxes, and the orange rocket that launches the login.
namespace content {

// Registers every interface image once per process (later calls do nothing).
void RegisterInterfaceArt();

}  // namespace content
