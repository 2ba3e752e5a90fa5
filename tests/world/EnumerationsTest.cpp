#include "world/Enumerations.h"

#include <gtest/gtest.h>

using namespace Enumerations;

TEST(EnumerationsTest, Compiles) { EXPECT_EQ(NameOf(SpaceObjectType::Zenit), "Zenit"); }
