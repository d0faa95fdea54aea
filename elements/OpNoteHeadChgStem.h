#pragma once
// COpNoteHeadChgStem: a note head leaves its stem's chord for another stem (the destination, found
// again on every run). Its inverse moves it back.

#include "elements/ChordOperation.h"

class CNoteChunk;
class CStemChunk;

class COpNoteHeadChgStem : public vl::ChordOperation
{
public:
    COpNoteHeadChgStem(CNoteChunk* head, CStemChunk* destination);

    bool Execute() override;
    COperation* CreateInverse() const override;

    static bool Apply(CNoteChunk* head, CStemChunk* destination);

private:
    COpNoteHeadChgStem() = default;

    Ids m_destination{};
};
