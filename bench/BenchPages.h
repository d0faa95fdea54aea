#pragma once
// Pages shared by the benchmarks, drawn in code so that every run measures the same picture.

struct RasterImage;

namespace vl::bench {

constexpr int kA4Width = 2480, kA4Height = 3508;

// A 300-dpi A4 bilevel page (ink as set bits) with staff lines, note-sized blocks and stems: it codes
// and segments like engraved music.
RasterImage* musicLikePage();

} // namespace vl::bench
