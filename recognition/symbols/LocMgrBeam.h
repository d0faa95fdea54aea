#pragma once
// The beams of one page. Sort builds them from the beam segments that the stems traced at their ends
// (BeamEnds.h): segments of neighbouring stems along one line join, stems that a beam crosses at an end
// join it, each beam is trimmed to its outer stems and a beam of one stem (a flag, a head touching the
// stem) is pruned; then every beam is attached to its stem ends, which count the beams stacked there.
// CommitAll writes each beam with its note groups into the page result; Erase wipes the beams between
// their stems.

#include "recognition/symbols/BeamPage.h"
#include "recognition/symbols/LocMgr.h"
#include "recognition/symbols/LocStem.h"

#include <vector>

class CBitmapEraser;
class CPageLocalizer;
class CRecogPageResult;
struct TStaveContext;

class CLocMgrBeam : public CLocMgr
{
public:
    explicit CLocMgrBeam(CPageLocalizer* owner = nullptr) : m_owner(owner) {}

    // The manager holds no records of its own: the beams are not records.
    int Swap(int, int) override { return 0; }
    int GetCount() const override { return 0; }
    void Clear() override { m_beams.clear(); }
    const TLocMgrData& Head(int i) const override;
    void RemoveAt(int i) override;
    void Sort() override;
    // Every beam with at least two stems that hold heads, with its note groups; a beam whose stave cannot
    // be selected is skipped. The number of beams written.
    int CommitAll(CRecogPageResult& result, int cursor) override;
    void Erase(CBitmapEraser& eraser) const override;

    int BeamCount() const { return int(m_beams.size()); }
    // CLocExc_BadNum outside 0..count-1.
    const CLocBeamPage& Beam(int i) const;
    // Every beam forgets the stem; entries of later stems of the stave move down one; empty beams go.
    void StemRemoved(int stave, int stem);
    // Entries of later stems of the stave move up one; with `split`, the split stem's bottom-end entries
    // move to the new stem (stem + 1).
    void StemInserted(int stave, int stem, bool split);

    // The line of a beam from its geometry, and back.
    static TLocBeamLine LineOf(const CLocBeamPage& beam);
    static void SetLine(CLocBeamPage& beam, const TLocBeamLine& line);
    // Joins b into a (a keeps the result) when their lines continue each other within `gap`, or within
    // `solidGap` where every column between them holds the beam's band (a mark set on the beam).
    bool JoinBeamLines(TLocBeamLine& a, const TLocBeamLine& b, int gap, int solidGap = 0) const;
    // b lies along a, inside its x range.
    static bool ContinuesBeam(const TLocBeamLine& a, const TLocBeamLine& b);
    // Puts a page beam (its y at the stem's centre, its x range and pitch) on one end of a stem; false
    // when it reaches beyond the stem on neither side.
    static bool AttachToStem(CLocStem& stem, int end, int y, int left, int right, int pitch, double slope);
    // The beams in one black band `length` rows high across a column beside a stem, beams `thickness`
    // thick: beams whose gaps a staff line fills merge into one band (two are about 2.5 thicknesses high,
    // three 4). At least 1 for a band, 0 for none.
    static int BeamsInBand(int length, int thickness);
    // Counts the beams stacked at the end of a stem on each side that has one.
    void FollowEndBeams(CLocStem& stem, int end, const TStaveContext& context) const;

private:
    void addSegments();
    void collectCrossingStems();
    void joinBeams();
    void moveBridgedStems();
    void trimToStems();
    void prune();
    void attach();
    void insertSorted(CLocBeamPage&& beam);
    TStaveContext* contextOf(int stave) const;

    CPageLocalizer* m_owner = nullptr;
    std::vector<CLocBeamPage> m_beams;
};
