#pragma once
// COpNoteHeadChgStem: a note head leaves its stem's chord for another stem (the destination, found
// again on every run). Its inverse moves it back.

#include "elements/ChordOperation.h"

class CDurationChunk;
class CNoteBaseChunk;

class COpNoteHeadChgStem : public vl::ChordOperation
{
public:
    COpNoteHeadChgStem(CNoteBaseChunk* head, CDurationChunk* destination);

    bool Execute() override;
    COperation* CreateInverse() const override;

    // The destination's own kind of head only (a stem's heads, a tablature stem's notes).
    static bool Apply(CNoteBaseChunk* head, CDurationChunk* destination);

private:
    COpNoteHeadChgStem() = default;

    Ids m_destination{};
};
