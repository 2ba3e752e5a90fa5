#pragma once
// The web functions of the game's service, by the names the client calls them under, in one
// list that the service's dispatch and the request fuzz target share. The order is fixed: the
// fuzz target's corpus picks a function by its number.
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

#include "engine/core/EnumNames.h"

// clang-format off
#define VANTOR_WEB_FUNCTIONS(X)                                                                  \
    X(InsertIpPlatformVersionCheck) X(ValidatePlayer) X(InsertGuestLogin) X(GetPlayer)           \
    X(GetMiniGame) X(ResetDidirediPassword) X(InsertDidiredi) X(UpdatePlayerPassword)            \
    X(UpdatePreviousEvent) X(UpdatePlayer) X(InsertZorbitPoint) X(InsertHighscore)               \
    X(GetPlayerScores) X(GetTenZorbitScores) X(GetHighestScores) X(GetLowestScores)              \
    X(GetZorbitScores) X(SendMail) X(UploadFile)
// clang-format on

namespace Webservice {
#define VANTOR_WEB_FUNCTION_MEMBER(name) name,
enum class WebFunction : std::int32_t { VANTOR_WEB_FUNCTIONS(VANTOR_WEB_FUNCTION_MEMBER) };
#undef VANTOR_WEB_FUNCTION_MEMBER
}  // namespace Webservice

template <>
struct engine::EnumInfo<Webservice::WebFunction> {
#define VANTOR_WEB_FUNCTION_NAME(name) std::string_view(#name),
    static constexpr std::string_view TypeName = "WebFunction";
    static constexpr std::string_view NameList[] = {VANTOR_WEB_FUNCTIONS(VANTOR_WEB_FUNCTION_NAME)};
    static constexpr std::size_t Count = std::size(NameList);
#undef VANTOR_WEB_FUNCTION_NAME
};
#undef VANTOR_WEB_FUNCTIONS

namespace Webservice {

// The function of exactly this name (letter case included); none for any other text.
constexpr std::optional<WebFunction> WebFunctionNamed(std::string_view name) {
    for (std::size_t i = 0; i < engine::EnumInfo<WebFunction>::Count; ++i)
        if (engine::EnumInfo<WebFunction>::NameList[i] == name) return WebFunction(i);
    return std::nullopt;
}

}  // namespace Webservice
