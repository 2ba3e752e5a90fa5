#pragma once
// The saved login: "SaveLogin" ("true" or "false"), "PlayerName" and "Password", the password
// kept sealed to this device and installation. A plain password saved by an older client is
// still read.
#include <string>

namespace savedlogin {

bool IsOn();
std::string PlayerName();
std::string Password();
// Switches the saved login on with these credentials.
void Save(const std::string& playerName, const std::string& password);
// Writes "SaveLogin" = "false" and leaves the saved name and password as they are.
void SwitchOff();
void SwitchOn();

}  // namespace savedlogin
