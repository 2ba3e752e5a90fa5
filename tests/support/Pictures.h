#pragma once
// Pictures compared with stored reference images (tests/<path>.png) within a per-channel
// tolerance. VANTOR_UPDATE_REFERENCES=1 writes the references instead. On a mismatch the actual
// picture and a difference image are written to picture-failures/ in the working folder.
#include <gtest/gtest.h>

#include <string>

#include "engine/image/Image.h"

namespace testing_support {

// E.g. MatchesReference(frame, "engine/reference/text").
::testing::AssertionResult MatchesReference(const engine::Image& actual,
                                            const std::string& referencePath, int tolerance = 12);

// Largest difference of any channel between two pictures of the same size (RGB compared).
int MaxChannelDifference(const engine::Image& a, const engine::Image& b);

}  // namespace testing_support
