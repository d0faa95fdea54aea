/*
 * Gathers note heads found without a stem into groups shaped like stems and hands them to the
 * staves' stem stores. AddSymbolHeads feeds AddHeads, which joins the heads to a near group or
 * opens a new one in m_lists and counts ledger lines on the way. The groups wait there until
 * Commit thins out their heads, looks for their marks and inserts what is left by its left edge.
 * Collecting must therefore come before Commit, and Commit is meant for one call, since the lists
 * keep their groups afterwards.
 */
#include "recognition/symbols/StemlessGroups.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/PixelRun.h"
#include "recognition/symbols/StemHeads.h"
#include "recognition/symbols/StemStore.h"
#include "recognition/symbols/WholeHeads.h"
#include "recognition/symbols/WholeNoteRecognizer.h"

#include <algorithm>
#include <cstdlib>

// Looks at a single column, one pixel inside the rectangle's left edge, and counts the changes
// from rows without a long run to rows with one. A line several rows thick counts once: long runs
// in rows 10 to 12 and again in row 20 give 2. An empty rectangle gives 0.
int SearchHeadsOnLedgers(const CRunLengthImage& runs, const TRect32& rect, int length, int maximum)
{
    const int x = rect.left + 1;
    int count = 0;
    bool inLine = false;
    for (int y = std::max(rect.top, 0); y < rect.bottom && count < maximum; ++y) {
        const TPixelRun run = TPixelRun::InRow(runs, x, y);
        const bool ledger = run.black && run.length() >= length;
        if (ledger && !inLine)
            ++count;
        inLine = ledger;
    }
    return count;
}

int SearchLedgerHeads(const CRunLengthImage& runs, const TStaveContext& context, int position,
                      const TRect32& head)
{
    if ((position >= 128 && position <= 136) || !context.stave)
        return 0;
    const bool above = position > 136;
    // Two positions make one line distance, so the steps beyond the stave are halved and two are
    // added as slack: position 141 gives 5 / 2 + 2 = 4, position 137 gives 2.
    const int n = std::min((above ? position - 136 : 128 - position) / 2 + 2, 20);
    TRect32 rect = head;
    // For a head from 100 to 140 the left edge becomes 96 and the tested column 97, clear of the
    // head, where a ledger line still shows because it sticks out.
    rect.left -= (rect.right - rect.left) / 10;
    rect.right += (rect.right - rect.left) / 10;
    TStaveSlice slice;
    slice.x = (head.left + head.right) / 2;
    GetStaveSliceAtX(slice, *context.stave);
    const int lines = TStaveRecord::ValidLineCount(slice);
    const int d = context.stave->lineDistance;
    if (lines < 1 || d <= 0)
        return 0;
    if (above) {
        // Ending half a space short of the stave keeps its own outer line from being counted as a
        // ledger line. With d = 20 the two edges move by 10 and 6.
        rect.bottom = slice.lineY[0] - d / 2;
        rect.top += 3 * d / 10;
    } else {
        rect.top = slice.lineY[lines - 1] + d / 2;
        rect.bottom -= 3 * d / 10;
    }
    // A ledger line reaches beyond the head on both sides: its run is at least the head's width.
    return SearchHeadsOnLedgers(runs, rect, head.right - head.left, n);
}

void DropDuplicateHeads(CLocStem& stem)
{
    stem.SortHeads();
    int i = 0;
    while (i < stem.headCount) {
        bool dropped = false;
        for (int j = i + 1; j < stem.headCount; ++j) {
            const TLocNote& a = stem.heads[i];
            const TLocNote& b = stem.heads[j];
            const double width = a.rect.right - a.rect.left;
            // Even positions are lines and odd ones spaces, so two heads one step apart are one of
            // each. For a head 40 wide their left edges must differ by less than 10.
            if (std::abs(a.position - b.position) != 1 || std::abs(a.rect.left - b.rect.left) >= 0.25 * width)
                continue;
            if (a.position % 2 == 0) {
                // The next head moves down to index i, so dropped holds i in place and that head
                // is compared in turn.
                stem.RemoveHead(i);
                dropped = true;
            } else {
                stem.RemoveHead(j);
            }
            break;
        }
        if (!dropped)
            ++i;
    }
}

TStemlessGroups::TStemlessGroups(CPageLocalizer& localizer)
    : m_localizer(localizer), m_lists(std::size_t(localizer.StemStoreCount()))
{
}

TStemlessGroups::~TStemlessGroups() = default;

bool TStemlessGroups::AddSymbolHeads(int stave, const TWholeHeadFinder& finder)
{
    std::vector<TStemlessHead> heads;
    for (int h = 0; h < finder.GetFoundCount(); ++h)
        heads.push_back(TStemlessHead{stave, finder.GetHead(h), finder.GetPosition(h), 0});
    return AddHeads(stave, heads);
}

namespace {

TRect32 stemlessHeadRect(const TStemlessHead& head)
{
    return TRect32{head.rect.left, head.rect.top, head.rect.right, head.rect.bottom};
}

bool holdsStemlessPosition(const CLocStem& stem, int position)
{
    for (int i = 0; i < std::min(stem.headCount, kMaxStemHeads); ++i)
        if (stem.heads[i].position == position)
            return true;
    return false;
}

// A whole head: hollow, and held by no stem; the group's stem is the heads' box.
void addStemlessHead(CLocStem& stem, const TStemlessHead& head)
{
    // When AddHead refuses, the function must stop here, because the lines below take the last
    // head as the one just added.
    if (!stem.AddHead(head.position, stemlessHeadRect(head)))
        return;
    TLocNote& note = stem.heads[stem.headCount - 1];
    note.valid = 1;
    note.kind = kHeadWhole;
    stem.UpdateHeadBox();
    stem.stem = stem.second = stem.headBox;
    stem.direction = 1;
}

// A sign found for another stem of the stave that stands in the head's rows, at most reach left of it.
const TRect32* otherSignLeftOf(CLocStemStore& store, const TRect32& head, int reach)
{
    // The first match in store order is returned, not the nearest. With head.left at 300 and a
    // reach of 40, the sign's right edge must lie from 260 to 300. The pointer leads into the
    // store and holds until the store changes.
    for (int i = 0; i < store.Count(); ++i) {
        const CLocStem& other = store.At(i);
        for (int k = 0; k < std::min(other.headCount, kMaxStemHeads); ++k) {
            const TRect32& sign = other.heads[k].accidentalRect;
            if (other.heads[k].accidental != 0 && sign.right <= head.left &&
                sign.right >= head.left - reach && sign.bottom > head.top && sign.top < head.bottom)
                return &sign;
        }
    }
    return nullptr;
}

// A whole note set beside another voice's chord stands behind that chord's signs, and its own sign further
// left, past the search's reach from the head: a head without a sign whose rows another stem's sign takes
// within two spaces left of it is searched again from that sign on.
void findAccidentalsPastOtherSigns(CLocStem& group, CLocStemStore& store)
{
    const TStaveContext& context = store.Context();
    if (!context.stave)
        return;
    for (int h = 0; h < std::min(group.headCount, kMaxStemHeads); ++h) {
        TLocNote& head = group.heads[h];
        const TRect32* sign = head.accidental == 0
                                  ? otherSignLeftOf(store, head.rect, 2 * context.stave->lineDistance)
                                  : nullptr;
        // The search runs on a copy cut down to this one head, so moving its stem box to the
        // sign's left edge leaves the group alone. Just the accidental fields come back, and then
        // only if something was found.
        CLocStem behind = group;
        behind.headCount = 0;
        if (!sign || !behind.AddHead(head.position, head.rect))
            continue;
        behind.stem.left = sign->left;
        if (behind.FindAccidentals(context, 1) > 0) {
            head.accidental = behind.heads[0].accidental;
            head.accidentalRect = behind.heads[0].accidentalRect;
            head.accidentalPass = behind.heads[0].accidentalPass;
        }
    }
}

} // namespace

bool TStemlessGroups::AddHeads(int stave, const std::vector<TStemlessHead>& heads)
{
    if (heads.empty() || stave < 0 || stave >= int(m_lists.size()))
        return false;
    const CRunLengthImage& runs = m_localizer.Recognizer().GetRunLengthImage();
    const TStaveContext& context = m_localizer.GetStemStore(stave).Context();
    const TRect32 first = stemlessHeadRect(heads.front());
    // The first head alone sets the measure: with a width of 40, a group whose centre is less than
    // 80 pixels away takes the heads.
    const int width = first.right - first.left, centre = (first.left + first.right) / 2;
    std::vector<CLocStem>& list = m_lists[std::size_t(stave)];
    const auto near = std::find_if(list.begin(), list.end(), [&](const CLocStem& stem) {
        return std::abs((stem.second.left + stem.second.right) / 2 - centre) < 2 * width;
    });
    if (near != list.end()) {
        for (const TStemlessHead& head : heads) {
            if (holdsStemlessPosition(*near, head.position))
                continue;
            addStemlessHead(*near, head);
            // The larger count stays, so a head close to the stave cannot lower the count of one
            // further out.
            near->ledgerCount = std::max(
                near->ledgerCount, SearchLedgerHeads(runs, context, head.position, stemlessHeadRect(head)));
        }
        return true;
    }
    CLocStem stem(&m_localizer);
    int highest = heads.front().position;
    for (const TStemlessHead& head : heads) {
        addStemlessHead(stem, head);
        highest = std::max(highest, head.position);
        stem.ledgerCount = SearchLedgerHeads(runs, context, highest, stemlessHeadRect(head));
    }
    list.push_back(stem);
    return true;
}

int TStemlessGroups::Count(int stave) const
{
    return stave >= 0 && stave < int(m_lists.size()) ? int(m_lists[std::size_t(stave)].size()) : 0;
}

const CLocStem& TStemlessGroups::Group(int stave, int i) const
{
    return m_lists.at(std::size_t(stave)).at(std::size_t(i));
}

void TStemlessGroups::Commit()
{
    for (int s = 0; s < int(m_lists.size()); ++s) {
        CLocStemStore* store = m_localizer.FindStemStore(s);
        if (!store)
            continue;
        for (CLocStem& stem : m_lists[std::size_t(s)]) {
            // The try stands inside the loop so that a CLocExc costs one group and the next still
            // gets its turn.
            try {
                DropDuplicateHeads(stem);
                // Runs from the last head to the first, since a removal moves the later heads down
                // and an upward loop would skip one.
                for (int h = stem.headCount - 1; h >= 0; --h)
                    if (m_localizer.TouchesStem(s, stem.heads[h].rect))
                        stem.RemoveHead(h);
                if (stem.headCount <= 0)
                    continue;
                // Heads may have gone, so the boxes are measured again; the claim test and the
                // place in the store are taken from them.
                stem.UpdateHeadBox();
                stem.stem = stem.second = stem.headBox;
                TRect32 claimed = stem.second;
                if (m_localizer.IsClaimedBySymbol(claimed))
                    continue;
                // The groups are made on the erased page, after the accidentals of the stems were looked for.
                stem.FindAccidentals(store->Context(), 1);
                // Comes after FindAccidentals because it treats just the heads still without a
                // sign. The store already holds the groups inserted before this one, so their
                // signs count as well.
                findAccidentalsPastOtherSigns(stem, *store);
                stem.FindArticulations(store->Context());
                InsertStemByLeft(s, stem);
            } catch (const CLocExc&) {
            }
        }
        m_localizer.DropTenutosOnLedgers(*store);
    }
}

// Before the first stem whose left edge lies further left: the store holds its stems right to left.
void TStemlessGroups::InsertStemByLeft(int stave, const CLocStem& stem)
{
    CLocStemStore& store = m_localizer.GetStemStore(stave);
    // Equal left edges are passed over: with edges 500, 300 and 100, a stem at 300 goes to index 2
    // and the beams are told 1. At the front they are told -1.
    int i = 0;
    while (i < store.Count() && store.At(i).stem.left >= stem.stem.left)
        ++i;
    store.InsertAt(i, stem);
    // The beams' entries of the stems from i on move up one, as after an insertion behind stem i - 1.
    m_localizer.beams.StemInserted(stave, i - 1, false);
}
