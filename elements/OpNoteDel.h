#pragma once
// COpNoteDel: a note head leaves its stem and is deleted (the inverse of COpNoteIns).

#include "elements/ChordOperation.h"

class COpNoteDel : public vl::ChordOperation
{
public:
    explicit COpNoteDel(CNoteBaseChunk* head);

    bool Execute() override;
    COperation* CreateInverse() const override;

    static bool Apply(CNoteBaseChunk* head);

private:
    friend class COpNoteIns;
    COpNoteDel() = default;

    // The head's place among its element's notes when it left, for the inverse.
    int m_place = -1;
};
