#include "recognition/symbols/PageLocalizer.h"

#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/ClefLocator.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/StemCandidates.h"
#include "recognition/symbols/WholeHeads.h"
#include "recognition/symbols/WorkBuffers.h"

#include <algorithm>
#include <new>

namespace {

// Blobs of ink off the staff lines in a zone: runs of columns that hold ink away from the line rows, each
// with the rows that ink spans. Open heads are thin in every column, so a blob is any such ink at all.
std::vector<TRect16> offLineBlobs(const CRunLengthImage& runs, const TStaveRecord& record, int left, int top,
                                  int right, int bottom)
{
    std::vector<TRect16> blobs;
    const TPageBitmapInfo& info = runs.GetInfo();
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, int(info.width));
    bottom = std::min(bottom, int(info.height));
    if (right <= left || bottom <= top)
        return blobs;
    TStaveSlice slice;
    slice.x = (left + right) / 2;
    GetStaveSliceAtX(slice, record);
    const int lines = TStaveRecord::ValidLineCount(slice);
    const int halo = std::max(record.lineThickness / 2, 1) + 1;
    const auto onLine = [&](int y) {
        for (int l = 0; l < lines; ++l)
            if (std::abs(y - slice.lineY[l]) <= halo)
                return true;
        return false;
    };
    TRect16 blob;
    bool open = false;
    for (int x = left; x < right; ++x) {
        int first = -1, last = -1;
        for (int y = top; y < bottom;) {
            int start = 0, end = 0;
            const bool black = runs.FindRunInColumn(x, y, start, end) == 0;
            end = std::clamp(end, y + 1, bottom);
            if (black)
                for (int r = y; r < end; ++r)
                    if (!onLine(r)) {
                        first = first < 0 ? r : first;
                        last = r;
                    }
            y = end;
        }
        if (first >= 0) {
            if (!open)
                SetRect16(blob, x, first, x + 1, last + 1);
            blob.right = std::int16_t(x + 1);
            blob.top = std::int16_t(std::min<int>(blob.top, first));
            blob.bottom = std::int16_t(std::max<int>(blob.bottom, last + 1));
            open = true;
        } else if (open) {
            blobs.push_back(blob);
            open = false;
        }
    }
    if (open)
        blobs.push_back(blob);
    return blobs;
}

bool meets(const TRect32& a, const TRect32& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

} // namespace

void CLocMgr::AddRecord(int stave, const TRect32& rect, int value)
{
    m_records.push_back(TLocMgrData{stave, rect, value});
}

void CLocMgr::Sort()
{
    std::stable_sort(m_records.begin(), m_records.end(), [](const TLocMgrData& a, const TLocMgrData& b) {
        return a.stave != b.stave ? a.stave < b.stave : a.rect.left < b.rect.left;
    });
}

void CLocMgr::CommitAll(CRecogPageResult& result)
{
    Sort();
    int selected = -1;
    for (const TLocMgrData& record : m_records) {
        if (record.stave != selected) {
            if (!result.SelectStave(0, record.stave))
                continue;
            selected = record.stave;
        }
        Commit(result, record);
    }
}

void CLocMgrClef::Commit(CRecogPageResult& result, const TLocMgrData& record)
{
    result.AddClef(0, record.rect.left, record.rect.top, record.rect.right, record.rect.bottom, record.value);
}

void CLocMgrBarline::AddSorted(int stave, const TRect32& rect)
{
    auto at = m_records.end();
    while (at != m_records.begin()) {
        const TLocMgrData& before = *(at - 1);
        if (before.stave < stave || (before.stave == stave && before.rect.left <= rect.left))
            break;
        --at;
    }
    m_records.insert(at, TLocMgrData{stave, rect, 0});
}

void CLocMgrKeySign::AddKey(int stave, bool flats, int count, const TRect16* rects)
{
    TKeySignRecord record;
    record.stave = stave;
    record.flats = flats;
    record.count = count;
    const int n = rects ? std::clamp(count, 0, 8) : 0;
    bool first = true;
    for (int i = 0; i < n; ++i) {
        record.accidentals[i] = rects[i];
        const TRect16& r = rects[i];
        if (first) {
            record.rect = TRect32{r.left, r.top, r.right, r.bottom};
            first = false;
        } else {
            record.rect.left = std::min<std::int32_t>(record.rect.left, r.left);
            record.rect.top = std::min<std::int32_t>(record.rect.top, r.top);
            record.rect.right = std::max<std::int32_t>(record.rect.right, r.right);
            record.rect.bottom = std::max<std::int32_t>(record.rect.bottom, r.bottom);
        }
    }
    m_records.push_back(record);
}

void CLocMgrKeySign::CommitAll(CRecogPageResult& result)
{
    std::stable_sort(m_records.begin(), m_records.end(),
                     [](const TKeySignRecord& a, const TKeySignRecord& b) {
                         return a.stave != b.stave ? a.stave < b.stave : a.rect.left < b.rect.left;
                     });
    for (const TKeySignRecord& record : m_records) {
        if (!result.SelectStave(0, record.stave))
            continue;
        result.AddKeySignature(0, record.rect.left, record.rect.top, record.rect.right, record.rect.bottom,
                               record.flats ? 32 : 128, record.count);
    }
}

void CLocMgrTimeSign::Add(bool firstOfSystem, int stave, const TRect32& rect, int numerator, int denominator)
{
    if (firstOfSystem || m_records.empty()) {
        TTimeSignRecord record;
        record.stave = stave;
        record.rect = rect;
        record.numerator = numerator;
        record.denominator = denominator;
        record.rects.push_back(rect);
        record.staves.push_back(stave);
        m_records.push_back(std::move(record));
        return;
    }
    TTimeSignRecord& last = m_records.back();
    if (last.numerator != numerator || last.denominator != denominator ||
        int(last.rects.size()) >= kTimeSignRects)
        return;
    last.rects.push_back(rect);
    last.staves.push_back(stave);
    last.rect.left = std::min(last.rect.left, rect.left);
    last.rect.top = std::min(last.rect.top, rect.top);
    last.rect.right = std::max(last.rect.right, rect.right);
    last.rect.bottom = std::max(last.rect.bottom, rect.bottom);
}

void CLocMgrTimeSign::CommitAll(CRecogPageResult& result)
{
    for (const TTimeSignRecord& record : m_records)
        for (std::size_t i = 0; i < record.rects.size(); ++i) {
            if (!result.SelectStave(0, record.staves[i]))
                continue;
            const TRect32& r = record.rects[i];
            result.AddTimeSignature(0, r.left, r.top, r.right, r.bottom, record.numerator,
                                    record.denominator);
        }
}

CPageLocalizer::CPageLocalizer(CPageRecognizer& recognizer) : m_recognizer(recognizer) {}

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
    for (int i = 0; i < clefs.Count(); ++i)
        if (meets(clefs.At(i).rect, rect)) {
            rect = clefs.At(i).rect;
            return true;
        }
    return false;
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

void CPageLocalizer::LocateFretboardDiagrams(const TStaveRefs&, std::int16_t* const*, int) {}

// The ossia test belongs to the other share of the localizer; until it is built no ossia is found.
bool CPageLocalizer::TestOssiaMeasure(const TStaveRefs&, const std::int16_t*, int)
{
    return false;
}

// The free-symbol scanner's share that is built: every blob of ink off the staff lines in every measure is
// offered to the stemless head finder; the heads found are kept for the stemless groups.
void CPageLocalizer::ScanFreeSymbols(TRecogPageJob&, TStaveBlock& block, IProgressSink*)
{
    TBarlineList* table = m_recognizer.GetBarlineTable();
    if (!table)
        return;
    TWholeHeadFinder finder(m_recognizer.GetRunLengthImage(), block);
    const int staves = std::min(block.ValidCount(), kMaxStaves);
    for (int s = 0; s < staves; ++s) {
        const TStaveRecord& record = block.records[s];
        const TStaveRefs refs{&record, s > 0 ? &block.records[s - 1] : nullptr,
                              s + 1 < staves ? &block.records[s + 1] : nullptr};
        const TBarlineList& list = table[s];
        const int count = BarlineCount(list);
        std::int16_t zones[16] = {};
        for (int m = 1; m <= count; ++m) {
            zones[kZoneStartX] = 0;
            if (!BuildMeasureZones(m_recognizer, m, refs, zones, list))
                break;
            const std::vector<TRect16> blobs =
                offLineBlobs(m_recognizer.GetRunLengthImage(), record, zones[kZoneOn], zones[kZoneOn + 1],
                             zones[kZoneOn + 2], zones[kZoneOn + 3]);
            for (TRect16 blob : blobs) {
                if (!finder.FindStemlessHeads(blob, s))
                    continue;
                for (int h = 0; h < finder.GetFoundCount(); ++h)
                    stemlessHeads.push_back(
                        TStemlessHead{s, finder.GetHead(h), finder.GetPosition(h), finder.LedgerCount()});
            }
        }
    }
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

bool CPageLocalizer::TestMultiRestMeasure(const TStaveRecord&, const std::int16_t*, TRect32&, int&)
{
    return false;
}

void CPageLocalizer::FindJumpSigns(const TStaveRecord&, const std::int16_t*, std::int16_t* const*, int) {}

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

void CPageLocalizer::MoveStemsToNeighbourStaves() {}

void CPageLocalizer::ExamineStems()
{
    try {
        for (auto& store : m_stores)
            if (store)
                store->ExamineAll();
    } catch (const CLocExc&) {
    }
}

void CPageLocalizer::LocateBeams() {}

void CPageLocalizer::RecognizeHeads()
{
    try {
        for (auto& store : m_stores)
            if (store)
                store->RecogniseHeadsAll();
    } catch (const CLocExc&) {
    }
}

void CPageLocalizer::LocateBeamedNotes() {}
void CPageLocalizer::LocateGraceNotes() {}
void CPageLocalizer::ReadTablature(TRecogPageJob&, TStaveBlock&, IProgressSink*) {}
void CPageLocalizer::FindOttavaLines(TRecogPageJob&, TStaveBlock&, IProgressSink*) {}
void CPageLocalizer::EraseRecognizedSymbols(TRecogPageJob&, TStaveBlock&) {}
void CPageLocalizer::ScanFreeSymbolsAgain(TRecogPageJob&, TStaveBlock&, IProgressSink*) {}
void CPageLocalizer::LocateSpanners(TRecogPageJob&, TStaveBlock&, std::int16_t* const*) {}
void CPageLocalizer::DropDynamicsInsideWords(CTextRecognizer&) {}

void CPageLocalizer::CommitAll(CRecogPageResult& result)
{
    keys.CommitAll(result);
    times.CommitAll(result);
    clefs.CommitAll(result);
}

void CPageLocalizer::ResetPage()
{
    trash.Clear();
    clefs.Clear();
    keys.Clear();
    times.Clear();
    barlines.Clear();
    multiRests.Clear();
    stemlessHeads.clear();
    m_clefChanges.clear();
    for (auto& store : m_stores)
        store.reset();
    if (m_finder)
        m_finder->ResetForStave(-1);
    if (m_candidates)
        m_candidates->Clear();
}
