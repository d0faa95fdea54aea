#pragma once
// Undoable insertion of a system into a part of a MIDI file, with an empty measure for every track. The
// measures keep their ids from one run to the next, so that the later operations of the same step (events
// placed into them) find them again on redo.

#include "elements/MidiAtomOperation.h"

#include <cstdint>
#include <vector>

class CMidiPart;
class CUndoTransaction;

class COpMidiSystemIns : public CMidiAtomOperation
{
public:
    COpMidiSystemIns(CMidi* song, const CMidiPart* part, std::uint32_t systemId, int index);
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    friend class COpMidiSystemDel;
    std::uint32_t m_part = 0;
    std::uint32_t m_system = 0;
    int m_index = 0;
    std::vector<std::uint32_t> m_measures; // by track slot
};

// Takes a system and its (empty) measures out of the part; only as the inverse of an insertion.
class COpMidiSystemDel : public CMidiAtomOperation
{
public:
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    friend class COpMidiSystemIns;
    explicit COpMidiSystemDel(CMidi* song) : CMidiAtomOperation(song) {}
    std::uint32_t m_part = 0;
    std::uint32_t m_system = 0;
    int m_index = 0;
    std::vector<std::uint32_t> m_measures;
};

// Appends systems to the part until one holds the tick (one tick past a system's end counts as beyond
// it), through undo: in a part of a score as new measure columns of the score. False when no system could
// be made.
bool AppendSystemsUpTo(CUndoTransaction* transaction, CMidiPart* part, int tick);
