#include "recognition/symbols/PageLocalizer.h"

#include "elements/StemChunk.h"
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/BeamEnds.h"
#include "recognition/symbols/ClefLocator.h"
#include "recognition/symbols/DynamicsSearch.h"
#include "recognition/symbols/FreeSymbolSearch.h"
#include "recognition/symbols/FretboardDiagram.h"
#include "recognition/symbols/GraceNotes.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/StemCandidates.h"
#include "recognition/symbols/StemCopies.h"
#include "recognition/symbols/StemHeads.h"
#include "recognition/symbols/StemlessGroups.h"
#include "recognition/symbols/SymbolStage.h"
#include "recognition/symbols/WholeHeads.h"
#include "recognition/symbols/WorkBuffers.h"

// The symbol passes that erase, find rests' dots, multi-measure rests, ossias and jump signs, and read words.
#include "host/settings/PropertiesOwner.h"
#include "platform/core/TextCodec.h"
#include "recognition/classify/GlyphClassifier.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/symbols/Articulations.h"
#include "recognition/symbols/ExtraStave.h"
#include "recognition/symbols/FuzzyScore.h"
#include "recognition/symbols/JumpSigns.h"
#include "recognition/symbols/MultiMeasureRest.h"
#include "recognition/symbols/RestRecognizer.h"
#include "recognition/text/TextRecognizer.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <new>

namespace {

// Dots are found on the page; the fermata over a rest is left to the rest search, which finds none yet.
class TPageRestMarks : public IRestMarks
{
public:
    explicit TPageRestMarks(CPageRecognizer& recognizer) : m_recognizer(recognizer) {}
    int FindFermata(const TLocMgrData&, TRect32&) override { return 0; }
    bool FindDot(const TRect32& window, int minimum, int maximum, TRect32& dot) override
    {
        TRect32 clipped = window;
        m_recognizer.GetRunLengthImage().ClampRect32ToPage(clipped);
        if (clipped.right <= clipped.left || clipped.bottom <= clipped.top)
            return false;
        TRect16 zone, found;
        Rect32To16(zone, clipped);
        const int words = int(m_rows.size());
        if (::FindDot(m_recognizer, zone, minimum, maximum, 0, found, m_rows.data(), m_edges.data(), words) ==
            0)
            return false;
        dot = TRect32{found.left, found.top, found.right, found.bottom};
        return true;
    }
    int Interline(int stave) override
    {
        const TStaveBlock* block = m_recognizer.GetStaveBlock();
        if (!block || stave < 0 || stave >= std::min(block->ValidCount(), kMaxStaves))
            return 0;
        return block->records[stave].lineDistance;
    }

private:
    CPageRecognizer& m_recognizer;
    std::vector<std::int16_t> m_rows = std::vector<std::int16_t>(1024);
    std::vector<std::int16_t> m_edges = std::vector<std::int16_t>(1024);
};

// Dynamics and pedal marks in the gaps above, between and below the staves, single blobs and then close
// pairs (a mark's letters often stand apart); with `beside`, only next to those rectangles. The blobs of
// the pair loop.
int searchMarks(CPageLocalizer& localizer, const CRunLengthImage& runs, const TStaveBlock& block,
                const std::vector<TRect32>* beside, IProgressSink* progress)
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    const bool pedals = settings && settings->GetSettingBool(kPedalsSetting);
    CFreeSymbolSearch search(runs, block);
    CDynamicsSearch marks(localizer, runs, block, pedals);
    marks.LookBeside(beside);
    search.SetMask(kFreeGapZones | kFreeDynamics | kFreePairs);
    search.AddRecognizer(&marks);
    search.Run(progress);
    return int(search.Blobs().size());
}

// The heads and stems of every note group, the rectangles the second look for marks wipes. A head's
// rectangle is its core: it is grown to the whole head, a space high and a quarter space wider each way.
std::vector<TRect32> noteGroupRects(const CPageLocalizer& localizer, const TStaveBlock& block)
{
    std::vector<TRect32> rects;
    const int staves = std::min({localizer.StemStoreCount(), block.ValidCount(), kMaxStaves});
    for (int s = 0; s < staves; ++s) {
        CLocStemStore* store = localizer.FindStemStore(s);
        const int space = block.records[s].lineDistance;
        if (space <= 0)
            continue;
        for (int i = 0; store && i < store->Count(); ++i) {
            const CLocStem& stem = store->At(i);
            if (stem.headCount <= 0)
                continue;
            rects.push_back(
                TRect32{stem.stem.left - 1, stem.stem.top, stem.stem.right + 1, stem.stem.bottom});
            for (int h = 0; h < std::min(stem.headCount, kMaxStemHeads); ++h) {
                const TRect32& r = stem.heads[h].rect;
                const int middle = (r.top + r.bottom) / 2;
                rects.push_back(TRect32{r.left - space / 4, std::min(r.top, middle - space / 2 - 1),
                                        r.right + space / 4, std::max(r.bottom, middle + space / 2 + 1)});
            }
        }
    }
    return rects;
}

// A mark that touches a note's head or stem was one blob with the note in the first look, and was missed or
// read from a part of its letters: the gaps are searched again on a copy of the page with the heads and
// stems wiped. The page goes back as it was on every way out; the caller rebuilds the runs. The blobs of
// the pair loop.
int lookForMarksBesideNotes(CPageLocalizer& localizer, const CRunLengthImage& runs, const TStaveBlock& block)
{
    CBitmapEraser& eraser = localizer.eraser;
    const std::vector<TRect32> groups = noteGroupRects(localizer, block);
    std::unique_ptr<BYTE[]> copy = groups.empty() ? nullptr : eraser.Snapshot();
    if (!copy)
        return 0;
    BITMAPINFOHEADER* page = eraser.SwapBitmap(reinterpret_cast<BITMAPINFOHEADER*>(copy.get()));
    if (!page)
        return 0;
    struct SwapBack
    {
        CBitmapEraser& eraser;
        BITMAPINFOHEADER* page;
        ~SwapBack() { eraser.SwapBitmap(page); }
    } swapBack{eraser, page};
    eraser.SetMode(1);
    for (const TRect32& rect : groups)
        eraser.EraseRect(rect);
    eraser.RestoreStrips();
    if (!eraser.Rebuild())
        return 0;
    return searchMarks(localizer, runs, block, &groups, nullptr);
}

} // namespace

CPageLocalizer::CPageLocalizer(CPageRecognizer& recognizer)
    : eraser(recognizer.GetRunLengthImageToRebuild()), ottavas(recognizer.GetRunLengthImage()),
      tablature(recognizer.GetRunLengthImage()), spanners(recognizer.GetRunLengthImage(), this),
      m_recognizer(recognizer)
{
    m_stavePairs.fill({1, 1});
}

CPageLocalizer::~CPageLocalizer() = default;

CLocStemStore& CPageLocalizer::GetStemStore(int stave)
{
    if (stave < 0 || stave >= int(m_stores.size()))
        throw CLocExc_BadNumStave(stave);
    std::unique_ptr<CLocStemStore>& store = m_stores[std::size_t(stave)];
    if (!store) {
        try {
            store = CLocStemStore::Create(this);
        } catch (const std::bad_alloc&) {
            throw CLocExc_NoMemory();
        }
    }
    return *store;
}

CLocStemStore* CPageLocalizer::FindStemStore(int stave) const
{
    if (stave < 0 || stave >= int(m_stores.size()))
        return nullptr;
    return m_stores[std::size_t(stave)].get();
}

CLocStem& CPageLocalizer::GetStemRecord(int stave, int index)
{
    if (stave < 0 || stave >= int(m_stores.size()) || !m_stores[std::size_t(stave)])
        throw CLocExc_BadNumStave(stave);
    return m_stores[std::size_t(stave)]->At(index);
}

int CPageLocalizer::StemStoreCount() const
{
    int n = 0;
    while (n < int(m_stores.size()) && m_stores[std::size_t(n)])
        ++n;
    return n;
}

bool CPageLocalizer::FindClefAt(TRect32& rect) const
{
    return clefs.IsHit(rect);
}

int CPageLocalizer::LocateStaveStartClef(const TStaveRecord& record, int, TRect16& rect)
{
    return ::LocateStaveStartClef(m_recognizer, record, rect);
}

// Clef changes go straight into the clef manager; the stave's change list keeps them in x order for the
// page. Nothing is returned: a change inside a measure does not change the clef its signatures are read in.
int CPageLocalizer::LocateMeasureStartClef(const TStaveRecord& record, int stave, TRect16& window)
{
    if (stave < 0 || stave >= kClefChangeStaves)
        return 0;
    if (m_clefChanges.empty()) {
        m_clefChanges.resize(std::size_t(kClefChangeStaves) * kClefChangeWords);
        for (int s = 0; s < kClefChangeStaves; ++s)
            ResetClefChanges(m_clefChanges.data() + std::size_t(s) * kClefChangeWords);
    }
    ::LocateMeasureStartClef(m_recognizer, record, stave, window,
                             m_clefChanges.data() + std::size_t(stave) * kClefChangeWords, clefs);
    return 0;
}

// Diagrams above the stave go to the chord manager with their chords and to the frame manager, whose
// frames keep later passes off the grid. The string count comes from the settings (-1 when unset: any).
void CPageLocalizer::LocateFretboardDiagrams(const TStaveRefs& staves, std::int16_t* const* buffers, int stave)
{
    const TStaveRecord* record = staves.current;
    if (!record || record->ValidSliceCount() < 1)
        return;
    const TStaveSlice& first = record->slices[0];
    const TFretboardPlace place{record, staves.above, first.lineY[std::max(first.lineCount - 1, 0)] - first.lineY[0],
                                std::max(m_recognizer.GetPageUnit(), 1)};
    const int strings = FretboardStringsLess1() + 1;
    std::vector<TFretboardDiagram> found;
    ::LocateFretboardDiagrams(m_recognizer, staves, place, strings, found, buffers ? buffers[6] : nullptr,
                            buffers ? CSymbolWorkBuffers::kListWords : 0);
    for (const TFretboardDiagram& diagram : found) {
        const TRect32 rect{diagram.rect.left, diagram.rect.top, diagram.rect.right, diagram.rect.bottom};
        guitarChords.Add(stave, rect, diagram.chord);
        guitars.Add(stave, rect);
    }
}

int CPageLocalizer::FretboardStringsLess1() const
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    return (settings ? settings->GetSettingInt(kFretboardStringsSetting) : -1) - 1;
}

// An ossia drawn above the measure becomes a stave of its own, inserted before the stave it belongs to.
bool CPageLocalizer::TestOssiaMeasure(const TStaveRefs& staves, const std::int16_t* zones, int stave)
{
    TStaveBlock* block = m_recognizer.GetStaveBlock();
    if (!block || !staves.current)
        return false;
    // The host's record moves down when the new one goes in before it.
    const TStaveRecord host = *staves.current;
    const TRect32 region{zones[kZoneAbove], zones[kZoneAbove + 1], zones[kZoneAbove + 2],
                         zones[kZoneAbove + 3]};
    int right = 0;
    return DetectExtraStave(m_recognizer.GetRunLengthImage(), host, region, stave, right, *block, true);
}

// The first free-symbol pass, before anything is erased: dynamics and pedal marks in the gaps above, between
// and below the staves, single blobs and then close pairs (a mark's letters often stand apart).
void CPageLocalizer::ScanFreeSymbols(TRecogPageJob&, TStaveBlock& block, IProgressSink* progress)
{
    m_pairLoopBlobs = searchMarks(*this, m_recognizer.GetRunLengthImage(), block, nullptr, progress);
}

void CPageLocalizer::FindMeasureStemCandidates(const TStaveRefs& staves, std::int16_t* const* buffers,
                                               const std::int16_t* zones, int stave)
{
    if (!m_finder)
        m_finder = std::make_unique<TStemCandidateFinder>(m_recognizer.GetRunLengthImage());
    m_clefRects.clear();
    for (int i = 0; i < clefs.Count(); ++i)
        m_clefRects.push_back(clefs.At(i).rect);
    m_finder->SetExclusions(&m_clefRects, nullptr, nullptr);
    m_finder->ResetForStave(stave);
    m_finder->FindStemCandidates(staves, buffers, zones);
}

// The number over a bar is read by the text recognizer on the page as it was given (nothing is erased yet).
bool CPageLocalizer::TestMultiRestMeasure(const BITMAPINFOHEADER* page, const TStaveRecord& record,
                                          const std::int16_t* zones, TRect32& rest, int& count)
{
    const int top = std::min(zones[kZoneAbove + 1], zones[kZoneOn + 1]);
    const TRect32 measure{zones[kZoneOn], top, zones[kZoneOn + 2], zones[kZoneOn + 3]};
    CMultiMeasureRestFinder finder(m_recognizer.GetRunLengthImage(), record);
    if (!finder.TryMeasure(measure, PageTextReader(page)))
        return false;
    rest = finder.Bar();
    count = finder.Count();
    return true;
}

// Segno and coda signs over the start of each measure; the running x starts again on every stave.
void CPageLocalizer::FindJumpSigns(const TStaveRecord& record, const std::int16_t* zones,
                                   std::int16_t* const*, int stave)
{
    if (!m_jumpSearch) {
        m_jumpClassifier = std::make_unique<CJumpSignClassifier>(vl::GetClassifierModels().GetJumpSigns());
        m_jumpSearch =
            std::make_unique<TJumpSignSearch>(m_recognizer.GetRunLengthImage(), *m_jumpClassifier, jumps);
    }
    if (stave != m_jumpStave) {
        m_jumpSearch->BeginStave();
        m_jumpStave = stave;
    }
    const TRect32 segment{zones[kZoneAbove], zones[kZoneAbove + 1], zones[kZoneAbove + 2],
                          zones[kZoneAbove + 3]};
    m_jumpSearch->Search(segment, record.lineDistance, stave);
}

void CPageLocalizer::SetupStaveContext(int stave, const TStaveRecord& record, int high, int low)
{
    CLocStemStore& store = GetStemStore(stave);
    try {
        store.Context().Setup(&record, &m_recognizer.GetPageInfo(), high, low);
    } catch (const CLocExc&) {
    }
}

void CPageLocalizer::CollectStemCandidates(int stave, std::int16_t* const* buffers)
{
    if (!m_candidates)
        m_candidates = std::make_unique<TStemCandidateList>();
    m_candidates->Clear();
    if (m_finder && m_finder->Stave() == stave) {
        m_finder->RemoveContainedCandidates();
        m_finder->CopyTo(*m_candidates);
    }
    try {
        GetStemStore(stave).AddCandidates(buffers, *m_candidates);
    } catch (const CLocExc&) {
    }
}

// A stem reaching into the gap to a neighbouring stave is searched for heads in both.
void CPageLocalizer::MoveStemsToNeighbourStaves()
{
    CStemCopies(*this).Transfer();
}

void CPageLocalizer::ExamineStems()
{
    try {
        for (auto& store : m_stores)
            if (store)
                store->ExamineAll();
    } catch (const CLocExc&) {
    }
}

// The beam segments at every stem's ends, then the page's beams from them, attached to their stems.
void CPageLocalizer::LocateBeams()
{
    const CRunLengthImage& runs = m_recognizer.GetRunLengthImage();
    for (auto& store : m_stores) {
        if (!store)
            continue;
        TBeamTracer tracer(runs, store->Context());
        for (int i = 0; i < store->Count(); ++i)
            tracer.FindBeamEnds(store->At(i));
    }
    try {
        beams.Sort();
    } catch (const CLocExc&) {
        beams.Clear();
    }
}

void CPageLocalizer::RecognizeHeads()
{
    try {
        for (auto& store : m_stores)
            if (store)
                store->RecogniseHeadsAll();
    } catch (const CLocExc&) {
    }
    // The strokes of a signature's signs are no stems: a flat's bowl reads as a hollow head.
    forEachNoteGroup([this](CLocStemStore&, CLocStem& stem) {
        // A filled "head" is a sharp's crossing bars; a stem on the sign's edge is a note's.
        const int margin = stem.heads[0].kind == kHeadHollow ? 0 : 1;
        for (const CLocMgr* signs : std::initializer_list<const CLocMgr*>{&keys, &clefs, &times}) {
            TRect32 sign = stem.stem;
            if (signs->IsHit(sign) && stem.stem.left >= sign.left + margin &&
                stem.stem.right <= sign.right - margin) {
                stem.headCount = 0;
                stem.direction = 0;
                break;
            }
        }
        // A clef's or a time signature's stroke close before a head is no sign of the head's: the sign found
        // stands in that box.
        for (int h = 0; h < std::clamp(stem.headCount, 0, kMaxStemHeads); ++h) {
            TLocNote& head = stem.heads[h];
            for (const CLocMgr* signs : std::initializer_list<const CLocMgr*>{&clefs, &times}) {
                TRect32 box = head.accidentalRect;
                const int middle = (box.left + box.right) / 2;
                if (head.accidental != 0 && signs->IsHit(box) && middle >= box.left && middle <= box.right) {
                    head.accidental = 0;
                    head.accidentalRect = TRect32();
                }
            }
        }
    });
    for (int s = 0; s < int(m_stores.size()); ++s)
        if (m_stores[std::size_t(s)])
            CleanUpStems(s, *m_stores[std::size_t(s)]);
    CStemCopies(*this).Resolve();
}

void CPageLocalizer::RemoveStem(int stave, CLocStemStore& store, int i)
{
    store.RemoveAt(i);
    beams.StemRemoved(stave, i);
}

void CPageLocalizer::CleanUpStems(int stave, CLocStemStore& store)
{
    const TStaveRecord* record = store.Context().stave;
    const int height = record ? 4 * record->lineDistance : 0;
    if (height <= 0)
        return;
    for (int i = 0; i < store.Count(); ++i) {
        if (!store.At(i).NeedsSplit(height))
            continue;
        try {
            CLocStem lower(this);
            CLocStem upper = store.At(i);
            upper.SplitVoices(lower);
            // Each voice's flags are at its own free end: the joint stem counted one end only.
            upper.CountStemFlags(store.Context());
            lower.CountStemFlags(store.Context());
            store.InsertAt(i + 1, lower);
            store.At(i) = upper;
            beams.StemInserted(stave, i, true);
            ++i;
        } catch (const CLocExc&) {
        }
    }
    // A flag curling back toward its head leaves a stroke that the stem search takes for a stem.
    for (int i = 0; i < store.Count();) {
        bool stroke = false;
        for (int j = 0; j < store.Count() && !stroke; ++j)
            stroke = store.At(i).IsFlagStrokeOf(store.At(j));
        if (stroke)
            RemoveStem(stave, store, i);
        else
            ++i;
    }
    for (int i = 0; i < store.Count(); ++i) {
        for (int j = i + 1; j < store.Count();) {
            CLocStem& a = store.At(i);
            CLocStem& b = store.At(j);
            int dropFirst = 0;
            bool drop = false;
            try {
                const TRect32 ga = a.GroupBox(), gb = b.GroupBox();
                if (ga.left < gb.right && gb.left < ga.right && ga.top < gb.bottom && gb.top < ga.bottom) {
                    drop = CLocStem::ResolveOverlap(a, b, dropFirst, height) ||
                           CLocStem::CutAtAccidental(a, b, dropFirst, height);
                    if (!drop)
                        a.RemoveDuplicateAccidentals(b, height);
                }
            } catch (const CLocExc&) {
            }
            if (!drop) {
                ++j;
            } else if (dropFirst) {
                RemoveStem(stave, store, i);
                j = i + 1;
            } else {
                RemoveStem(stave, store, j);
            }
        }
    }
    for (int i = 0; i < store.Count();) {
        CLocStem& stem = store.At(i);
        if (stem.headCount > 0 && stem.Validate(height)) {
            RemoveStem(stave, store, i);
            continue;
        }
        stem.FindArticulations(store.Context());
        ++i;
    }
    DropTenutosOnLedgers(store);
}

namespace {

// The page as the text recognizer takes it, converted at the first call and shared by every copy.
std::function<const RasterImage*()> rasterOnDemand(const BITMAPINFOHEADER* page)
{
    auto raster = std::make_shared<std::shared_ptr<RasterImage>>();
    return [page, raster]() -> const RasterImage* {
        if (!*raster)
            *raster = CTextRecognizer::PageRaster(page);
        return raster->get();
    };
}

} // namespace

// A text recognizer of its own for every rectangle: its lists only grow.
TGlyphReader CPageLocalizer::PageTextReader(const BITMAPINFOHEADER* page)
{
    return [raster = rasterOnDemand(page)](const TRect32& r) {
        CTextRecognizer text(nullptr);
        text.RecognizeRect(raster(), r.left, r.top, r.right, r.bottom);
        std::vector<TReadGlyph> read;
        for (const CGlyphRecord& g : text.GetResultList())
            read.push_back({TRect32{int(g.rect.left), int(g.rect.top), int(g.rect.right), int(g.rect.bottom)},
                            g.text, g.alternatives});
        std::stable_sort(read.begin(), read.end(),
                         [](const TReadGlyph& a, const TReadGlyph& b) { return a.rect.left < b.rect.left; });
        return read;
    };
}

TNumberReader CPageLocalizer::PageNumberReader(const BITMAPINFOHEADER* page)
{
    return [raster = rasterOnDemand(page)](const TRect32& r) {
        int nearest = -1;
        const RECT box{r.left, r.top, r.right, r.bottom};
        CTextRecognizer text(nullptr);
        const int value = text.ReadNumber(raster(), box, &nearest);
        return TDigitReading(value >= 0 ? value : text.ReadThickenedNumber(raster(), box), nearest);
    };
}

void CPageLocalizer::LocateBeamedNotes() {}
// A grace note beside every note group, unless it is a note the stave holds with a head of full size; a
// record meeting one already held is dropped. A grace note whose stem the stem search found is also the next
// note group to the left: that group leaves the list, or it would be committed as a main note.
void CPageLocalizer::LocateGraceNotes()
{
    for (int s = 0; s < StemStoreCount(); ++s) {
        CLocStemStore& store = *m_stores[std::size_t(s)];
        for (int i = 0; i < store.Count(); ++i) {
            const CLocStem& stem = store.At(i);
            if (stem.headCount <= 0)
                continue;
            int left = i + 1;
            while (left < store.Count() && store.At(left).headCount <= 0)
                ++left;
            TRect32 rect;
            int code = 0;
            bool own = false;
            if (stem.FindGraceNote(store.Context(), rect, code)) {
                // The grace stem inside the grace note's rectangle is that group's, which need not be the
                // next: another voice's note may stand under the note the grace leads to.
                for (int j = left; j < store.Count() && !own; ++j) {
                    const TRect32& held = store.At(j).stem;
                    own = IsOwnGraceGroup(store.At(j)) && held.left >= rect.left &&
                          held.right <= rect.right && held.top < rect.bottom && rect.top < held.bottom;
                    if (own)
                        left = j;
                }
            } else if (left < store.Count() && FindGraceGroup(stem, store.At(left), store.Context(), rect, code)) {
                own = true;
            } else {
                continue;
            }
            // A clef's curl passes the shape test where the region before a line's first note reaches
            // back over the key signature that the note took for its accidental.
            TRect32 clef = rect;
            if (IsLocatedNote(store, rect) || FindClefAt(clef))
                continue;
            graceNotes.Add(s, rect, code);
            if (own)
                RemoveStem(s, store, left);
        }
    }
}
// When tablature recognition is on, or unasked when the page holds a six-line stave; a stave reads its
// frets between the barlines of its list.
void CPageLocalizer::ReadTablature(TRecogPageJob& job, TStaveBlock& block, IProgressSink* progress)
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    TBarlineList* table = m_recognizer.GetBarlineTable();
    const bool asked = settings && settings->GetSettingInt(kTablatureSetting);
    if (!table || (!asked && !HasTablatureStave(block)))
        return;
    std::vector<const TBarlineList*> barlines;
    for (int s = 0; s < std::min(block.ValidCount(), kMaxStaves); ++s)
        barlines.push_back(&table[BarlineListIndex(block, s)]);
    tablature.Find(block, barlines, PageNumberReader(job.imageHeader), progress);
}
void CPageLocalizer::FindOttavaLines(TRecogPageJob& job, TStaveBlock& block, IProgressSink* progress)
{
    ottavas.Find(block, PageTextReader(job.imageHeader), progress);
}
// Wipes the note groups and what the managers hold from the page bitmap, through the staff lines, then
// redraws the lines and rebuilds the runs; the page as it was stays as the saved bitmap for the spanner
// search. Accidentals found beside the heads on the erased page are wiped in a second round.
void CPageLocalizer::EraseRecognizedSymbols(TRecogPageJob& job, TStaveBlock& block)
{
    if (m_swappedOut)
        SwapSavedBitmap();
    m_saved.reset();
    if (!eraser.Begin(job.imageHeader, block, 3))
        return;
    m_saved = eraser.Snapshot();
    m_pairLoopBlobs += lookForMarksBesideNotes(*this, m_recognizer.GetRunLengthImage(), block);
    // A head's erase reads the ink around the head on the page as it is, not on the marks' copy.
    if (!eraser.Rebuild())
        return;
    eraser.SetMode(1);
    EraseNoteGroups();
    for (const CLocMgr* manager : std::initializer_list<const CLocMgr*>{&trash, &guitars, &texts, &beams,
                                                                        &clefs, &keys, &times, &barlines, &rests})
        manager->Erase(eraser);
    for (EMark mark : {EMark::Ped, EMark::Star, EMark::PP, EMark::P, EMark::MP, EMark::FP, EMark::MF,
                       EMark::F, EMark::FF, EMark::SF, EMark::SFZ})
        MarkMatcher(mark).Erase(eraser);
    eraser.RestoreStrips();
    if (eraser.Rebuild())
        FindAccidentalsOnErasedPage();
}
// The second free-symbol pass, on the erased page: rests everywhere, and every blob of the zone search
// (staff lines included, so that a head between two lines keeps its ring), then every close pair of them
// (a head on a ledger line is often cut in its opening), offered to the stemless head finder and then to
// the arpeggio stroke test; the heads found are kept for the stemless groups, the strokes for the chords.
// Then the note groups give up what the symbols found since claim: dots under rests, accidentals inside key
// signatures, marks that are other symbols or other groups' marks.
void CPageLocalizer::ScanFreeSymbolsAgain(TRecogPageJob&, TStaveBlock& block, IProgressSink* progress)
{
    CFreeSymbolSearch search(m_recognizer.GetRunLengthImage(), block);
    CRestRecognizer restRecognizer(m_recognizer.GetRunLengthImage(), block);
    TStemlessGroups groups(*this);
    CWholeNoteRecognizer wholeNotes(m_recognizer.GetRunLengthImage(), block, stemlessHeads, &groups);
    CArpeggioStrokeRecognizer strokes(m_recognizer, arpeggios);
    search.SetMask(kFreeStaveZones | kFreeGapZones | kFreeRests | kFreeWholeNotes | kFreeSmallMarks |
                   kFreePairs);
    search.SetRests(&restRecognizer, &rests);
    search.AddRecognizer(&wholeNotes);
    search.AddRecognizer(&strokes);
    search.Run(progress);
    m_pairLoopBlobs += int(search.Blobs().size());
    groups.Commit();
    DropDotsUnderRests();
    DropAccidentalsUnderKeys();
    DropClaimedMarks();
    SettleMarksAcrossStaves();
}
// Spanners are searched on the page as it was before erasing: the saved bitmap is swapped in and the runs
// rebuilt from it; the erased bitmap goes back on every way out, the runs stay those of the saved page.
// A page that was not erased is searched as it is.
void CPageLocalizer::LocateSpanners(TRecogPageJob& job, TStaveBlock& block, std::int16_t* const* buffers)
{
    if (m_swappedOut)
        return;
    if (!m_saved) {
        spanners.Run(block.ValidCount(), buffers, job.imageHeader, job.tuplets);
        return;
    }
    SwapSavedBitmap();
    struct SwapBack
    {
        CPageLocalizer& localizer;
        ~SwapBack() { localizer.SwapSavedBitmap(); }
    } swapBack{*this};
    eraser.Rebuild();
    spanners.Run(block.ValidCount(), buffers, job.imageHeader, job.tuplets);
}
void CPageLocalizer::DropDynamicsInsideWords(CTextRecognizer& text)
{
    DropMarksInsideWords(text.GetLineList());
}

CSymbol& CPageLocalizer::MarkMatcher(EMark mark)
{
    if (mark == EMark::Ped)
        return pedalDown;
    if (mark == EMark::Star)
        return pedalRelease;
    return dynamics[std::size_t(mark)];
}

bool CPageLocalizer::IsFermataClaimed(const TRect32& rect) const
{
    for (const auto& store : m_stores)
        if (store && store->FindContaining(rect))
            return true;
    for (int i = 0; i < rests.Count(); ++i) {
        const TRect32& f = rests.At(i).fermata;
        if (f.right > f.left && f.bottom > f.top && CornersInGrownZone(f, rect))
            return true;
    }
    return false;
}

bool CPageLocalizer::IsInHeadZoneOrRest(const TRect32& rect) const
{
    for (const auto& store : m_stores)
        if (store && store->FindContaining(rect))
            return true;
    for (int i = 0; i < rests.Count(); ++i) {
        const TRect32& r = rests.At(i).rect;
        if (rect.left >= r.left && rect.right <= r.right && rect.top >= r.top && rect.bottom <= r.bottom)
            return true;
    }
    return false;
}

bool CPageLocalizer::IsClaimedByRestKind5(TRect32& rect) const
{
    for (int i = 0; i < rests.Count(); ++i) {
        const TRect32& r = rests.At(i).rect;
        if ((rests.At(i).value & 15) == 5 && rect.bottom >= r.top && rect.top <= r.bottom &&
            rect.left <= r.right && rect.right >= r.left) {
            rect = r;
            return true;
        }
    }
    return false;
}

bool CPageLocalizer::IsClaimedByGuitarChord(const TRect32& rect) const
{
    for (int i = 0; i < guitarChords.Count(); ++i) {
        const TRect32& r = guitarChords.At(i).rect;
        const int h = r.bottom - r.top;
        if (rect.left < r.right && rect.right > r.left && rect.top > r.top - h && rect.top < r.bottom &&
            rect.bottom > r.top - h / 2)
            return true;
    }
    return false;
}

std::array<std::int32_t, 2>& CPageLocalizer::GetStavePair(int stave)
{
    if (stave < 0 || stave >= int(m_stavePairs.size()))
        throw CLocExc_BadNumStave(stave);
    return m_stavePairs[std::size_t(stave)];
}

bool CPageLocalizer::IsClaimedByMarks(TRect32& rect) const
{
    if (pedalDown.IsHit(rect) || pedalRelease.IsHit(rect))
        return true;
    for (const CDynamicSymbol& matcher : dynamics)
        if (matcher.IsHit(rect))
            return true;
    return false;
}

void CPageLocalizer::DropMarksInsideWords(const std::vector<CTextLine>& lines)
{
    // The fortepiano goes with the other two-letter marks.
    struct Shortest
    {
        int longerThan;
        EMark mark;
    };
    static const Shortest kMarks[] = {
        {4, EMark::PPPP}, {4, EMark::FFFF}, {3, EMark::PPP}, {3, EMark::FFF}, {3, EMark::SFZ},
        {2, EMark::PP},   {2, EMark::FF},   {2, EMark::MF},  {2, EMark::MP},  {2, EMark::SF},
        {2, EMark::FP},   {1, EMark::P},    {1, EMark::F},
    };
    for (const CTextLine& line : lines)
        for (const CGlyphRecord& word : line.words) {
            TRect32 rect{word.rect.left, word.rect.top, word.rect.right, word.rect.bottom};
            const int length = vl::utf8CharacterCount(word.text.str());
            for (const Shortest& entry : kMarks) {
                if (length <= entry.longerThan)
                    continue;
                CSymbol& matcher = MarkMatcher(entry.mark);
                TRect32 mark = rect;
                const int hit = matcher.FindHit(mark);
                // The text reader reads a mark's own letters as a word of garbage no larger than the mark.
                const bool markItself = rect.left >= mark.left - 2 && rect.top >= mark.top - 2 &&
                                        rect.right <= mark.right + 2 && rect.bottom <= mark.bottom + 2;
                if (hit >= 0 && !markItself)
                    matcher.RemoveAt(hit);
            }
        }
}

void CPageLocalizer::AssignMarksToNearerNotes()
{
    const TStaveBlock* block = m_recognizer.GetStaveBlock();
    if (!block)
        return;
    const int staves = std::min({block->ValidCount(), kMaxStaves, StemStoreCount()});
    auto lineRow = [&](int s, int x, bool bottom) {
        TStaveSlice slice;
        slice.x = x;
        GetStaveSliceAtX(slice, block->records[s]);
        const int lines = TStaveRecord::ValidLineCount(slice);
        return lines > 0 ? slice.lineY[bottom ? lines - 1 : 0] : 0;
    };
    // The stave's bottom (or top) line under the mark, pushed towards it by the note groups beside it; the
    // stave below by their heads only, as a stem up reaching toward a mark over it tells nothing of the mark.
    auto edge = [&](int s, const TRect32& mark, bool bottom) {
        int y = lineRow(s, (mark.left + mark.right) / 2, bottom);
        CLocStemStore& store = *m_stores[std::size_t(s)];
        const int reach = block->records[s].lineDistance;
        for (int i = 0; i < store.Count(); ++i) {
            const CLocStem& stem = store.At(i);
            if (stem.headCount <= 0)
                continue;
            const TRect32 group = bottom ? stem.GroupBox() : stem.headBox;
            if (group.right < mark.left - reach || group.left > mark.right + reach)
                continue;
            y = bottom ? std::max(y, std::min(group.bottom, mark.top)) : std::min(y, std::max(group.top, mark.bottom));
        }
        // The stave's ties and slurs on its side of the mark push as far as their curve reaches at the mark's
        // columns (ends to the middle of the core, a straight line each way).
        const int centre = (mark.top + mark.bottom) / 2;
        for (const auto& arc : spanners.Arcs()) {
            if (!arc || !arc->IsArc() || arc->stave != s)
                continue;
            const int from = std::max(mark.left, arc->leftEnd.x), to = std::min(mark.right, arc->rightEnd.x);
            if (from > to)
                continue;
            const TArchePoint apex{(arc->core.left + arc->core.right) / 2, bottom ? arc->core.bottom : arc->core.top};
            auto curveAt = [&](int x) {
                const TArchePoint& end = x < apex.x ? arc->leftEnd : arc->rightEnd;
                return end.x == apex.x ? apex.y : end.y + (apex.y - end.y) * (x - end.x) / (apex.x - end.x);
            };
            int reach = bottom ? std::max(curveAt(from), curveAt(to)) : std::min(curveAt(from), curveAt(to));
            if (apex.x > from && apex.x < to)
                reach = bottom ? std::max(reach, apex.y) : std::min(reach, apex.y);
            if (bottom && reach < centre)
                y = std::max(y, std::min(reach, mark.top));
            else if (!bottom && reach > centre)
                y = std::min(y, std::max(reach, mark.bottom));
        }
        return y;
    };
    for (int m = 0; m <= int(EMark::Star); ++m) {
        CSymbol& matcher = MarkMatcher(EMark(m));
        for (int i = 0; i < matcher.Count(); ++i) {
            TLocMgrData& mark = matcher.At(i);
            const int s = mark.stave;
            if (s < 0 || s >= staves)
                continue;
            // The staves above and below the mark: its own and the neighbour on the side it lies on.
            const int centre = (mark.rect.top + mark.rect.bottom) / 2;
            const int upper = centre < lineRow(s, (mark.rect.left + mark.rect.right) / 2, false) ? s - 1 : s;
            const int lower = upper + 1;
            if (upper < 0 || lower >= staves)
                continue;
            const int above = mark.rect.top - edge(upper, mark.rect, true);
            const int below = edge(lower, mark.rect, false) - mark.rect.bottom;
            // Engravers set a stave's marks under it: the stave below takes a mark only twice as near.
            mark.stave = 2 * below < above ? lower : upper;
        }
    }
}

void CPageLocalizer::SwapSavedBitmap()
{
    if (!m_saved || !eraser.IsBegun())
        return;
    if (m_swappedOut) {
        eraser.SwapBitmap(m_swappedOut);
        m_swappedOut = nullptr;
    } else {
        m_swappedOut = eraser.SwapBitmap(reinterpret_cast<BITMAPINFOHEADER*>(m_saved.get()));
    }
}

IRestMarks& CPageLocalizer::RestMarks()
{
    if (!m_restMarks)
        m_restMarks = std::make_unique<TPageRestMarks>(m_recognizer);
    return *m_restMarks;
}

void CPageLocalizer::CommitAll(CRecogPageResult& result)
{
    keys.CommitAll(result, 0);
    times.CommitAll(result, 0);
    clefs.CommitAll(result, 0);
    DropRestsInsideNoteGroups();
    CommitRests(result);
    beams.CommitAll(result, 0);
    CommitStems(result);
    arpeggios.Commit(result);
    AssignMarksToNearerNotes();
    // The page result has no level for sf and sfz (the level table would make them p): they stay out, as
    // do the marks without a matcher of their own.
    for (EMark mark :
         {EMark::Ped, EMark::Star, EMark::PP, EMark::P, EMark::MP, EMark::FP, EMark::MF, EMark::F, EMark::FF})
        MarkMatcher(mark).CommitAll(result, 0);
    for (CLocMgr* manager : std::initializer_list<CLocMgr*>{&guitarChords, &jumps, &multiRests, &graceNotes,
                                                            &measureRepeats, &longPedals})
        manager->CommitAll(result, 0);
    ottavas.Commit(result, 0);
    tablature.Commit(result, 0);
    spanners.CommitAll(result, 0);
}

// Every stem that holds heads and is not in a committed beam becomes a chord of its own.
void CPageLocalizer::CommitStems(CRecogPageResult& result)
{
    for (int s = 0; s < int(m_stores.size()); ++s) {
        CLocStemStore* store = m_stores[std::size_t(s)].get();
        if (!store || store->Count() <= 0 || !result.SelectStave(0, s))
            continue;
        for (int i = 0; i < store->Count(); ++i) {
            CLocStem& stem = store->At(i);
            if (!stem.committed)
                CommitStem(result, stem, s, nullptr, 0, 0);
        }
    }
}

// A hollow head makes a half; else a quarter shortened by the beams at the beamed end, or, without a
// beam, by the beams counted beside the stem.
void CPageLocalizer::CommitStem(CRecogPageResult& result, CLocStem& stem, int stave, CBeamChunkData* beam,
                                int end, int staveOffset)
{
    if (stem.headCount <= 0 || stem.direction == 0)
        return;
    const bool up = stem.direction > 0;
    const int shorter = beam ? stem.ends[std::clamp(end, 0, 1)].Beams() : stem.flagCount;
    // The score holds nothing shorter than a 128th (code 9): more beams are capped.
    const int kind = stem.heads[0].kind;
    const int code = kind == kHeadWhole ? 2 : kind == kHeadHollow ? 3 : std::min(4 + std::max(shorter, 0), 9);
    CStemChunk* chord =
        result.AddChordStem(0, (stem.stem.left + stem.stem.right) / 2, code, CountHeadDots(stem, stave), up, beam);
    if (!chord)
        return;
    // The half beam points to the side with more beams at the stem's beamed end.
    if (beam) {
        const TLocStemEnd& e = stem.ends[std::clamp(end, 0, 1)];
        if (e.left != e.right)
            chord->SetParam(CStemChunk::kParamHalfBeam, e.left > e.right ? 0 : 1);
    }
    if (stem.markFlags != 0) {
        chord->SetArticulations(ArticulationsFromMarks(stem.markFlags));
        chord->SetFermata(std::int8_t(FermataFromMarks(stem.markFlags)));
    }
    for (int h = 0; h < std::min(stem.headCount, kMaxStemHeads); ++h) {
        const TLocNote& head = stem.heads[h];
        result.AddNote(0, head.position, head.accidental, head.staveOffset != 0 ? head.staveOffset : staveOffset,
                       head.rect.left, head.rect.top, head.rect.right, head.rect.bottom);
    }
    if (kind != kHeadWhole)
        result.SetStemLength(0, chord, up, stem.stem.top, stem.stem.bottom);
    stem.committed = 1;
}

namespace {

// Where a group's dots are looked for from: past the stem of a stem up, a little past the heads of a stem down.
int dotsFrom(const CLocStem& stem, int space)
{
    return stem.direction > 0 ? stem.stem.right + 1 : stem.headBox.right + space / 6;
}

// A head's dot stands in the middle of the head's space, or of a space beside a head on a line; its
// middle keeps within a fifth of a space of that row, and it is printed about two fifths of a space across
// (still three tenths on a thinned or resampled scan): a speck of dirt right of the heads seldom is both.
constexpr int kHeadDotRows = 2 * kMaxStemHeads;
// A page enlarged by more than this came from a resolution low enough for its dots to shrink; one with
// this many specks of dirt clear of its print is strewn with specks that enlarge with the dots.
constexpr double kDotsShrunkEnlargement = 1.2;
constexpr int kSpeckledPage = 40;

struct THeadDotRows
{
    int rows[kHeadDotRows] = {};
    int count = 0;
};

// The middle rows of the spaces the heads' dots may stand in at column x (a head placed in the stave above
// or below by the ones of that stave, ledger spaces continuing the lines' spacing); none when a head's
// stave has too few lines there to tell its spaces.
THeadDotRows headDotRows(const CLocStem& stem, int stave, int x, const TStaveBlock& block)
{
    THeadDotRows found;
    for (int h = 0; h < std::clamp(stem.headCount, 0, kMaxStemHeads); ++h) {
        const TLocNote& head = stem.heads[h];
        const int s = stave + head.staveOffset;
        if (s < 0 || s >= std::min(block.ValidCount(), kMaxStaves))
            return THeadDotRows();
        TStaveSlice slice;
        slice.x = x;
        GetStaveSliceAtX(slice, block.records[s]);
        const int lines = TStaveRecord::ValidLineCount(slice);
        if (lines < 2 || slice.lineY[lines - 1] <= slice.lineY[0])
            return THeadDotRows();
        const double top = slice.lineY[0];
        const double gap = double(slice.lineY[lines - 1] - slice.lineY[0]) / (lines - 1);
        // In gaps from the top line: a space's middle lies half a gap past a line, within three quarters
        // of a gap of the head's middle (its own space, or the two beside a line).
        const double middle = ((head.rect.top + head.rect.bottom) / 2.0 - top) / gap;
        for (int k = int(std::floor(middle - 1.25)); k <= int(std::ceil(middle + 0.25)); ++k) {
            const double row = k + 0.5;
            if (std::abs(row - middle) > 0.75 || found.count == kHeadDotRows)
                continue;
            const int y = int(std::lround(top + row * gap));
            if (std::find(found.rows, found.rows + found.count, y) == found.rows + found.count)
                found.rows[found.count++] = y;
        }
    }
    return found;
}

// The page's dots on the heads' dot rows only: a band of each row is searched, from its left, past ink whose
// middle lies off the row or that is too small for a dot, and the leftmost dot of all the rows is the one
// found.
class THeadDotMarks : public IRestMarks
{
public:
    // A dot's smaller side is at least `least` pixels (by default three tenths of a space).
    THeadDotMarks(IRestMarks& page, const THeadDotRows& rows, int space, int least = -1)
        : m_page(page), m_rows(rows), m_space(space), m_least(least >= 0 ? least : (3 * space + 9) / 10)
    {
    }
    int FindFermata(const TLocMgrData& rest, TRect32& fermata) override
    {
        return m_page.FindFermata(rest, fermata);
    }
    int Interline(int stave) override { return m_page.Interline(stave); }
    bool FindDot(const TRect32& window, int minimum, int maximum, TRect32& dot) override
    {
        const int space = m_space;
        bool found = false;
        for (int i = 0; i < m_rows.count; ++i) {
            const int row = m_rows.rows[i];
            if (row < window.top || row > window.bottom)
                continue;
            TRect32 band{window.left, row - 3 * space / 10, found ? dot.left : window.right,
                         row + 3 * space / 10};
            TRect32 seen;
            while (band.right > band.left && m_page.FindDot(band, minimum, maximum, seen)) {
                const int least = std::min(seen.right - seen.left, seen.bottom - seen.top);
                if (std::abs(seen.top + seen.bottom - 2 * row) <= 2 * space / 5 && least >= m_least) {
                    dot = seen;
                    found = true;
                    break;
                }
                if (seen.right < band.left)
                    break;
                band.left = seen.right + 1;
            }
        }
        return found;
    }

private:
    IRestMarks& m_page;
    const THeadDotRows& m_rows;
    int m_space = 0;
    int m_least = 0;
};

// The middle rows of the spaces of the stave nearest to the window's middle at its left (ledger spaces
// continuing the lines' spacing) that lie inside the window; none without a stave of two lines and more
// there.
THeadDotRows spaceRowsInWindow(const TStaveBlock& block, const TRect32& window, int& space)
{
    THeadDotRows found;
    const int middle = (window.top + window.bottom) / 2;
    int nearest = -1;
    TStaveSlice slice, best;
    for (int s = 0; s < std::min(block.ValidCount(), kMaxStaves); ++s) {
        slice.x = window.left;
        GetStaveSliceAtX(slice, block.records[s]);
        const int lines = TStaveRecord::ValidLineCount(slice);
        if (lines < 2 || slice.lineY[lines - 1] <= slice.lineY[0])
            continue;
        const int distance = std::abs(slice.lineY[0] + slice.lineY[lines - 1] - 2 * middle);
        if (nearest < 0 || distance < nearest) {
            nearest = distance;
            best = slice;
        }
    }
    if (nearest < 0)
        return found;
    const int lines = TStaveRecord::ValidLineCount(best);
    const double top = best.lineY[0], gap = double(best.lineY[lines - 1] - best.lineY[0]) / (lines - 1);
    space = int(std::lround(gap));
    for (int k = int(std::floor((window.top - top) / gap - 0.5));
         top + (k + 0.5) * gap <= window.bottom && found.count < kHeadDotRows; ++k) {
        const int y = int(std::lround(top + (k + 0.5) * gap));
        if (y >= window.top && y <= window.bottom)
            found.rows[found.count++] = y;
    }
    return found;
}

// A rest's dots on the rows of the spaces beside it only, as a head's are: a speck of dirt right of a rest
// seldom stands on a space's middle and is as large as a dot.
class TRestDotMarks : public IRestMarks
{
public:
    TRestDotMarks(IRestMarks& page, const TStaveBlock* block) : m_page(page), m_block(block) {}
    int FindFermata(const TLocMgrData& rest, TRect32& fermata) override
    {
        return m_page.FindFermata(rest, fermata);
    }
    int Interline(int stave) override { return m_page.Interline(stave); }
    bool FindDot(const TRect32& window, int minimum, int maximum, TRect32& dot) override
    {
        int space = 0;
        const THeadDotRows rows = m_block ? spaceRowsInWindow(*m_block, window, space) : THeadDotRows();
        if (rows.count == 0)
            return m_page.FindDot(window, minimum, maximum, dot);
        THeadDotMarks onRows(m_page, rows, space);
        return onRows.FindDot(window, minimum, maximum, dot);
    }

private:
    IRestMarks& m_page;
    const TStaveBlock* m_block = nullptr;
};

} // namespace

void CPageLocalizer::CommitRests(CRecogPageResult& result)
{
    TRestDotMarks marks(RestMarks(), m_recognizer.GetStaveBlock());
    rests.SetMarks(&marks);
    rests.CommitAll(result, 0);
    rests.SetMarks(&RestMarks());
}

namespace {

// One of the stem's heads stands on the position: a voice's head set beside it there is dotted alone, as
// two dotted heads of one value would share one head.
bool unisonWith(const CLocStem& stem, int position)
{
    for (int k = 0; k < std::clamp(stem.headCount, 0, kMaxStemHeads); ++k)
        if (stem.heads[k].position == position)
            return true;
    return false;
}

} // namespace

// Dots right of the heads, counted as a rest's are: from past the heads, and a quarter space up and down from
// the boxes they were found in, stopping at a rest (its ink is no dot of theirs). Where none stands there, the
// engraver may have set the dots clear of what stands beside the heads: a stem up's flag hanging down to
// them, or the head of another voice a second away set to their right, whose dots share the column; they are
// looked for past those, short of the other voice's own dot.
int CPageLocalizer::CountHeadDots(const CLocStem& stem, int stave)
{
    const int space = RestMarks().Interline(stave);
    if (space <= 0)
        return 0;
    const TRect32& box = stem.headBox;
    const int from = dotsFrom(stem, space);
    TLocMgrData heads;
    heads.stave = stave;
    heads.rect = TRect32{box.left, box.top - space / 4, from, box.bottom + space / 4};
    int limit = std::numeric_limits<int>::max();
    for (int i = 0; i < rests.Count(); ++i) {
        const TRect32& rest = rests.At(i).rect;
        if (rests.At(i).stave == stave && rest.left > from && rest.top < heads.rect.bottom &&
            rest.bottom > heads.rect.top - 3 * space / 10)
            limit = std::min(limit, int(rest.left));
    }
    const TStaveBlock* block = m_recognizer.GetStaveBlock();
    const THeadDotRows rows = block ? headDotRows(stem, stave, from + space / 2, *block) : THeadDotRows();
    // On a page enlarged from a low resolution a dot lost its rim to the thresholding and reads a
    // quarter of a space across; not on a speckled page, whose specks grew with it.
    const int least =
        m_enlargement > kDotsShrunkEnlargement && m_clearSpecks < kSpeckledPage ? (space + 3) / 4 : -1;
    THeadDotMarks onRows(RestMarks(), rows, space, least);
    IRestMarks& marks = rows.count > 0 ? static_cast<IRestMarks&>(onRows) : RestMarks();
    const int dots = CLocMgrRest::CountDots(marks, heads, space, limit);
    if (dots > 0)
        return dots;
    TLocMgrData past = heads;
    int after = 0;
    if (stem.direction > 0 && stem.flagCount > 0 && stem.flagBox.bottom > box.top - space / 4) {
        past.rect.right = std::max(past.rect.right, stem.flagBox.right - space / 5);
        after = stem.flagBox.right;
    }
    if (stave >= 0 && stave < int(m_stores.size()) && m_stores[std::size_t(stave)]) {
        CLocStemStore& store = *m_stores[std::size_t(stave)];
        for (int i = 0; i < store.Count(); ++i) {
            const CLocStem& other = store.At(i);
            if (&other == &stem || other.direction == 0)
                continue;
            for (int h = 0; h < std::clamp(other.headCount, 0, kMaxStemHeads); ++h) {
                const TRect32& head = other.heads[h].rect;
                const bool beside = 2 * head.left >= box.left + box.right && head.left <= from + space / 4 &&
                                    head.right > box.right && head.top < box.bottom && head.bottom > box.top;
                if (!beside || unisonWith(stem, other.heads[h].position))
                    continue;
                past.rect.right = std::max(past.rect.right, dotsFrom(other, space));
                if (head.top + head.bottom > box.top + box.bottom)
                    past.rect.bottom = std::min(past.rect.bottom, box.bottom - 3 * space / 10);
                else
                    past.rect.top = std::max(past.rect.top, box.top + 3 * space / 10);
            }
        }
    }
    return past.rect.right > from ? CLocMgrRest::CountDots(marks, past, space, limit, after) : 0;
}

// Another voice's rest stands above or below a note group in its column, and the measure's columns set
// the voices apart; a rest inside the group's box (its heads and stem) is a misread of the group's ink.
void CPageLocalizer::DropRestsInsideNoteGroups()
{
    for (int i = rests.Count() - 1; i >= 0; --i) {
        const TRestRecord& rest = rests.At(i);
        if (rest.stave < 0 || rest.stave >= int(m_stores.size()) || !m_stores[std::size_t(rest.stave)])
            continue;
        CLocStemStore& store = *m_stores[std::size_t(rest.stave)];
        for (int k = 0; k < store.Count(); ++k) {
            const CLocStem& stem = store.At(k);
            if (stem.headCount <= 0 || stem.direction == 0)
                continue;
            const TRect32& h = stem.headBox;
            const int left = std::min(h.left, stem.stem.left), right = std::max(h.right, stem.stem.right);
            const int top = std::min(h.top, stem.stem.top), bottom = std::max(h.bottom, stem.stem.bottom);
            if (left < rest.rect.right && right > rest.rect.left && top < rest.rect.bottom &&
                bottom > rest.rect.top) {
                rests.RemoveAt(i);
                break;
            }
        }
    }
}

namespace {

// A whole head a quarter wider than every head of the stem and meeting none of them is another voice's whole
// note set beside the chord, never a head of its own that the stem missed.
bool wholeBesideHeads(const CLocStem& stem, const TRect32& head)
{
    const int width = head.right - head.left;
    for (int i = 0; i < std::min(stem.headCount, kMaxStemHeads); ++i) {
        const TRect32& own = stem.heads[i].rect;
        if (Rect32Meets(own, head) || 4 * width < 5 * (own.right - own.left))
            return false;
    }
    return true;
}

} // namespace

// A stem that ends within half a head's height of the head counts too: a head the stem missed is no whole
// note. A stem with heads leaves alone a whole head set beside them, another voice's, which the part's
// finish sets apart from the chords of its column where the measure's time asks for it. A stroke without
// heads that reaches less than two head heights past the head is no stem of a note whose head was missed
// but an accidental's (a natural or sharp set tight against the head).
bool CPageLocalizer::TouchesStem(int stave, const TRect32& head) const
{
    if (stave < 0 || stave >= int(m_stores.size()) || !m_stores[std::size_t(stave)])
        return false;
    CLocStemStore& store = *m_stores[std::size_t(stave)];
    const int reach = std::max(1, (head.right - head.left) / 4);
    const int height = head.bottom - head.top;
    const int rise = height / 2;
    for (int i = 0; i < store.Count(); ++i) {
        const CLocStem& stem = store.At(i);
        const TRect32& s = stem.stem;
        if (s.right < head.left - reach || s.left > head.right + reach || s.bottom < head.top - rise ||
            s.top > head.bottom + rise)
            continue;
        // A stroke off a corner, clear of both the head's rows and its columns, meets no side of it: an
        // accidental's stroke beside the chord's head above.
        const bool beside = s.right < head.left || s.left > head.right;
        const bool apart = s.bottom < head.top || s.top > head.bottom;
        if (beside && apart)
            continue;
        if (stem.headCount > 0 && wholeBesideHeads(stem, head))
            continue;
        if (stem.headCount > 0 || std::max(head.top - s.top, s.bottom - head.bottom) >= 2 * height)
            return true;
    }
    return false;
}

bool CPageLocalizer::IsClaimedBySymbol(TRect32& rect) const
{
    for (const CLocMgr* symbols : std::initializer_list<const CLocMgr*>{&clefs, &keys, &times, &rests})
        if (symbols->IsHit(rect))
            return true;
    return false;
}

void CPageLocalizer::ResetPage()
{
    if (m_swappedOut)
        SwapSavedBitmap();
    trash.Clear();
    clefs.Clear();
    keys.Clear();
    times.Clear();
    barlines.Clear();
    multiRests.Clear();
    stemlessHeads.clear();
    m_clefChanges.clear();
    beams.Clear();
    spanners.Clear();
    arpeggios.Reset();
    for (auto& store : m_stores)
        store.reset();
    if (m_finder)
        m_finder->ResetForStave(-1);
    if (m_candidates)
        m_candidates->Clear();
    for (CLocMgr* manager :
         std::initializer_list<CLocMgr*>{&guitars, &guitarChords, &texts, &rests, &jumps, &graceNotes,
                                         &ossias, &measureRepeats, &longPedals})
        manager->Clear();
    for (CDynamicSymbol& matcher : dynamics)
        matcher.Clear();
    pedalDown.Clear();
    pedalRelease.Clear();
    ottavas.Reset();
    tablature.Reset();
    eraser.Release();
    m_saved.reset();
    m_stavePairs.fill({1, 1});
    m_jumpStave = -1;
}
