#pragma once
// The grid the edit commands' tests work on: staves x systems in a document of the model alone, with the
// spanner fixture's helpers to put notes, rests and spanners in, and an edit context over its score and
// transaction.

#include "edit/EditContext.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/TypeTag.h"
#include "tests/elements/ModelDocument.h"
#include "tests/elements/SpannerFixtureOf.h"

#include <cstddef>
#include <vector>

namespace vl::test {

struct EditGrid : SpannerFixtureOf<ScoreGridOf<ModelDocument>>
{
    // The commands are judged by the score as saved whole.
    explicit EditGrid(int staffCount = 1, int systemCount = 3) : SpannerFixtureOf(staffCount, systemCount)
    {
        judgesWholeScore = true;
    }

    vl::edit::CEditContext context(vl::edit::EditModes modes = {})
    {
        return vl::edit::CEditContext(*document.GetScore(), &transaction(), nullptr, modes);
    }

    // The measure's columns in time order. Undo and redo make the elements anew, so tests find them
    // again after a step rather than keep pointers.
    std::vector<CVerticalEventChunk*> columns(int staffIndex, int systemIndex)
    {
        std::vector<CVerticalEventChunk*> found;
        for (CMeasureChunk* element : at(staffIndex, systemIndex)->GetChunks())
            if (element->GetTag() == makeTag("vert"))
                found.push_back(static_cast<CVerticalEventChunk*>(element));
        return found;
    }
    // The stem in the voice slot of the measure's nth column; null when there is none.
    CStemChunk* stemAt(int staffIndex, int systemIndex, std::size_t column = 0, int slot = 0)
    {
        const std::vector<CVerticalEventChunk*> found = columns(staffIndex, systemIndex);
        return column < found.size() ? dynamic_cast<CStemChunk*>(found[column]->GetVoiceElement(slot))
                                     : nullptr;
    }
};

} // namespace vl::test
