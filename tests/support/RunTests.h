#pragma once

namespace vl::test {

// The exit code ctest reads as "skipped": every test that ran was skipped and none failed.
constexpr int kAllSkippedExitCode = 77;

// Runs the selected tests; returns gtest's result, or kAllSkippedExitCode when all of them skipped (a
// suite run in one process is skipped only when each of its tests is).
int runTests();

} // namespace vl::test
