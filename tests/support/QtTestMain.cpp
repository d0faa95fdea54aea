// Test main for code that uses Qt: an offscreen application, a private runtime folder and private
// settings, so that tests need no display and never touch the user's files or scanners.

#include "tests/support/ModalWatchdog.h"
#include "tests/support/RunTests.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    vl::test::TempDir runtime;
    vl::test::TempDir config;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("VELMORA_LOG", "error", 0);
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    setenv("VELMORA_CONFIG_DIR", config.path().c_str(), 1);
    // Scanners: none but the test devices a test asks for (libsane reads this folder's name once).
    vl::test::TempDir scanners;
    vl::test::writeFile(scanners.file("dll.conf"), "\n");
    setenv("SANE_CONFIG_DIR", scanners.path().c_str(), 1);
    QApplication app(argc, argv);
    const vl::test::ModalWatchdog watchdog(300000);
    ::testing::InitGoogleTest(&argc, argv);
    return vl::test::runTests();
}
