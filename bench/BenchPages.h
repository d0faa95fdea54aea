#pragma once
// Pages shared by the benchmarks, drawn in code so that every run measures the same picture.

#include <string>

struct RasterImage;

namespace vl::bench {

constexpr int kA4Width = 2480, kA4Height = 3508;

// A 300-dpi A4 bilevel page (ink as set bits) with staff lines, note-sized blocks and stems: it codes
// and segments like engraved music.
RasterImage* musicLikePage();

// The shared corpus of engraved pages beside the source tree (a worktree sits one folder deeper); empty
// when there is none.
std::string sharedCorpusFolder();

} // namespace vl::bench
