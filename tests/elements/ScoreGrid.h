#pragma once
// The grid of ScoreGridOf.h in the application's document.

#include "app/Velmora4Doc.h"
#include "tests/elements/ScoreGridOf.h"

namespace vl::test {

struct ScoreGrid : ScoreGridOf<CVelmora4Doc>
{
    using ScoreGridOf::ScoreGridOf;
};

} // namespace vl::test
