// The wasm unit tests' main: under node the program sees the machine's files (NODERAWFS), but
// not its environment, so the content and font folders are set here.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Paths.h"

int main(int argc, char** argv) {
    engine::Paths::SetContentDir(VANTOR_DEFAULT_CONTENT_DIR);
    setenv("VANTOR_FONT_DIR", VANTOR_FONT_DIR, 1);
    setenv("VANTOR_TEST", "1", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
