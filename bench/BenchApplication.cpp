/*
 * Builds one QApplication on the first call, over static arguments because Qt keeps references to
 * them, and returns it.
 */
#include "bench/BenchApplication.h"

#include <QApplication>

#include <cstdlib>

namespace vl::bench {

QApplication& Application()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "velmora_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace vl::bench
