#pragma once
// A score read back from its file bytes through the loader, the time it took added to a sum: the load the
// file benchmarks measure and the render benchmark weighs its work against.

#include "score/Score.h"
#include "score/ScoreReadStream.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace vl::bench {

inline std::unique_ptr<CScore> loadTimed(const std::vector<BYTE>& file, benchmark::State& state,
                                         double& seconds)
{
    const auto start = std::chrono::steady_clock::now();
    CScoreReadStream in(file, nullptr);
    auto score = std::make_unique<CScore>();
    CString message;
    if (!score->LoadFromStream(nullptr, in, message))
        state.SkipWithError(message.c_str());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return score;
}

} // namespace vl::bench
