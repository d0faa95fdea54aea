#pragma once
// Aligning a tablature staff with the notation staff above it: when both hold the same music (pitch
// classes compared column by column, measure by measure), the tablature takes the notation's grouping:
// second voices, durations and dots, beams and tuplets. The changes are made without undo.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CBeamChunkData;
class CDurationChunk;
class CMeasure;
class CNoteBaseChunk;
class CStaff;
class CTupletChunkData;
class CUndoTransaction;
class CVerticalEventChunk;

// The note heads of one pitch in one column, shortest first.
class CPitchGroup
{
public:
    explicit CPitchGroup(int pitch) : m_pitch(pitch) {}

    // By the element's duration code (larger first), then its dots (fewer first); stable.
    void Sort();
    int GetPitch() const { return m_pitch; }
    std::vector<CNoteBaseChunk*>& Notes() { return m_notes; }
    const std::vector<CNoteBaseChunk*>& Notes() const { return m_notes; }

private:
    std::vector<CNoteBaseChunk*> m_notes;
    int m_pitch;
};

// What the comparison sees of one column: its distinct pitches, and the column of the other staff it was
// matched with.
class CEventPitchProfile
{
public:
    explicit CEventPitchProfile(CVerticalEventChunk* event = nullptr) : m_event(event) {}

    void AddNote(CNoteBaseChunk* note);
    // Every group's notes, then the groups by pitch (both stable).
    void Sort();
    // The column test; on success the two become partners.
    static bool Matches(CEventPitchProfile& tablature, CEventPitchProfile& notation);
    // Partners without the pitch test (columns that stand one under the other).
    static void Link(CEventPitchProfile& tablature, CEventPitchProfile& notation);

    CEventPitchProfile* GetPartner() const { return m_partner; }
    const std::vector<CPitchGroup>& GetGroups() const { return m_groups; }
    CVerticalEventChunk* GetEvent() const { return m_event; }

private:
    CVerticalEventChunk* m_event;
    CEventPitchProfile* m_partner = nullptr;
    std::vector<CPitchGroup> m_groups;
};

using CEventProfileList = std::vector<std::unique_ptr<CEventPitchProfile>>;

class CTablatureAligner
{
public:
    static bool MeasuresMatch(CEventProfileList& tablature, CEventProfileList& notation);
    // A fret column the pitch test left alone partners the notation column of notes that stands right over
    // it (nearer than a third of the gap to that column's neighbours) when that one has no partner either:
    // a misread head or fret then no longer leaves its column without a duration.
    static void PartnerByPlace(CEventProfileList& tablature, CEventProfileList& notation);
    // Fills both profile vectors; true when more than half of the tablature staff's measures match.
    bool StavesMatch(CStaff& tablature, CStaff& notation);
    // False, nothing changed, when the staves do not match.
    bool Align(CUndoTransaction* transaction, CStaff& tablature, CStaff& notation);
    void AlignMeasure(CUndoTransaction* transaction, CMeasure* tablature, CMeasure* notation, size_t index);
    // A notation column's place carried into the tablature measure of the same index: the two staves' places
    // count from the end of their own signatures (a key signature is wider than a TAB clef), so a place
    // between two partnered columns keeps its share of the way from one partner to the next, and one beyond
    // them keeps its distance from the nearest; unchanged without partners.
    std::int64_t TablaturePlace(size_t index, std::int64_t notation) const;
    // A tablature staff prints no rests, so where the notation rests in a column no fret stands under, the
    // tablature takes the same rests, hidden, and its frets keep the notation's times; so it does under a
    // column of notes (outside tuplets) that no fret column stands nearest to: the scan lost its frets.
    void AddNotationRests(CUndoTransaction* transaction, CMeasure* tablature, size_t index);
    // A fret column no notation column partners (the notes above it were not read) lasts from its time to
    // the time of the next notation column, or to the measure's end: the longest note value, dotted or
    // not, that fits the gap, so the frets after it keep the notation's times.
    void TimeUnpartneredFrets(CUndoTransaction* transaction, CMeasure* tablature, const CMeasure* notation,
                              size_t index);
    // The duration code and dots of the longest note value no longer than `length` (false when even the
    // shortest is longer).
    static bool LongestValueWithin(std::int32_t length, std::int32_t& code, std::int32_t& dots);
    // Whether the notation's columns stand at least half as far again apart around the position as they
    // usually do in the measure (room for a column it lost), or the position lies outside them.
    static bool LeavesRoomAt(const CMeasure& notation, std::uint32_t position);
    // Whether the tablature stem lies in a tuplet of the ratio read on the page (MuseScore prints the number
    // under the tablature's beams too), not one mirrored here: it then takes no second from the notation.
    bool HoldsOwnTuplet(const CDurationChunk& stem, const CTupletChunkData& tuplet) const;
    // A tuplet read under the tablature may reach over frets whose notes above stand in no tuplet (the
    // number's reach there takes in the beam group before it): where the notation holds one of its ratio
    // over some of its frets, it is drawn in to the first and last of those.
    void TrimOwnTuplets(CUndoTransaction* transaction, CMeasure* tablature, size_t index);

    const std::vector<CEventProfileList>& GetTablatureProfiles() const { return m_tablature; }

private:
    std::vector<CEventProfileList> m_notation;
    std::vector<CEventProfileList> m_tablature;
    std::map<std::uint32_t, CBeamChunkData*> m_beams;
    std::map<std::uint32_t, CTupletChunkData*> m_tuplets;
};
