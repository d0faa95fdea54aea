// Test main of the platform runtime: settings go to a private folder so that tests never touch the
// user's own.

#include "tests/support/RunTests.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    vl::test::TempDir config;
    setenv("VELMORA_CONFIG_DIR", config.path().c_str(), 1);
    setenv("VELMORA_LOG", "error", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return vl::test::runTests();
}
