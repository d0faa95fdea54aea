/*
 * Inserts, deletes and changes the guitar chord symbols of a measure. Insertion and deletion hand
 * the work to a shared base and make each other as inverses; the insertion gives that base a
 * function that builds the chord. A change treats the chord record and the display mode as one
 * value, so both are undone together.
 */
#include "elements/OpGuitarChordChunk.h"

#include "elements/GuitarChordChunk.h"
#include "score/Measure.h"
#include "score/TypeTag.h"

namespace {

CMeasureChunk* createChord(std::uint32_t tag, std::uint32_t id, std::uint32_t positionWord)
{
    // The creator answers only to the chord's own tag; another tag gives null and builds nothing.
    if (tag != vl::makeTag("guch"))
        return nullptr;
    auto* chord = new CGuitarChordChunk(id);
    chord->SetPositionWord(positionWord);
    return chord;
}

} // namespace

COpGuitarChordChunkIns::COpGuitarChordChunkIns(CMeasure* measure, std::uint32_t position, std::uint32_t id,
                                               std::uint32_t positionWord)
    : MeasureChunkPresence(measure, vl::makeTag("guch"), position, id, positionWord)
{
}

bool COpGuitarChordChunkIns::Apply(CMeasure* measure, std::uint32_t id, std::uint32_t position,
                                   std::uint32_t positionWord)
{
    return Insert(createChord, vl::makeTag("guch"), id, measure, position, positionWord);
}

bool COpGuitarChordChunkIns::Execute()
{
    return ExecuteInsert(createChord);
}

COperation* COpGuitarChordChunkIns::CreateInverse() const
{
    return MakePartner<COpGuitarChordChunkDel>(1);
}

// The position word is read while the chord still exists, since undo has to build a new chord from
// it.
COpGuitarChordChunkDel::COpGuitarChordChunkDel(CGuitarChordChunk* chord)
    : MeasureChunkPresence(chord, chord->GetPositionWord())
{
}

bool COpGuitarChordChunkDel::Apply(CGuitarChordChunk* chord)
{
    return Remove(chord);
}

bool COpGuitarChordChunkDel::Execute()
{
    return ExecuteRemove();
}

COperation* COpGuitarChordChunkDel::CreateInverse() const
{
    return MakePartner<COpGuitarChordChunkIns>(0);
}

COpGuitarChordChunkChange::COpGuitarChordChunkChange(CGuitarChordChunk* chord, const GuitarChordValue& value)
    : Base(0, value, GuitarChordValue{chord->GetChord(), chord->GetDisplayMode()})
{
    SetTargetFromMeasure(chord->GetMeasure());
    SetTargetLevel(kElementLevel, chord);
    SetDepth(1);
}

bool COpGuitarChordChunkChange::Apply(CGuitarChordChunk* chord, int, const GuitarChordValue& value)
{
    chord->SetChord(value.chord);
    chord->SetDisplayMode(value.mode);
    return true;
}

CGuitarChordChunk* COpGuitarChordChunkChange::FindTarget()
{
    // The cast gives null when the object found is not a guitar chord.
    return dynamic_cast<CGuitarChordChunk*>(Target<CScoreObject>(kElementLevel));
}
