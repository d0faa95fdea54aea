#pragma once
// The undoable changes of guitar chord symbols: a chord made in a measure under a given id (with its
// vertical position word), its deletion, and the exchange of its chord record and display mode.

#include "elements/OpMeasureChunk.h"
#include "elements/ScoreValueOperation.h"
#include "score/records/GuitarChunkData.h"

#include <cstdint>

class CGuitarChordChunk;

class COpGuitarChordChunkIns : public vl::MeasureChunkPresence
{
public:
    COpGuitarChordChunkIns(CMeasure* measure, std::uint32_t position, std::uint32_t id,
                           std::uint32_t positionWord);

    bool Execute() override;
    COperation* CreateInverse() const override;
    static bool Apply(CMeasure* measure, std::uint32_t id, std::uint32_t position,
                      std::uint32_t positionWord);

private:
    friend class vl::MeasureChunkPresence;
    COpGuitarChordChunkIns() = default;
};

class COpGuitarChordChunkDel : public vl::MeasureChunkPresence
{
public:
    explicit COpGuitarChordChunkDel(CGuitarChordChunk* chord);

    bool Execute() override;
    COperation* CreateInverse() const override;
    static bool Apply(CGuitarChordChunk* chord);

private:
    friend class vl::MeasureChunkPresence;
    COpGuitarChordChunkDel() = default;
};

struct GuitarChordValue
{
    CGuitarChunkData chord;
    std::int32_t mode = 0;
    bool operator==(const GuitarChordValue& other) const = default;
};

class COpGuitarChordChunkChange
    : public CScoreValueOperation<COpGuitarChordChunkChange, CGuitarChordChunk,
                                  CScoreAtomOperation::kElementLevel, GuitarChordValue>
{
public:
    COpGuitarChordChunkChange(CGuitarChordChunk* chord, const GuitarChordValue& value);
    static bool Apply(CGuitarChordChunk* chord, int, const GuitarChordValue& value);

private:
    friend Base;
    COpGuitarChordChunkChange() = default;
    CGuitarChordChunk* FindTarget() override;
};
