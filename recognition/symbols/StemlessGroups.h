#pragma once
// Note heads found without a stem (whole notes and the like), grouped as stems of their own: the ledger
// lines between such a head and its stave, the duplicate heads of a second that one group may hold, and
// the groups of one free-symbol pass, which go into the stem stores with their marks once the pass ends.

#include "recognition/driver/Rect16.h"
#include "recognition/symbols/LocStem.h"

#include <vector>

class CPageLocalizer;
class CRunLengthImage;
class TWholeHeadFinder;
struct TStaveContext;
struct TStemlessHead;

class TStemlessGroups
{
public:
    // One empty list for each stave that has a stem store.
    explicit TStemlessGroups(CPageLocalizer& localizer);
    // The lists own their groups.
    ~TStemlessGroups();
    TStemlessGroups(const TStemlessGroups&) = delete;
    TStemlessGroups& operator=(const TStemlessGroups&) = delete;

    // The heads the finder found in one blob of stave s join the group whose heads stand within two head
    // widths of the first of them (those at a position the group lacks), or make a new group. False
    // without heads or without a list for the stave.
    bool AddSymbolHeads(int stave, const TWholeHeadFinder& finder);
    bool AddHeads(int stave, const std::vector<TStemlessHead>& heads);
    int Count(int stave) const;
    const CLocStem& Group(int stave, int i) const;

    // Every group, with its articulations, into its stave's stem store in left-to-right order (the beams
    // follow the insertions): a head that a stem touches or nearly touches is left out (it is that stem's,
    // or stands beside a chord of another voice), and so is a group on a symbol already recognized. A
    // group whose work fails is dropped alone.
    void Commit();

private:
    void InsertStemByLeft(int stave, const CLocStem& stem);
    CPageLocalizer& m_localizer;
    std::vector<std::vector<CLocStem>> m_lists;
};

// The ledger lines between a head at staff position `position` (128 the bottom line, 136 the top line)
// and its stave, at most two more than the position asks for and never more than 20; 0 inside the
// stave, or without a stave.
int SearchLedgerHeads(const CRunLengthImage& runs, const TStaveContext& context, int position,
                      const TRect32& head);
// The ledger lines crossing the rectangle left of a head: groups of rows whose black run through the
// rectangle's left column is at least `length` long, counted down to `maximum`.
int SearchHeadsOnLedgers(const CRunLengthImage& runs, const TRect32& rect, int length, int maximum);
// Of two heads a step apart that stand at one x (less than a quarter of a head's width apart), the one
// on the line goes.
void DropDuplicateHeads(CLocStem& stem);
