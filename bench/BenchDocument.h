#pragma once
// A document holding the generated score of BenchGrid.h, respaced and laid out into pages: what the
// window benchmarks show.

#include "BenchGrid.h"
#include "app/Velmora4Doc.h"

namespace vl::bench {

inline void fillDocument(CVelmora4Doc& doc, int staves, int systems)
{
    std::uint32_t id = 1000;
    addNotedPart(*doc.GetScore(), id, staves, systems);
    *doc.GetIdCounter() = id;
    CScore* score = doc.GetScore();
    CSystemManager& grid = score->GetPart(0)->GetSystemManager();
    for (int y = 0; y < grid.GetSystemCount(); ++y)
        grid.GetSystem(y)->Respace(nullptr);
    score->Repaginate(nullptr);
    score->CollectPages();
}

} // namespace vl::bench
