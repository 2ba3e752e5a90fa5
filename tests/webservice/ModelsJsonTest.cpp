#include <gtest/gtest.h>

#include "webservice/models/Json.h"

using namespace Webservice::Models;

TEST(ModelsJsonTest, GuestPlayerStartsWithType) {
    Vantor::PlayerModel guest("guest");
    std::string json = ToJson(guest);
    EXPECT_EQ(json.rfind("{\"$type\":\"Vantor.PlayerModel, Vantor\",", 0), 0u) << json;
    auto back = FromJson<Vantor::PlayerModel>(json);
    EXPECT_EQ(ToJson(back), json);
}
