/*
 * Runs the sign recognition of a page, from text and clefs to the committed result. RecognizeSigns
 * drives the steps in a fixed order: start signs, signature changes, fretboard diagrams, stems
 * with beams and heads, a second symbol scan on the erased page, spanners and the commit. The
 * steps share the block's current stave and neighbours, the barline lists with their header words
 * in slot 0, and the work buffers, so a step depends on what earlier ones left there. Cancelling
 * and handled failures leave by exceptions to one common clean-up. LocateOssias is a separate pass
 * that can add staves.
 */
#include "recognition/symbols/SymbolStage.h"

#include "host/ProgressSink.h"
#include "host/QuestionSink.h"
#include "host/settings/PropertiesOwner.h"
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/ClefLocator.h"
#include "recognition/symbols/KeySignatures.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/MeasureZones.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/SignatureChanges.h"
#include "recognition/symbols/WorkBuffers.h"
#include "recognition/text/TextRecognizer.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

// Leaves the steps when the user has cancelled.
struct Cancelled
{
};

// Without program settings a switch counts as off.
bool settingOn(unsigned id)
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    return settings && settings->GetSettingBool(id);
}

// Keeps loops over the records and over arrays with one entry per stave within kMaxStaves.
int staveCount(const TStaveBlock& block)
{
    return std::min(block.ValidCount(), kMaxStaves);
}

// Works without a progress sink too: then nothing counts as cancelled and steps go nowhere.
struct Stage
{
    IProgressSink* progress;
    bool cancelled() const { return progress && progress->IsCancelled(); }
    void step() const
    {
        if (progress)
            progress->Step(1);
    }
};

// Takes the index and neighbours stored in the block, so these must be set for the stave first.
// The references point into block.records and go stale once records move.
TStaveRefs refsOf(const TStaveBlock& block)
{
    TStaveRefs refs;
    refs.current = block.Current();
    if (block.staveAbove >= 0 && block.staveAbove < staveCount(block))
        refs.above = &block.records[block.staveAbove];
    if (block.staveBelow >= 0 && block.staveBelow < staveCount(block))
        refs.below = &block.records[block.staveBelow];
    return refs;
}

// The rows of the stave's top and bottom lines at its first slice; false without two lines.
bool firstRows(const TStaveRecord& record, int& top, int& bottom)
{
    // On false, top and bottom stay as they were, so a caller that goes on regardless sets them to
    // 0 beforehand.
    if (record.ValidSliceCount() < 1)
        return false;
    const int n = TStaveRecord::ValidLineCount(record.slices[0]);
    if (n < 2)
        return false;
    top = record.slices[0].lineY[0];
    bottom = record.slices[0].lineY[n - 1];
    return true;
}

// Where a line's start signs end on a stave: its time signature, else its key's last accidental, else its
// clef (the boxes of a start section, `key` its key word).
int startSignsRight(const TRect16* rects, int key)
{
    // The key word's low byte is the number of accidentals. Box 0 is the clef, 1 to 7 are the
    // accidentals and 8 is the time signature, so without a time signature a count of 3 gives
    // rects[3].right.
    const int count = key > 0 ? std::min(key & 0xff, 7) : 0;
    return rects[8].right >= 1 ? rects[8].right : count > 0 ? rects[count].right : rects[0].right;
}

int staveHeight(const TStaveRecord& record)
{
    int top = 0, bottom = 0;
    return firstRows(record, top, bottom) ? bottom - top : 0;
}

// The barline list header words the stage uses: 2 the first measure barline, 3 a running index, 4 the
// end of a measure loop.
std::int16_t& firstBarline(TBarlineList& list)
{
    return list.slots[0].right;
}
std::int16_t& runningIndex(TBarlineList& list)
{
    return list.slots[0].bottom;
}
std::int16_t& loopEnd(TBarlineList& list)
{
    return list.slots[0].kind;
}

// The first measure of the loops: 2 when barline record 1 stands at the stave's left end.
int firstMeasure(const TBarlineList& list, const TStaveRecord& record)
{
    // With the stave starting at 100 and a line distance of 20, a first barline at 120 or further
    // left opens the line, and the loops begin behind it.
    return BarlineCount(list) >= 2 && list.slots[1].left - record.left <= record.lineDistance ? 2 : 1;
}

// A stave that runs on by a quarter of its height or more past its last barline, where a courtesy
// signature stands.
bool runsOnPastLastBarline(const TBarlineList& list, const TStaveRecord& record)
{
    // Slot 0 is the header, so the last barline is slot count - 1, and with a count below 2 the
    // stave's left end stands in. A stave 80 high whose last barline ends at 900 must reach 920.
    const int count = BarlineCount(list);
    const int lastRight = count >= 2 ? list.slots[count - 1].right : record.left;
    return record.right >= lastRight + (staveHeight(record) >> 2);
}

// A stave without barline records ends in a measure that closes at its right end: slot 2 reaches from
// the right end less two page units to the right end. Sets the loop end.
void closeAtRightEnd(TBarlineList& list, const TStaveRecord& record, int u)
{
    // Overwrites a header word and, without a barline, slot 2, so a caller that needs the old
    // values must save both slots. A count of 1 ends the loop at 2, the slot made here.
    const int count = BarlineCount(list);
    loopEnd(list) = std::int16_t(count);
    if (count >= 2)
        return;
    list.slots[2] = list.slots[1];
    list.slots[2].left = std::int16_t(record.right - 2 * u);
    list.slots[2].right = std::int16_t(record.right);
    loopEnd(list) = std::int16_t(count + 1);
}

// The zone array's words 0 to 3 for a measure pass: the stave's start signature box, with the first
// measure barline's left and right x.
void setZoneStart(std::int16_t* zones, const TRect16& signEnd, const TBarlineList& list)
{
    zones[0] = signEnd.left;
    zones[1] = signEnd.top;
    zones[2] = signEnd.right;
    zones[3] = signEnd.bottom;
    // The header word is a slot index. Outside 1 to kBarlineSlots - 1 the signature box stays
    // whole; otherwise the barline replaces its x values and the rows stay.
    const int first = list.slots[0].right;
    if (first >= 1 && first < kBarlineSlots) {
        zones[0] = list.slots[first].left;
        zones[2] = list.slots[first].right;
    }
}

} // namespace

// Steps over ossia staves first. If the stave then reached is the last of a left split, the run of
// left parts is skipped too, which leads to the stave above the split. The answer is -1 when the
// page ends first.
int StaveAbove(const TStaveBlock& block, int s)
{
    const int n = staveCount(block);
    int c = s - 1;
    while (c >= 0 && c < n && block.records[c].ossiaMark != 0)
        --c;
    if (c >= 0 && c < n && (block.records[c].splitFlags & kSplitLeftLast))
        while (c >= 0 && (block.records[c].splitFlags & kSplitLeftPart))
            --c;
    return c >= 0 && c < n ? c : -1;
}

// The mirror of StaveAbove, walking down: ossias first, then the run of right parts if the stave
// reached is the first of one.
int StaveBelow(const TStaveBlock& block, int s)
{
    const int n = staveCount(block);
    int c = s + 1;
    while (c >= 0 && c < n && block.records[c].ossiaMark != 0)
        ++c;
    if (c >= 0 && c < n && (block.records[c].splitFlags & kSplitRightFirst))
        while (c < n && (block.records[c].splitFlags & kSplitRightPart))
            ++c;
    return c >= 0 && c < n ? c : -1;
}

// Must be called again when records move or another stave's turn comes, since refsOf hands out the
// neighbours stored here.
void SetStaveContext(TStaveBlock& block, int s)
{
    block.currentIndex = s;
    block.staveAbove = StaveAbove(block, s);
    block.staveBelow = StaveBelow(block, s);
}

// Packs two sizes taken from the stave into one word, each clamped to a byte; RecognizeSigns
// unpacks them for SetupStaveContext. A stave 80 high gives 20 + 5 = 25 and 20 + 3 = 23, so the
// word is 25 * 256 + 23 = 6423.
int HeadSizeWord(const TStaveBlock& block, int s)
{
    if (s < 0 || s >= staveCount(block))
        return 0;
    const TStaveRecord& record = block.records[s];
    int high = 0, low = 0;
    const int lines = record.ValidSliceCount() > 0 ? TStaveRecord::ValidLineCount(record.slices[0]) : 0;
    if (lines >= 3) {
        const int h = staveHeight(record);
        high = (h + 2) / 4 + (h + 8) / 16;
        low = (h + 2) / 4 + (h + 16) / 32;
    } else {
        // With fewer than three lines the line distance serves instead of the height: 20 gives 5 +
        // 20 = 25 and 20 + 10 = 30.
        const int d = record.lineDistance;
        high = (d + 2) / 4 + d;
        low = d + (d + 1) / 2;
    }
    return (std::clamp(high, 0, 255) << 8) | std::clamp(low, 0, 255);
}

// Ossias are not counted, so one of them does not shift the lists of the staves below it. If stave
// 1 is an ossia, staves 0, 1 and 2 use lists 0, 1 and 1: the ossia shares the list of the next
// ordinary stave.
int BarlineListIndex(const TStaveBlock& block, int s)
{
    int index = 0;
    for (int i = 0; i < s && i < staveCount(block); ++i)
        if (block.records[i].ossiaMark == 0)
            ++index;
    return std::min(index, kMaxStaves - 1);
}

// Takes the systems from the result's lines as far as they go and from the join flags for the
// rest. With 5 staves, one result line of 2, and stave 2 alone joined below, the systems are 0 to
// 1, 2 to 3, and 4.
std::vector<TSystemStaves> CollectSystems(CRecogPageResult* result, const TStaveBlock& block)
{
    std::vector<TSystemStaves> systems;
    const int n = staveCount(block);
    int next = 0;
    if (result) {
        result->ResetCursor(0);
        while (next < n && result->SelectSystem(0, CRecogPageResult::kNext)) {
            // A line with more staves than remain is cut short, and one without staves adds no
            // system while the cursor still moves on.
            const int count = std::min(result->GetLineStaveCount(0), n - next);
            if (count > 0)
                systems.push_back(TSystemStaves{next, count});
            next += std::max(count, 0);
        }
        result->ResetCursor(0);
    }
    // Staves the result holds no line for: systems by the block's join flags.
    while (next < n) {
        TSystemStaves system{next, 1};
        while (next + system.count < n &&
               (block.records[next + system.count - 1].systemFlags & kStaveJoinedBelow))
            ++system.count;
        systems.push_back(system);
        next += system.count;
    }
    return systems;
}

int LocateOssias(CPageRecognizer& recognizer, CPageLocalizer& localizer, TStaveBlock& block,
                 TBarlineList* table, IProgressSink*)
{
    if (!table)
        return 0;
    std::unique_ptr<std::int16_t[]> memory(new (std::nothrow) std::int16_t[10 * 1004]());
    if (!memory) {
        recognizer.Ask("LocateOssias: Not enough memory.", "ERROR", MB_OK | MB_ICONSTOP);
        return 0;
    }
    std::int16_t* buffers[11] = {};
    for (int k = 0; k < 10; ++k) {
        buffers[k] = memory.get() + 1004 * k;
        buffers[k][0] = buffers[k][1] = 4;
    }
    const int u = std::max(recognizer.GetPageUnit(), 1);
    // The stave count is read anew on each round, as a found ossia makes the block longer.
    for (int s = 0; s < staveCount(block); ++s) {
        SetStaveContext(block, s);
        TBarlineList& list = table[BarlineListIndex(block, s)];
        // closeAtRightEnd writes into slots 0 and 2. Both are copied here and put back after the
        // measure loop, also when it breaks off, so the lists leave this pass as they came.
        const TBarlineRecord header = list.slots[0], slot2 = list.slots[2];
        closeAtRightEnd(list, block.records[s], u);
        const int end = loopEnd(list);
        for (int m = firstMeasure(list, block.records[s]); m <= end && m < kBarlineSlots; ++m) {
            std::int16_t zones[16] = {};
            setZoneStart(zones, TRect16(), list);
            if (!BuildMeasureZones(recognizer, m, refsOf(block), zones, list))
                break;
            // The block holds 36 records at most: a full block takes no ossia.
            if (staveCount(block) >= kMaxStaves)
                break;
            TStaveRefs refs = refsOf(block);
            if (localizer.TestOssiaMeasure(refs, zones, block.currentIndex) && block.Current() &&
                block.Current()->ossiaMark != 0) {
                // An ossia now stands at the current index, so s moves on by one and the
                // neighbours are found again in the longer block.
                ++s;
                SetStaveContext(block, s);
            }
        }
        list.slots[0] = header;
        list.slots[2] = slot2;
    }
    return 0;
}

int RecognizeSigns(CPageRecognizer& recognizer, CPageLocalizer& localizer, TStaveBlock& block,
                   TBarlineList* table, TRecogPageJob& job, IProgressSink* progress, CRecogPageResult& result)
{
    // The count is read once and sizes the clef and key vectors, so the block must not gain staves
    // during this call; ossias have to be in place before it.
    const int n = staveCount(block);
    if (n <= 0 || !table)
        return 0;
    const Stage stage{progress};
    if (progress)
        progress->BeginStage(kSignStageSteps);
    int ok = 0;
    std::unique_ptr<CTextRecognizer> text;
    std::vector<TSignSection> signs;
    CSymbolWorkBuffers work;
    try {
        // Made even when text recognition is switched off, since the spanner and commit steps
        // below use it.
        text = std::make_unique<CTextRecognizer>(&result);
        if (settingOn(kTextSetting)) {
            const CStageClock clock(job.times.text);
            text->RecognizePageText(job, block, progress);
        }
        stage.step();

        const std::vector<TSystemStaves> systems = CollectSystems(&result, block);
        // The longest barline list sets the number of sign sections: section 0 holds the line's
        // start, and section i the signs at barline i.
        int B = 1;
        for (int s = 0; s < n; ++s)
            B = std::max(B, BarlineCount(table[BarlineListIndex(block, s)]));
        try {
            signs.resize(std::size_t(B + 3));
        } catch (const std::bad_alloc&) {
            // The user is told here, then the exception goes on to the outer handler, which makes
            // the call return 0.
            recognizer.Ask("RecognizeSigns: Not enough memory.", "ERROR", MB_OK | MB_ICONSTOP);
            throw;
        }
        std::fill(signs.begin(), signs.end(), TSignSection{});
        if (!work.Allocate(recognizer.GetPageInfo().width, recognizer.GetPageInfo().height)) {
            recognizer.Ask("RecognizeChords: Not enough memory.", "ERROR", MB_OK | MB_ICONSTOP);
            throw std::bad_alloc();
        }
        std::int16_t* P = work.Buffer(4);
        std::int16_t* const* buffers = work.Data();
        const int u = std::max(recognizer.GetPageUnit(), 1);
        stage.step();

        // Start clefs and key signatures.
        TSignSection& start = signs[0];
        std::vector<TStartClef> clefs(static_cast<std::size_t>(n));
        // The clefs of the whole page are gathered first, because the two steps after this loop
        // work on entire systems. Only then do they reach the start section and the clef records.
        for (int s = 0; s < n; ++s) {
            block.currentIndex = s;
            TStartClef& clef = clefs[std::size_t(s)];
            clef.box = start.records[s].r[0];
            clef.kind = localizer.LocateStaveStartClef(block.records[s], s, clef.box);
            if (clef.kind != 0)
                clef.value =
                    StartClefWithOctave(recognizer, block.records[s], clef.box, clef.kind, &clef.figureHidden);
        }
        SettleStartClefOctaves(systems, clefs);
        BorrowLostStartClefs(systems, block.records, clefs);
        for (int s = 0; s < n; ++s) {
            const TStartClef& clef = clefs[std::size_t(s)];
            start.clef[s] = std::int16_t(clef.kind);
            start.records[s].r[0] = clef.box;
            if (clef.kind != 0)
                localizer.clefs.AddRecord(
                    s, TRect32{clef.box.left, clef.box.top, clef.box.right, clef.box.bottom}, clef.value);
        }
        for (int s = 0; s < n; ++s) {
            block.currentIndex = s;
            TRect16* rects = start.records[s].r;
            const TStaveRecord& record = block.records[s];
            int top = 0, bottom = 0;
            // A stave without a clef gets a box of zero width at its first slice, so the key
            // search still has a place and the stave's rows to start from.
            if (start.clef[s] == 0 && firstRows(record, top, bottom)) {
                const int x = record.slices[0].x;
                rects[0].left = rects[0].right = std::int16_t(x);
                rects[0].top = std::int16_t(top);
                rects[0].bottom = std::int16_t(bottom);
            }
            rects[1] = rects[0];
            const int key = FindKeySignature(recognizer, 1, start.clef[s], rects + 1, record, P);
            start.key[s] = std::int16_t(key);
        }
        std::vector<int> keys(static_cast<std::size_t>(n));
        std::vector<bool> runsOn(static_cast<std::size_t>(n));
        for (int s = 0; s < n; ++s) {
            // The keys are settled in a copy. start.key keeps what was read, which the box loop
            // below needs to know how many boxes are real.
            keys[std::size_t(s)] = start.key[s];
            runsOn[std::size_t(s)] =
                runsOnPastLastBarline(table[BarlineListIndex(block, s)], block.records[s]);
        }
        const std::vector<bool> unannounced = UnannouncedLineStarts(systems, runsOn);
        SettleLineStartKeys(systems, unannounced, keys);
        for (int s = 0; s < n; ++s) {
            const int key = keys[std::size_t(s)];
            if (key == 0)
                continue;
            // The boxes stay the signs read; a sign the scan lost stands in the last one's box.
            TRect16 signs[kKeyEntries];
            // With 2 signs read and a settled key of 3, the third box repeats the second; with a
            // key of 0 read, box 1 serves for them all.
            const int found = std::clamp(start.key[s] & 0xff, 1, kKeyEntries);
            for (int i = 0; i < kKeyEntries; ++i)
                signs[i] = start.records[s].r[1 + std::min(i, found - 1)];
            localizer.keys.AddKey(s, (key & kKeyFlats) != 0, key & 0xff, signs);
        }
        DecideSystemTimeSignatures(recognizer, localizer, systems, start, block, P, unannounced);
        stage.step();
        if (stage.cancelled())
            throw Cancelled();

        // The start area of each line ends at its staves' rightmost start signature.
        for (const TSystemStaves& system : systems) {
            // The largest right end in the system goes to all its staves: start signs ending at
            // 210 on one stave and at 235 on the other give 235 for both.
            int edge = 0;
            for (int s = system.first; s < system.first + system.count; ++s) {
                edge = std::max(edge, startSignsRight(start.records[s].r, start.key[s]));
            }
            for (int s = system.first; s < system.first + system.count; ++s) {
                TBarlineList& list = table[BarlineListIndex(block, s)];
                if (BarlineCount(list) >= 2)
                    list.slots[1].right = std::int16_t(edge);
            }
        }
        work.ResetList(6);
        work.ClearLists();
        for (int s = 0; s < n; ++s) {
            TBarlineList& list = table[BarlineListIndex(block, s)];
            // Starts one slot past the first measure barline. The next loop reads this index for
            // its zones and then sets it to the first measure.
            runningIndex(list) = std::int16_t(firstBarline(list) + 1);
        }

        // Measure starts: their zones and blobs, then the clef, key and time signature changes.
        for (int s = 0; s < n; ++s) {
            SetStaveContext(block, s);
            work.ClearLists();
            const TStaveRecord& record = block.records[s];
            TBarlineList& list = table[BarlineListIndex(block, s)];
            const int H = staveHeight(record);
            const int count = BarlineCount(list);
            const TRect16* start0 = start.records[s].r;
            int r = runningIndex(list);
            // A slot that ends within an eighth of the stave's height from the left end would let
            // the measure begin before the start signs, so its right edge is moved to the furthest
            // right end among boxes 0, 7 and 8.
            if (r >= 1 && r < count && list.slots[r].right < record.left + (H >> 3))
                list.slots[r].right = std::max({start0[0].right, start0[7].right, start0[8].right});
            std::int16_t zones[16] = {};
            for (int m = std::max(r, 1); m <= count && m < kBarlineSlots; ++m) {
                if (!BuildMeasureZones(recognizer, m, refsOf(block), zones, list))
                    break;
                // A zone is cut to two stave heights from the measure's start, the part where
                // changed signs stand: for a stave 80 high and a start at 400 it ends at 560 or
                // earlier.
                for (int z = kZoneAbove; z <= kZoneBelow; z += 4)
                    zones[z + 2] = std::int16_t(std::min<int>(zones[z + 2], zones[kZoneAbove] + 2 * H));
                SegmentMeasureZones(recognizer, refsOf(block), buffers, zones);
            }
            runningIndex(list) = std::int16_t(firstMeasure(list, record) == 2 ? 2 : 1);
            for (int m = 1; m <= count && m + 1 < int(signs.size()); ++m) {
                // Index count is the space behind the last barline, examined just where the stave
                // runs on.
                if (m == count && !runsOnPastLastBarline(list, record))
                    break;
                TSignSection& before = signs[std::size_t(m - 1)];
                TSignSection& here = signs[std::size_t(m)];
                // The section starts as a copy of the one before, so clef, time and boxes carry on
                // through measures without a change.
                here.clef[s] = before.clef[s];
                here.time[s] = before.time[s];
                here.records[s] = before.records[s];
                here.key[s] = 0;
                // A key of 0 means no change at that slot, so the search goes back to the nearest
                // section with another value; a negative one counts as 0.
                for (int k = m - 1; k >= 0; --k)
                    if (signs[std::size_t(k)].key[s] != 0) {
                        here.key[s] = std::int16_t(std::max<int>(signs[std::size_t(k)].key[s], 0));
                        break;
                    }
                const int x = m == count ? record.right : list.slots[m].right;
                TRect16* rects = here.records[s].r;
                // A clef change is looked for past the signs before it and never before the measure's
                // start (the line's start signs, or the barline before), or the start clef is found again
                // and read against the lines at the middle of the window, which a bowed stave leaves at
                // another height.
                const int after = m == 1 ? startSignsRight(rects, before.key[s])
                                         : std::max<int>(std::abs(rects[8].right), rects[0].right);
                const int w = x - after;
                // For a stave 80 high the window must be wider than 60, and the stave must have
                // five lines. If no clef is found, the inherited one stays.
                if (w > 3 * H / 4 && TStaveRecord::ValidLineCount(record.slices[0]) == 5) {
                    TRect16 window;
                    SetRect16(window, after, zones[kZoneOn + 1], x, zones[kZoneOn + 3]);
                    const int kind = localizer.LocateMeasureStartClef(record, s, window);
                    if (kind != 0)
                        here.clef[s] = std::int16_t(kind);
                }
                int top = 0, bottom = 0;
                firstRows(record, top, bottom);
                // From here on box 0 is the barline's, one page unit wide, and no longer the
                // clef's. The next measure inherits it and starts its clef window from it.
                SetRect16(rects[0], x, top, x + u, bottom);
                // Zero in key and time means no change here. It is written when the signs before
                // reach past the barline or the search finds nothing. Otherwise the first slot
                // keeps its inherited values, as it is not searched.
                if (w < 0) {
                    here.key[s] = here.time[s] = 0;
                } else if (m >= 2) {
                    if (!FindSignatureChangeAtBarline(recognizer, localizer, s, x, here, record, buffers[0],
                                                      P))
                        here.key[s] = here.time[s] = 0;
                }
            }
        }
        stage.step();
        if (stage.cancelled())
            throw Cancelled();
        // The first barline slot of a stave that starts with a barline is the line's start too.
        std::vector<bool> unannouncedAtBarline = unannounced;
        for (int s = 0; s < n; ++s)
            if (firstMeasure(table[BarlineListIndex(block, s)], block.records[s]) != 2)
                unannouncedAtBarline[std::size_t(s)] = false;
        for (int i = 1; i < B && i < int(signs.size()); ++i) {
            DecideSystemTimeSignatures(recognizer, localizer, systems, signs[std::size_t(i)], block, P,
                                       i == 1 ? unannouncedAtBarline : std::vector<bool>());
            for (int s = 0; s < n; ++s) {
                // The slot's right edge is pushed out to the end of the time signature and never
                // pulled back, so the barline's area covers the sign.
                const int right = signs[std::size_t(i)].records[s].r[8].right;
                TBarlineList& list = table[BarlineListIndex(block, s)];
                const int slot = firstBarline(list) + i;
                if (right > 0 && slot >= 1 && slot < BarlineCount(list))
                    list.slots[slot].right = std::int16_t(std::max<int>(list.slots[slot].right, right));
            }
        }
        stage.step();
        if (stage.cancelled())
            throw Cancelled();

        // Fretboard diagrams.
        work.ResetList(6);
        work.ResetList(7);
        work.ResetList(6, 104);
        for (int s = 0; s < n; ++s) {
            block.currentIndex = s;
            // The neighbours are found by hand here. A stave outside a split steps over the
            // split's parts, while one inside keeps the stave next to it, and ossias are not
            // skipped as they are in SetStaveContext.
            block.staveAbove = s - 1;
            while (block.staveAbove >= 0 && (block.records[block.staveAbove].splitFlags & kSplitLeftPart) &&
                   !(block.records[s].splitFlags & kSplitLeftPart))
                --block.staveAbove;
            block.staveBelow = s + 1 < n ? s + 1 : -1;
            while (block.staveBelow >= 0 && block.staveBelow < n &&
                   (block.records[block.staveBelow].splitFlags & kSplitRightPart) &&
                   !(block.records[s].splitFlags & kSplitRightPart))
                block.staveBelow = block.staveBelow + 1 < n ? block.staveBelow + 1 : -1;
            work.ClearLists();
            localizer.LocateFretboardDiagrams(refsOf(block), buffers, s);
            // Words 4 to 103 note, stave by stave, the value of word 0 after that stave's
            // diagrams. The guard keeps the notes below 104, the position given to ResetList
            // above.
            if (4 + s < 104)
                buffers[6][4 + s] = buffers[6][0];
        }

        work.ClearLists();
        if (stage.cancelled())
            throw Cancelled();
        result.ResetCursor(0);
        stage.step();
        localizer.SetPageScan(job.enlargement, job.clearSpecks);
        localizer.ScanFreeSymbols(job, block, progress);
        stage.step();
        if (stage.cancelled())
            throw Cancelled();

        // The measure passes of every stave.
        for (int s = 0; s < n; ++s) {
            SetStaveContext(block, s);
            const int head = HeadSizeWord(block, s);
            work.ClearLists();
            const TStaveRecord& record = block.records[s];
            TBarlineList& list = table[BarlineListIndex(block, s)];
            // The closing slot stays in the list this time, because the passes below and their
            // zones read it.
            closeAtRightEnd(list, record, u);
            const int end = loopEnd(list);
            const TRect16& signEnd = signs[0].records[s].r[8];
            std::int16_t zones[16] = {};
            for (int m = firstMeasure(list, record); m <= end && m < kBarlineSlots; ++m) {
                // The zones array is reused from measure to measure, so its first four words are
                // set again before each build.
                setZoneStart(zones, signEnd, list);
                if (!BuildMeasureZones(recognizer, m, refsOf(block), zones, list))
                    break;
                localizer.FindMeasureStemCandidates(refsOf(block), buffers, zones, s);
            }
            for (int m = firstMeasure(list, record); m <= end && m < kBarlineSlots; ++m) {
                setZoneStart(zones, signEnd, list);
                if (!BuildMeasureZones(recognizer, m, refsOf(block), zones, list))
                    break;
                TRect32 rest;
                int restCount = 0;
                if (localizer.TestMultiRestMeasure(job.imageHeader, record, zones, rest, restCount))
                    localizer.multiRests.AddRecord(s, rest, restCount);
            }
            // Just three lists are emptied for the jump signs. The buffers as a whole must not be
            // cleared here, since CollectStemCandidates reads them after these passes.
            for (int k = 1; k < 4; ++k)
                work.ResetList(k);
            for (int m = 1; m <= BarlineCount(list) && m < kBarlineSlots; ++m) {
                if (!BuildMeasureZones(recognizer, m, refsOf(block), zones, list))
                    break;
                localizer.FindJumpSigns(record, zones, buffers, s);
            }
            // The two bytes of the head size go in separately: 6423 gives 25 and 23.
            localizer.SetupStaveContext(s, record, (head >> 8) & 0xff, head & 0xff);
            localizer.CollectStemCandidates(s, buffers);
        }

        // A stem can move to a neighbouring stave, so this waits until the stems of the whole page
        // are collected.
        localizer.MoveStemsToNeighbourStaves();
        localizer.ExamineStems();
        localizer.LocateBeams();
        stage.step();
        if (stage.cancelled())
            throw Cancelled();
        localizer.RecognizeHeads();
        localizer.LocateBeamedNotes();
        localizer.LocateGraceNotes();
        stage.step();
        if (stage.cancelled())
            throw Cancelled();
        localizer.ReadTablature(job, block, progress);
        stage.step();
        if (stage.cancelled())
            throw Cancelled();
        localizer.FindOttavaLines(job, block, progress);
        stage.step();
        if (stage.cancelled())
            throw Cancelled();
        // Recognized signs are taken off the page before the second scan, which then sees what is
        // left; the other way round it would meet the same signs again.
        localizer.EraseRecognizedSymbols(job, block);
        stage.step();
        if (stage.cancelled())
            throw Cancelled();
        localizer.ScanFreeSymbolsAgain(job, block, progress);
        stage.step();
        if (stage.cancelled())
            throw Cancelled();
        // The spanner search gets a pointer to the text recognizer's own list, so it must be set
        // before the search, and text must live until the search is over.
        localizer.spanners.SetPageWords(&text->GetLineList());
        localizer.LocateSpanners(job, block, buffers);
        stage.step();
        if (stage.cancelled())
            throw Cancelled();
        // Has to come before CommitAll, or the dropped dynamics would already stand in the result.
        localizer.DropDynamicsInsideWords(*text);
        {
            // The braces end each clock with its own step, so conversion and text times are booked
            // apart.
            const CStageClock clock(job.times.conversion);
            localizer.CommitAll(result);
        }
        {
            const CStageClock clock(job.times.text);
            text->CommitPageText(localizer);
        }
        stage.step();
        // Set last, so a return of 1 means that the whole chain ran to its end.
        ok = 1;
    } catch (const Cancelled&) {
        // Cancelled: nothing of the page is committed.
        ok = 0;
    } catch (const std::bad_alloc&) {
        ok = 0;
    } catch (const CLocExc_BadNum&) {
        // An index error that left a pass fails the page, never the program.
        ok = 0;
    } catch (const CLocExc&) {
        ok = 0;
    }
    // Reached after success and after each handled exception, which is why cancelling throws
    // instead of returning: the localizer is reset and the progress stage closed either way.
    localizer.ResetPage();
    if (progress)
        progress->EndStage();
    return ok;
}
