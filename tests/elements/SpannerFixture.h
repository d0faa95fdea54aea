#pragma once
// The fixture of SpannerFixtureOf.h on the application's document.

#include "tests/elements/ScoreGrid.h"
#include "tests/elements/SpannerFixtureOf.h"

namespace vl::test {

struct SpannerFixture : SpannerFixtureOf<ScoreGrid>
{
    using SpannerFixtureOf::SpannerFixtureOf;
};

} // namespace vl::test
