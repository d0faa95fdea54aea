#pragma once
// CCarriedTies: the ties of a staff whose stems are replaced by stems of another kind (standard notation to
// tablature and back). Each tie is remembered by the column, voice slot and sounding pitch of its two heads
// and taken off before the stems go, and made again between the new notes at those places afterwards.

#include <vector>

class CNoteBaseChunk;
class CStaff;
class CUndoTransaction;
class CVerticalEventChunk;

class CCarriedTies
{
public:
    // Every tie of the staff that joins two heads of the kind being replaced (heads of stems when the staff
    // turns to tablature, tablature notes when it turns back), in the order of their first heads.
    CCarriedTies(const CStaff& staff, bool toTablature);

    // Deletes the remembered ties through the transaction while their heads stand: undoing the conversion
    // then brings them back after their heads and their heads' places, and lays them out there.
    void TakeOff(CUndoTransaction* transaction) const;

    // Ties the notes now at the remembered places, hidden and curved as before, through the transaction.
    // Tablature notes are first brought onto the string of the note they tie from, keeping their pitch, so
    // that a tie joins one string and fret; a tie whose notes are gone, or cannot share a string, is left.
    void Restore(CUndoTransaction* transaction, CStaff& staff) const;

private:
    struct TEnd
    {
        CVerticalEventChunk* column = nullptr;
        int slot = 0;
        int pitch = 0;
    };
    struct TTie
    {
        CNoteBaseChunk* first = nullptr; // until TakeOff
        TEnd ends[2];
        bool hidden = false;
        bool below = false;
    };

    std::vector<TTie> m_ties;
};
