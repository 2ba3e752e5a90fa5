#pragma once
// The game's look, drawn in code when a picture is first shown (nothing to ship or load): a
// dark sky with stars, panels and buttons with nine-slice borders and hover, pressed and focus
// states, text fields, check boxes, and the orange rocket that launches the login.
namespace content {

// Registers every interface image once per process (later calls do nothing); each is drawn
// when it is first found.
void RegisterInterfaceArt();

}  // namespace content
