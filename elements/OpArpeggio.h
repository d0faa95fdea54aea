#pragma once
// The undoable changes of arpeggios: insert one before a chord under a given id, delete it, set its range,
// link or unlink two of them as upper and lower partner, and set the spread of a chain. The locator names
// the vertical event at the element level and the arpeggio at the child level.

#include "elements/ScoreValueOperation.h"

#include <cstdint>
#include <utility>

class CArpeggioChunk;
class CVerticalEventChunk;

class COpArpeggioIns : public CScoreAtomOperation
{
public:
    COpArpeggioIns(CVerticalEventChunk* event, std::uint32_t id, std::int32_t arrow);

    bool Execute() override;
    COperation* CreateInverse() const override;
    // False, nothing made, for an event that has an arpeggio or id 0.
    static bool Apply(CVerticalEventChunk* event, std::uint32_t id, std::int32_t arrow);

private:
    friend class COpArpeggioDel;
    COpArpeggioIns() = default;
    std::int32_t m_arrow = 0;
};

class COpArpeggioDel : public CScoreAtomOperation
{
public:
    explicit COpArpeggioDel(CArpeggioChunk* arpeggio);

    bool Execute() override;
    COperation* CreateInverse() const override;
    static bool Apply(CArpeggioChunk* arpeggio);

private:
    friend class COpArpeggioIns;
    COpArpeggioDel() = default;
    std::int32_t m_arrow = 0;
};

// Top and bottom step.
class COpArpeggioChangePitches
    : public CScoreValueOperation<COpArpeggioChangePitches, CArpeggioChunk, CScoreAtomOperation::kChildLevel,
                                  std::pair<std::int32_t, std::int32_t>>
{
public:
    COpArpeggioChangePitches(CArpeggioChunk* arpeggio, std::int32_t top, std::int32_t bottom);
    static bool Apply(CArpeggioChunk* arpeggio, int, const std::pair<std::int32_t, std::int32_t>& range);

private:
    friend Base;
    COpArpeggioChangePitches() = default;
    CArpeggioChunk* FindTarget() override;
};

class COpArpeggioProperty : public CScoreValueOperation<COpArpeggioProperty, CArpeggioChunk,
                                                        CScoreAtomOperation::kChildLevel, std::int32_t>
{
public:
    COpArpeggioProperty(CArpeggioChunk* arpeggio, std::int32_t spread);
    static bool Apply(CArpeggioChunk* arpeggio, int, std::int32_t spread);

private:
    friend Base;
    COpArpeggioProperty() = default;
    CArpeggioChunk* FindTarget() override;
};

// The upper arpeggio in the main locator, the lower one in the second; the inverse negates the flag.
class COpArpeggioConnect : public CScoreAtomOperation
{
public:
    COpArpeggioConnect(CArpeggioChunk* upper, CArpeggioChunk* lower, bool connect);

    bool Execute() override;
    COperation* CreateInverse() const override;
    void Reset() override;
    // Both in the same part and system, else false; linked both ways, or both links between them cut.
    static bool Apply(CArpeggioChunk* upper, CArpeggioChunk* lower, bool connect);

private:
    COpArpeggioConnect() = default;
    Ids m_lowerIds{};
    Pointers m_lowerPointers{};
    bool m_connect = false;
};
