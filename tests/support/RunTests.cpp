/*
 * Reports a gtest run as skipped to ctest when tests were skipped and none passed or failed.
 */
#include "tests/support/RunTests.h"

#include <gtest/gtest.h>

namespace vl::test {

int runTests()
{
    const int result = RUN_ALL_TESTS();
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    // A run that selects no tests has no skips, so it keeps gtest's own result.
    if (result == 0 && unit.skipped_test_count() > 0 && unit.successful_test_count() == 0)
        return kAllSkippedExitCode;
    return result;
}

} // namespace vl::test
