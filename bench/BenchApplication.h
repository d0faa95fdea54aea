#pragma once
// The one Qt application of the benchmark program, made on first use (offscreen unless the caller chose
// a platform): window and widget benchmarks need it, the others never pay for it.

class QApplication;

namespace vl::bench {

QApplication& Application();

} // namespace vl::bench
