#include "recognition/driver/PageRecognizer.h"

#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/LineBreaks.h"

#include "host/QuestionSink.h"
#include "host/settings/PropertiesOwner.h"
#include "images/Gear.h"
#include "images/RasterImage.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/SymbolStage.h"
#include "score/records/PageTemplate.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace {

// Page coordinates are 16-bit and the column encoding holds at most 9990 boundaries per column.
constexpr int kMaxPageWidth = 32767 - 31;
constexpr int kMaxPageHeight = 9990;
constexpr UINT kSettingSegmentFinder = 531;
// Staff lines broken more often than this per 1000 pixels of stave have been broken by the scan.
constexpr double kWholeLineGaps = 5.0;
// Row gaps up to these many page units are closed for the second and third readings: a thin line scanned
// at a tilt breaks at every step of its rows, leaving gaps of up to half a staff space.
constexpr int kBridgedGapUnits[] = {2, 3};
// A later reading that finds as many staves stands for the page when they are longer by more than this
// share: the earlier one stopped tracing them at a gap (a stave then starts at its first barline).
constexpr long kLongerStavesPercent = 2;
// A reading whose staves' lines lie on ink this many percent of their length more than the kept one's
// stands for the page.
constexpr int kMoreInkedLinesPercent = 10;
// Lines found inked along less than this share (in percent) were mostly wiped out: the stubs are asked.
constexpr int kWipedLinesPercent = 50;

// The staves' lengths together, pixels.
long staveLength(const TStaveBlock& block)
{
    long length = 0;
    for (int s = 0; s < block.ValidCount(); ++s)
        length += block.records[s].right - block.records[s].left;
    return length;
}

// Whether `reading`, with as many staves as `best`, follows them farther: longer together by the share,
// or, stave by stave on the same rows and in the same systems, one longer by it and none shorter. A
// single stave the earlier reading lost at a run of dashes weighs little in the sum over a page of eight
// or more; a stave run on into the words beside an indented system leaves its system.
bool followsFarther(const TStaveBlock& reading, const TStaveBlock& best)
{
    if (staveLength(reading) * 100 > staveLength(best) * (100 + kLongerStavesPercent))
        return true;
    constexpr std::int32_t joins = kStaveJoinedBelow | kStaveJoinedAbove;
    bool longer = false;
    for (int s = 0; s < reading.ValidCount(); ++s) {
        const TStaveRecord &a = reading.records[s], &b = best.records[s];
        if (!StavesOverlap(a, b) || (a.systemFlags & joins) != (b.systemFlags & joins))
            return false;
        const long lengthA = a.right - a.left, lengthB = b.right - b.left;
        if (lengthB * 100 > lengthA * (100 + kLongerStavesPercent))
            return false;
        longer = longer || lengthA * 100 > lengthB * (100 + kLongerStavesPercent);
    }
    return longer;
}

// Whether a stave of the block has its lines at `dist8` (1/8 rows), or at twice or half of it, within an
// eighth of it.
bool anyStaveAtDistance(const TStaveBlock& block, int dist8)
{
    for (int s = 0; s < block.ValidCount(); ++s) {
        const TStaveSlice& slice = block.records[s].slices[0];
        const int lines = TStaveRecord::ValidLineCount(slice);
        if (lines < 2)
            continue;
        const int stave8 = 8 * (slice.lineY[lines - 1] - slice.lineY[0]) / (lines - 1);
        for (const int d8 : {dist8, 2 * dist8, dist8 / 2})
            if (8 * std::abs(stave8 - d8) <= d8)
                return true;
    }
    return false;
}

} // namespace

CPageRecognizer::CPageRecognizer(IQuestionSink* questions)
    : m_questions(questions), m_runs(m_info, m_dpiSixth, m_pageUnit),
      m_profiles(std::make_unique<TClampedProjection[]>(4)),
      m_candidates(std::make_unique<TBarlineCandidateTable>())
{
    m_localizer = std::make_unique<CPageLocalizer>(*this);
}

CPageRecognizer::~CPageRecognizer() = default;

void CPageRecognizer::SetLocalizer(std::unique_ptr<CPageLocalizer> localizer)
{
    if (localizer)
        m_localizer = std::move(localizer);
}

void CPageRecognizer::SetResolution(long xPelsPerMeter, long yPelsPerMeter)
{
    // Read as the image library reads the header, which every earlier stage wrote: the levelling stores
    // the resolution it chooses as the library's whole dpi x 39, which a true-metre reading puts a few
    // dots low (300 dpi would be 297).
    SetDpi((DpiFromPelsPerMeter(LONG(xPelsPerMeter)) + DpiFromPelsPerMeter(LONG(yPelsPerMeter)) + 1) / 2);
}

void CPageRecognizer::SetDpi(int dpi)
{
    m_dpi = std::uint16_t(dpi);
    if (m_dpi == 0)
        m_dpi = 300;
    m_pageUnit = std::int16_t(m_dpi < 128 ? 1 : m_dpi / 64);
    m_dpiSixth = std::int16_t(m_dpi / 6);
}

void CPageRecognizer::SetPageSize(int width, int height)
{
    m_info = TPageBitmapInfo();
    if (width < 1 || height < 1 || width > kMaxPageWidth || height > kMaxPageHeight)
        return;
    m_info.width = std::uint16_t(width);
    m_info.height = std::uint16_t(height);
    m_info.bytesPerRow = std::uint16_t((width + 31) / 8 & ~3);
    m_info.imageSize = std::uint32_t(m_info.bytesPerRow) * std::uint32_t(height);
    m_info.blackIsZero = true;
}

bool CPageRecognizer::RecognizePage(TRecogPageJob& job, IProgressSink* progress, CRecogPageResult& result)
{
    struct Release
    {
        CPageRecognizer& recognizer;
        ~Release() { recognizer.ReleaseBuffers(); }
    } release{*this};
    m_runs.Release();
    const BITMAPINFOHEADER* header = job.imageHeader;
    job.failure = EPageFailure::kNone;
    if (!header || header->biBitCount != 1 || header->biSize < sizeof(BITMAPINFOHEADER)) {
        job.failure = EPageFailure::kUnreadable;
        return false;
    }
    // The rows follow the header and its two-entry colour table.
    const BYTE* bits = reinterpret_cast<const BYTE*>(header) + header->biSize + 8;
    SetResolution(header->biXPelsPerMeter, header->biYPelsPerMeter);
    const long height = header->biHeight < 0 ? -long(header->biHeight) : long(header->biHeight);
    SetPageSize(int(std::min<long>(header->biWidth, 0x7fffffff)), int(std::min<long>(height, 0x7fffffff)));
    CPageTemplate page;
    page.SetSizeFromPixels(int(header->biWidth), int(height), m_dpi);

    // A page on which no stave is found (a blank page) is not recognized.
    bool ok = false;
    {
        const CStageClock clock(job.times.prepare);
        ok = PreparePage(bits) != 0 && m_staveBlock && m_staveBlock->ValidCount() > 0;
        job.stavesFound = m_staveBlock ? m_staveBlock->ValidCount() : 0;
        // Mended on the job's page itself, which the symbol stage erases in and reads again.
        BYTE* pageBits = reinterpret_cast<BYTE*>(job.imageHeader) + header->biSize + 8;
        if (ok && MendLineBreaks(m_info, pageBits, *m_staveBlock) > 0)
            ok = m_runs.Rebuild(m_info, bits);
        if (ok && m_stubStaves)
            DrawStemTraces(m_info, pageBits, *m_staveBlock);
        if (ok && m_stubStaves && DrawStaveLines(m_info, pageBits, *m_staveBlock) > 0)
            ok = m_runs.Rebuild(m_info, bits);
    }
    if (!ok)
        job.failure = IsTooSmallForStaves() ? EPageFailure::kTooSmall : EPageFailure::kNoStaves;
    bool begun = false;
    if (ok && m_staveBlock) {
        if (m_staveBlock->pageSkew != 0 && job.firstAttempt) {
            job.skewSlope = m_staveBlock->pageSkew;
            ok = false;
        } else {
            const CStageClock clock(job.times.barlines);
            result.BeginPage(&job, job.pageNumber, page, m_dpi);
            begun = true;
            ok = GetBarlines() != 0;
            result.AddStaves(*m_staveBlock);
            if (ok)
                ok = BuildMeasureColumns(*m_staveBlock, m_barlines.get(), 1, result) != 0;
            if (ok)
                RecordBarlines();
            else
                job.failure = EPageFailure::kNoMeasures;
        }
    }
    if (ok && begun) {
        // The text stage and the commit of the symbols found run inside the symbol stage and keep their
        // own times.
        const double inside = job.times.text + job.times.conversion;
        const auto start = std::chrono::steady_clock::now();
        const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
        if (settings && settings->GetSettingBool(kOssiaSetting))
            LocateOssias(*this, *m_localizer, *m_staveBlock, m_barlines.get(), progress);
        ok = RecognizeSigns(*this, *m_localizer, *m_staveBlock, m_barlines.get(), job, progress, result) > 0;
        if (!ok)
            job.failure = EPageFailure::kError;
        job.times.symbols += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() -
                             (job.times.text + job.times.conversion - inside);
    }
    if (begun) {
        const CStageClock clock(job.times.conversion);
        result.EndPage();
    }
    return ok;
}

bool CPageRecognizer::IsTooSmallForStaves() const
{
    // Five staff lines with their spaces need some rows; a page under an inch and a half at its
    // resolution (or under 300 pixels) is a thumbnail, not a scanned page.
    const int dpi = std::max<int>(m_dpi, 1);
    const int shorter = std::min<int>(m_info.width, m_info.height);
    return shorter < 300 || shorter * 2 < dpi * 3;
}

void CPageRecognizer::RecordBarlines()
{
    CLocMgrBarline& manager = m_localizer->barlines;
    const int u = std::max<int>(m_pageUnit, 1);
    const int staves = std::min(m_staveBlock->ValidCount(), kMaxStaves);
    for (int s = 0; s < staves; ++s) {
        const TBarlineList& list = m_barlines[std::size_t(s)];
        const TBarlineList& pieces = m_spaceBarlines[std::size_t(s)];
        const int count = BarlineCount(list), pieceCount = BarlineCount(pieces);
        for (int i = 1; i < count; ++i) {
            const TBarlineRecord& bar = list.slots[i];
            manager.Add(s, TRect32{bar.left, bar.top, bar.right, bar.bottom});
            for (int j = 1; j < pieceCount; ++j) {
                const TBarlineRecord& piece = pieces.slots[j];
                if (piece.left > bar.left + 2 * u)
                    break;
                if (piece.left >= bar.left - 2 * u)
                    manager.Add(s, TRect32{piece.left, piece.top, piece.right, piece.bottom});
            }
        }
    }
}

int CPageRecognizer::Ask(const CString& text, const CString& caption, unsigned type) const
{
    return m_questions ? m_questions->AskQuestion(text, caption, type)
                       : IQuestionSink::UnansweredResult(type);
}

int CPageRecognizer::RowInk(int y) const
{
    const std::uint16_t* record = m_runs.GetRowRecord(y);
    return record ? record[2] : 0;
}

std::int16_t* CPageRecognizer::Scratch(int values)
{
    if (int(m_scratch.size()) < values)
        m_scratch.resize(std::size_t(values));
    return m_scratch.data();
}

int CPageRecognizer::PreparePage(const BYTE* bits)
{
    if (m_info.width == 0 || !bits) {
        Ask("The page is too large to be recognized.", "MESSAGE", MB_OK | MB_ICONSTOP);
        return 0;
    }
    if (!m_runs.Rebuild(m_info, bits)) {
        Ask("Can't allocate memory for Rle", "MESSAGE", MB_OK | MB_ICONSTOP);
        return 0;
    }
    try {
        if (!m_staveBlock)
            m_staveBlock = std::make_unique<TStaveBlock>();
        m_staveBlock->Clear();
    } catch (const std::bad_alloc&) {
        Ask("Memory", "", MB_OK | MB_ICONSTOP);
        return 0;
    }
    try {
        if (!m_barlines)
            m_barlines = std::make_unique<TBarlineList[]>(kMaxStaves);
        std::fill_n(m_barlines.get(), kMaxStaves, TBarlineList());
    } catch (const std::bad_alloc&) {
        Ask("Memory", "", MB_OK | MB_ICONSTOP);
        return 0;
    }
    try {
        if (!m_spaceBarlines)
            m_spaceBarlines = std::make_unique<TBarlineList[]>(kMaxStaves);
        std::fill_n(m_spaceBarlines.get(), kMaxStaves, TBarlineList());
    } catch (const std::bad_alloc&) {
        Ask("Memory", "", MB_OK | MB_ICONSTOP);
        return 0;
    }
    const int found = FindStaves();
    if (found != 0 && m_staveBlock->ValidCount() > 0 && StaffLineGaps() <= kWholeLineGaps)
        return found;
    // The lines found are broken (or none were found): the staff finder reads the page again with the
    // short gaps of its rows closed, a thin staff line that a scan broke into dashes then crossing the
    // page as one line, first the shorter gaps, then the longer ones too (which may join what should stay
    // apart), and the reading that finds the most staves, or as many and longer, is kept. Later stages
    // read the page as it is.
    TStaveBlock best = *m_staveBlock;
    int bestFound = found;
    // Every reading, to be weighed again on the page as it is.
    std::vector<std::pair<TStaveBlock, int>> readings{{best, found}};
    for (const int units : kBridgedGapUnits) {
        const std::vector<BYTE> bridged = BridgeRowGaps(m_info, bits, units * m_pageUnit, m_pageUnit);
        m_staveBlock->Clear();
        const int bridgedFound =
            !bridged.empty() && m_runs.Rebuild(m_info, bridged.data()) ? FindStaves() : 0;
        const int staves = m_staveBlock->ValidCount(), bestStaves = best.ValidCount();
        const bool better = bridgedFound != 0 &&
                            (staves > bestStaves ||
                             (staves == bestStaves && staves > 0 && followsFarther(*m_staveBlock, best)));
        if (better) {
            best = *m_staveBlock;
            bestFound = bridgedFound;
        }
        if (bridgedFound != 0)
            readings.emplace_back(*m_staveBlock, bridgedFound);
    }
    if (!m_runs.Rebuild(m_info, bits)) {
        Ask("Can't allocate memory for Rle", "MESSAGE", MB_OK | MB_ICONSTOP);
        return 0;
    }
    // A reading of as many staves, as long, whose lines the page inks clearly more stands for it: the plain
    // reading of a coarse tilted scan may take rows of dashes off its lines, among beams, for a stave's
    // lines.
    int bestInk = InkedLinePercent(best);
    for (const auto& [reading, readingFound] : readings) {
        const int ink = InkedLinePercent(reading);
        if (reading.ValidCount() == best.ValidCount() && ink >= bestInk + kMoreInkedLinesPercent &&
            staveLength(reading) * 100 >= staveLength(best) * (100 - kLongerStavesPercent)) {
            best = reading;
            bestFound = readingFound;
            bestInk = ink;
        }
    }
    *m_staveBlock = best;
    // Lines that a blur or a thinning wiped out nearly everywhere: the stubs that the strokes crossing them
    // keep may show more staves than the lines left.
    m_stubStaves = false;
    if (InkedLinePercent(best) < kWipedLinesPercent) {
        int stubDistance8 = 0;
        m_stubStaves = FindStavesByStubs(&stubDistance8) > best.ValidCount();
        if (m_stubStaves)
            return 1;
        *m_staveBlock = best;
        // The letters of a title can stand on five rows at even gaps: on a page whose lines were wiped, a
        // reading none of whose staves is spaced as the stubs stand found such rows, and no stave.
        if (stubDistance8 > 0 && !anyStaveAtDistance(best, stubDistance8))
            m_staveBlock->Clear();
    }
    return bestFound;
}

int CPageRecognizer::InkedLinePercent(const TStaveBlock& block) const
{
    long sum = 0, lines = 0;
    for (int s = 0; s < block.ValidCount(); ++s) {
        const TStaveRecord& record = block.records[s];
        if (record.ValidSliceCount() < 1)
            continue;
        for (int l = 0; l < TStaveRecord::ValidLineCount(record.slices[0]); ++l, ++lines)
            sum += LineInkPercent(record, l);
    }
    return lines ? int(sum / lines) : 0;
}

double CPageRecognizer::StaffLineGaps() const
{
    long gaps = 0, length = 0;
    // A bowed page's lines stray a row or two from the rows between the slices: the line is looked for
    // within half a page unit of them (a row at the lower resolutions).
    const int reach = std::max(m_pageUnit / 2, 1);
    for (int s = 0; s < std::min(m_staveBlock->ValidCount(), kMaxStaves); ++s) {
        const TStaveRecord& record = m_staveBlock->records[s];
        std::array<bool, kMaxSliceLines> inked;
        inked.fill(true);
        for (int x = record.left; x < record.right; ++x, ++length) {
            TStaveSlice slice;
            slice.x = x;
            GetStaveSliceAtX(slice, record);
            for (int l = 0; l < std::min(TStaveRecord::ValidLineCount(slice), kMaxSliceLines); ++l) {
                bool ink = false;
                int start = 0, end = 0;
                for (int dy = -reach; dy <= reach && !ink; ++dy)
                    ink = m_runs.FindRunInRow(x, slice.lineY[l] + dy, start, end) == 0;
                gaps += inked[std::size_t(l)] && !ink;
                inked[std::size_t(l)] = ink;
            }
        }
    }
    return length ? 1000.0 * double(gaps) / double(length) : 0.0;
}

int CPageRecognizer::FindStaves()
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    if (settings && settings->GetSettingBool(kSettingSegmentFinder))
        return FindStavesBySegments();
    const int found = FindStavesClassic();
    if (!m_staveBlock)
        return found;
    // The classic finder takes only lines that cross the page's middle, so a short piece, an example of
    // a measure or two or a system standing to one side is missed there, and it trims a six-line
    // tablature stave to five lines; it reads damaged lines better. The segment finder takes staves of
    // any number of lines wherever they stand: its reading stands for the page when the classic one has
    // no stave, and otherwise gives the classic reading only what it lacks.
    const TStaveBlock classic = *m_staveBlock;
    m_staveBlock->Clear();
    const int bySegments = FindStavesBySegments();
    // Neither finder read a stave: a short system standing to one side whose lines a blur or a thinning
    // mostly wiped keeps too few lines for the segment finder, while the classic finder places wiped
    // lines. It looks for them again where the page's long strokes stand.
    if (classic.ValidCount() == 0 && m_staveBlock->ValidCount() == 0) {
        const int middle = LongStrokesMiddle();
        if (std::abs(middle - m_info.width / 2) > 2 * m_dpiSixth) {
            m_staveBlock->Clear();
            return FindStavesClassicAt(middle);
        }
    }
    if (bySegments != 0 && classic.ValidCount() == 0)
        return bySegments;
    const TStaveBlock segments = *m_staveBlock;
    *m_staveBlock = classic;
    if (bySegments == 0 || AddMissingStaves(*m_staveBlock, segments) == 0)
        return found;
    // The tablature the segment finder read gives the page's string distance: a stave of five lines at that
    // distance under a staff of notes, which specks kept the segment finder from reading, is tablature too.
    if (HasTablatureStave(*m_staveBlock))
        CompleteWipedTablature(*m_staveBlock);
    // The systems are joined again over the staves as they now stand together.
    GetSystems();
    MeasurePageSkew(*m_staveBlock);
    m_staveBlock->currentIndex = 0;
    return found;
}

int CPageRecognizer::LongStrokesMiddle() const
{
    std::vector<int> centres;
    const int leastLength = 4 * m_dpiSixth;
    for (int y = 0; y < m_info.height; ++y) {
        const std::span<const std::uint16_t> pairs = RunPairs(m_runs.GetRowRecord(y));
        for (std::size_t k = 0; k + 1 < pairs.size(); k += 2)
            if (pairs[k + 1] - pairs[k] >= leastLength)
                centres.push_back((pairs[k] + pairs[k + 1]) / 2);
    }
    if (centres.empty())
        return m_info.width / 2;
    auto median = centres.begin() + std::ptrdiff_t(centres.size() / 2);
    std::nth_element(centres.begin(), median, centres.end());
    return *median;
}

int CPageRecognizer::FindStavesClassicAt(int middle)
{
    m_finderMiddle = middle;
    if (!m_staveBlock)
        return 0;
    try {
        if (!m_workStaves)
            m_workStaves = std::make_unique<TWorkStave[]>(kWorkStaves);
        std::fill_n(m_workStaves.get(), kWorkStaves, TWorkStave());
    } catch (const std::bad_alloc&) {
        Ask("Memory", "", MB_OK | MB_ICONSTOP);
        return 0;
    }
    try {
        if (!m_longRuns)
            m_longRuns = std::make_unique<TLongRunList>();
        *m_longRuns = TLongRunList();
    } catch (const std::bad_alloc&) {
        Ask("Can't allocate memory for longRuns", "MESSAGE", MB_OK);
        return 0;
    }
    try {
        m_scratch.assign(1250, 0);
    } catch (const std::bad_alloc&) {
        Ask("Memory", "", MB_OK | MB_ICONSTOP);
        return 0;
    }
    TLongRunList& list = *m_longRuns;
    if (CollectLongRuns(list) <= 0) {
        ReleaseFinderBuffers();
        return 0;
    }
    ExtendLongRuns(list, 3);
    DropShortLongRuns(list, list[0].w[kRunsMeanLength] / 8);
    MergeCloseLongRuns(list);
    ExtendLongRuns(list, 3);
    ExtendLongRuns(list, 3);
    const int mean = list[0].w[kRunsMeanLength];
    const int w = m_info.width;
    DropShortLongRuns(list, mean < w / 2 ? mean / 5 : mean < 2 * w / 3 ? mean / 3 : mean / 2);
    EstimateLineDistance(list);
    AssembleStaves(list);
    m_workStaves[0].w[0] = 0;
    list[0].w[kRunsCountCopy] = 0;
    m_staveBlock->currentIndex = 0;
    ReleaseFinderBuffers();
    return 1;
}

void CPageRecognizer::ReleaseFinderBuffers()
{
    std::vector<std::int16_t>().swap(m_scratch);
    m_workStaves.reset();
    m_longRuns.reset();
}

void CPageRecognizer::ReleaseBuffers()
{
    m_staveBlock.reset();
    m_workStaves.reset();
    m_runs.Release();
    m_longRuns.reset();
    m_barlines.reset();
    m_spaceBarlines.reset();
    std::vector<std::int16_t>().swap(m_scratch);
    std::vector<std::int16_t>().swap(m_columnProfile);
}

bool CPageRecognizer::ClipRectToPage(TRect16& result, const TRect16& rect) const
{
    if (IsRect16Empty(rect))
        return false;
    TRect16 clipped = rect;
    clipped.left = std::max<std::int16_t>(clipped.left, 0);
    clipped.top = std::max<std::int16_t>(clipped.top, 0);
    clipped.right = std::int16_t(std::min<int>(clipped.right, m_info.width));
    clipped.bottom = std::int16_t(std::min<int>(clipped.bottom, m_info.height));
    result = clipped;
    return !IsRect16Empty(result);
}

bool CPageRecognizer::InflateRectInsidePage(TRect16& rect, std::int16_t dx, std::int16_t dy) const
{
    rect.left = std::int16_t(rect.left - dx);
    rect.top = std::int16_t(rect.top - dy);
    rect.right = std::int16_t(rect.right + dx);
    rect.bottom = std::int16_t(rect.bottom + dy);
    const TRect16 grown = rect;
    ClipRectToPage(rect, rect);
    return std::memcmp(&grown, &rect, sizeof rect) == 0;
}

bool ReleasePageImage(CGear*& holder)
{
    if (!holder || !holder->GetImageBits())
        return false;
    holder->ClearImages();
    holder = nullptr;
    return true;
}
