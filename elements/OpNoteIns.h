#pragma once
// COpNoteIns and COpNoteDel: a note head with a given id comes into its stem or leaves it. Each is the
// other's inverse; the head's other values come back through the operations recorded beside them.

#include "elements/ChordOperation.h"

#include <cstdint>

class CDurationChunk;

class COpNoteIns : public vl::ChordOperation
{
public:
    COpNoteIns(CDurationChunk* stem, std::uint32_t id);

    bool Execute() override;
    COperation* CreateInverse() const override;

    // False when the stem already holds a head with the id. A place of 0 or more puts a tablature note there
    // among its stem's notes (where a deleted note stood); -1 leaves it where the stem adds it.
    static bool Apply(CDurationChunk* stem, std::uint32_t id, int place = -1);

private:
    friend class COpNoteDel;
    COpNoteIns() = default;

    int m_place = -1;
};
