#include "storage/SavedLogin.h"

#include "engine/store/Preferences.h"

using engine::Preferences;

namespace savedlogin {

bool IsOn() {
    return Preferences::GetString("SaveLogin", "") == "true";
}

std::string PlayerName() {
    return Preferences::GetString("PlayerName", "");
}

std::string Password() {
    return Preferences::GetProtectedString("Password").value_or("");
}

void Save(const std::string& playerName, const std::string& password) {
    Preferences::SetString("SaveLogin", "true");
    Preferences::SetString("PlayerName", playerName);
    Preferences::SetProtectedString("Password", password);
}

void SwitchOff() {
    Preferences::SetString("SaveLogin", "false");
}

void SwitchOn() {
    Preferences::SetString("SaveLogin", "true");
}

}  // namespace savedlogin
