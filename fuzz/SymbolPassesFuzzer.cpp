// The symbol stage's passes on a small mutated page with a synthetic stave. The first six bytes give
// the page size, the resolution, the stave's top row and line distance (0 included) and its line count;
// the rest are the rows (bottom-up, 0 bits black), repeated to fill the page. Every pass runs on every
// measure of the stave: zones and blobs, key and time signatures, stem candidates, stemless heads.

#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/KeySignatures.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/MeasureZones.h"
#include "recognition/symbols/ShapeMoments.h"
#include "recognition/symbols/StemCandidates.h"
#include "recognition/symbols/StemStore.h"
#include "recognition/symbols/TimeSignatures.h"
#include "recognition/symbols/WholeHeads.h"
#include "recognition/symbols/WorkBuffers.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Builds a page, a pair of staves and a barline list from the bytes, then runs the passes over
// each stave in turn. No result is compared, so a run fails only by crashing or by an exception
// other than CLocExc. The work buffers, barline list and finders are shared by both staves, so the
// lists and the stem finder are reset before each stave's measures.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Six header bytes and at least one row byte: the fill below takes an index modulo the
    // remaining size, which must not be 0.
    if (size < 7)
        return 0;
    const int width = 16 + data[0] * 4;
    const int height = 16 + data[1] * 2;
    const int dpis[4] = {150, 300, 600, 1200};
    const int dpi = dpis[data[2] & 3];
    const int top = data[3] - 40;      // may lie off the page
    const int distance = data[4] % 40; // 0 included
    const int lines = data[5] % 8;     // 0 to 7 lines
    // These reuse the page size bytes, so thickness and drift change together with width and
    // height.
    const int thickness = data[0] % 5, drift = data[1] % 7;
    data += 6;
    size -= 6;
    CPageRecognizer recognizer;
    recognizer.SetDpi(dpi);
    recognizer.SetPageSize(width, height);
    const TPageBitmapInfo& info = recognizer.GetPageInfo();
    std::vector<BYTE> bits(info.imageSize);
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = data[i % size];
    recognizer.PreparePage(bits.data());

    auto block = std::make_unique<TStaveBlock>();
    // The first stave lies inside the page with two slices; the second runs past both side edges
    // with one.
    block->count = 2;
    for (int s = 0; s < 2; ++s) {
        TStaveRecord& r = block->records[s];
        r.left = s == 0 ? 2 : -5;
        r.right = s == 0 ? width - 3 : width + 40;
        r.lineDistance = distance;
        r.lineThickness = thickness;
        r.sliceCount = s == 0 ? 2 : 1;
        for (int k = 0; k < r.sliceCount; ++k) {
            r.slices[k].x = k == 0 ? r.left : r.right;
            r.slices[k].lineCount = lines;
            // With top 10 and distance 8 the second stave starts at row 50. A sixth line of the
            // first stave falls on that same row, so staves of six or seven lines overlap.
            for (int l = 0; l < lines; ++l)
                r.slices[k].lineY[l] = top + s * 5 * distance + l * distance + k * drift;
        }
    }
    CSymbolWorkBuffers buffers;
    if (!buffers.Allocate(width, height))
        return 0;
    TBarlineList list;
    SetBarlineCount(list, 3);
    list.slots[1] = TBarlineRecord{std::int16_t(width / 3), 0, std::int16_t(width / 3 + 2), 0, 2};
    list.slots[2] = TBarlineRecord{std::int16_t(2 * width / 3), 0, std::int16_t(2 * width / 3 + 1), 0, 2};
    auto finder = std::make_unique<TStemCandidateFinder>(recognizer.GetRunLengthImage());
    TWholeHeadFinder heads(recognizer.GetRunLengthImage(), *block);
    std::int16_t* P = buffers.Buffer(5);
    for (int s = 0; s < 2; ++s) {
        const TStaveRecord& record = block->records[s];
        // The neighbouring staves, null on the side where there is none.
        const TStaveRefs refs{&record, s == 1 ? &block->records[0] : nullptr,
                              s == 0 ? &block->records[1] : nullptr};
        TRect16 entries[kKeyEntries] = {};
        SetRect16(entries[0], record.left, top, record.left + 3 * distance, top + 4 * distance);
        for (int clef = 0; clef <= 9; ++clef) {
            // A fresh copy for each clef, so that whatever one call writes into the entries cannot
            // reach the next.
            TRect16 copy[kKeyEntries];
            std::copy(entries, entries + kKeyEntries, copy);
            FindKeySignature(recognizer, clef & 1, clef, copy, record, P);
        }
        TRect16 box = entries[0];
        FindTimeSignatureAfter(recognizer, box, P, record);
        TRect16 at = entries[0];
        TimeSignatureAt(recognizer, at, P, record);
        buffers.ClearLists();
        finder->ResetForStave(s);
        // Goes beyond the three barline slots on purpose; a measure without zones is skipped
        // before anything reads them.
        for (int m = 1; m <= 4; ++m) {
            std::int16_t zones[16] = {};
            if (!BuildMeasureZones(recognizer, m, refs, zones, list))
                continue;
            SegmentMeasureZones(recognizer, refs, buffers.Data(), zones);
            finder->FindStemCandidates(refs, buffers.Data(), zones);
            const std::int16_t* blobs = buffers.Buffer(0);
            // Word 1 is the index of the first record and word 0 the end. A record holds left,
            // width, height and middle row: 20, 6, 8, 50 gives columns 20 to 26 and rows 46 to 55.
            for (int w = blobs[1]; w + 4 <= blobs[0]; w += 4) {
                TRect16 blob;
                SetRect16(blob, blobs[w], blobs[w + 3] - blobs[w + 2] / 2, blobs[w] + blobs[w + 1],
                          blobs[w + 3] + blobs[w + 2] / 2 + 1);
                heads.FindStemlessHeads(blob, s);
                TShapeMoments moments(recognizer.GetRunLengthImage());
                moments.Compute(blob.left, blob.top, blob.right, blob.bottom);
            }
        }
        // Runs once the candidates of all measures are gathered, and before they are copied out
        // for the stem store.
        finder->RemoveContainedCandidates();
        auto store = CLocStemStore::Create(nullptr);
        auto candidates = std::make_unique<TStemCandidateList>();
        finder->CopyTo(*candidates);
        // A CLocExc is an accepted outcome for such a page and ends only this stave's stem work.
        try {
            store->Context().Setup(&record, &info, 6, 8);
            store->AddCandidates(buffers.Data(), *candidates);
            store->ExamineAll();
            store->RecogniseHeadsAll();
        } catch (const CLocExc&) {
        }
    }
    return 0;
}
