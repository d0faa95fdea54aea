#pragma once
// Stems that reach into the stave above or below, as notes written between two staves do. Before the
// heads are searched, such a stem is copied into the neighbouring stave's store, so that the head search
// runs on it with the geometry of both staves; after the heads, one of the two copies survives, and the
// heads of the survivor that lie in the other stave are placed there.

#include "recognition/driver/Rect16.h"

class CLocStem;
class CPageLocalizer;
struct TStaveContext;

// What decides between the two copies of one stem: the lower copy r (in stave s) and the upper one q (in
// stave u above it), and the staves' lines at the stem's left edge and at the middle of r's group.
struct TStemCopyPair
{
    TRect32 lowerStem, lowerGroup, lowerNotes, lowerLedgers;
    int lowerLedgerCount = 0;
    TRect32 upperLedgers;
    int upperLedgerCount = 0;
    int upperBottom = 0, lowerTop = 0;             // at the stem's left edge
    int upperBottomMiddle = 0, lowerTopMiddle = 0; // at the middle of the lower copy's group
    int lowerHeight = 0;                            // the lower stave's height
};
// True when the upper copy survives.
bool UpperCopySurvives(const TStemCopyPair& pair);

// The top line's row of a stave's context at x, between the stave's slices.
int StaveTopAt(const TStaveContext& context, int x);

// The heads of `stem` that lie in the neighbouring stave (within half a head's height of its lines) get
// that stave's offset (-1 above, 1 below) and a position there: the position of the reference copy's head
// that overlaps them most (its last head left out), else counted in half spaces from that stave's bottom
// line. A stem of fewer than two heads keeps them; the stem is no longer marked as a copy.
void PlaceHeadsInNeighbourStave(CLocStem& stem, const CLocStem& reference, const TStaveContext& neighbour,
                                bool upward);

// The two passes over a page localizer's stem stores.
class CStemCopies
{
public:
    explicit CStemCopies(CPageLocalizer& localizer) : m_localizer(localizer) {}
    // Copies every stem reaching far enough into the gap to the stave above or below into that stave's
    // store, marking both copies; a full store takes no copy.
    void Transfer();
    // Of each copied stem one copy survives; then a stem of a stave that conflicts with one of the stave
    // above goes. Runs only on a page of more than one stave.
    void Resolve();

private:
    // The stave above s that its copies are compared with, or -1.
    int upperPartner(int s) const;
    void resolveCopies(int s, int u);
    void resolveConflicts(int s, int u);
    void remove(int stave, int i);

    CPageLocalizer& m_localizer;
};
