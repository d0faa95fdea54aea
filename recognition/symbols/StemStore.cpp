/*
 * Holds one stave's stems in a fixed array and derives the stave measurements they are examined
 * with. The context has to be set up before candidates are added; adding them also attaches the
 * work buffers, which a reset detaches again. Each new stem is examined as it is appended, and
 * later passes go over the held stems with the same context. Insertion and removal keep the held
 * stems contiguous from slot 0, so indices and references to slots do not survive them.
 */
#include "recognition/symbols/StemStore.h"

#include "host/settings/PropertiesOwner.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/LocExc.h"

#include <algorithm>

namespace {
constexpr UINT kSettingHeavyBeams = 521;
}

void TStaveContext::Clear()
{
    // Height and tilt keep their old values until the next Setup; the zero flag is what makes
    // AddCandidates refuse the context.
    setup = 0;
    stave = nullptr;
    page = nullptr;
    first = second = third = TRunningAverage();
    workBuffers = nullptr;
}

void TStaveContext::Setup(const TStaveRecord* record, const TPageBitmapInfo* pageInfo, int a, int b)
{
    setup = 1;
    stave = record;
    page = pageInfo;
    const int slices = record ? record->ValidSliceCount() : 0;
    const TStaveSlice* middle = slices > 0 ? &record->slices[slices / 2] : nullptr;
    const int middleLines = middle ? TStaveRecord::ValidLineCount(*middle) : 0;
    const int d = record ? record->lineDistance : 0;
    if (middleLines > 0) {
        int top = middle->lineY[0];
        int bottom = middle->lineY[middleLines - 1];
        if (middleLines <= 3) {
            // Records of the classic finder keep no distance in their slices.
            const int distance = middle->lineDistance > 0 ? middle->lineDistance : d;
            top -= distance;
            bottom += distance;
        }
        height = bottom - top;
    } else {
        height = 4 * a;
    }
    const int n = slices > 0 ? TStaveRecord::ValidLineCount(record->slices[0]) : 0;
    int t = record ? record->lineThickness : 0;
    // Five lines with height 64 and a recorded thickness of 3 give t = 6, u = 5, h = 8 and c = 7;
    // the heavy-beam setting raises c to 9.
    if (n >= 3)
        t = std::max(t, (height + n) / (2 * n));
    else
        t = std::max(t, 2 * d / 5);
    const int u = (3 * t + 2) / 5 + 1;
    const int h = n >= 3 ? (height + n - 1) / (2 * n - 2) : (d + 1) / 2;
    int c = (h + u + 1) / 2;
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    if (settings && settings->GetSettingBool(kSettingHeavyBeams))
        c = c * 13 / 10;
    // A count of 1 makes each initial mean weigh as much as one later sample.
    first = {a, 1, a};
    second = {b, 1, b};
    third = {c, 1, c};
    tilt = 0.0;
    // Thrown this late so that a caller who catches it still has the height and averages; it also
    // keeps a null record from being read below.
    if (slices < 2)
        throw CLocExc_BadStaveParamsCut();
    // Rows per column, positive when the stave descends to the right: 20 rows over 2000 columns
    // give 0.01.
    if (record->left < record->right)
        tilt = double(record->slices[slices - 1].lineY[0] - record->slices[0].lineY[0]) /
               double(record->right - record->left);
}

static void addSample(TRunningAverage& average, int v)
{
    ++average.count;
    average.sum += v;
    // Adding half the count rounds to nearest: 16 followed by 19 gives (35 + 1) / 2 = 18.
    average.mean = (average.sum + average.count / 2) / average.count;
}

void TStaveContext::AddFirstSample(int v)
{
    addSample(first, v);
}

void TStaveContext::AddSecondSample(int v)
{
    addSample(second, v);
}

void TStaveContext::AddThirdSampleRanked(int v, int rank)
{
    // Ranks 0 to 3 count as 4, 3, 2 and 1 samples, and later ranks are ignored.
    const int w = 4 - rank;
    if (w <= 0)
        return;
    third.count += w;
    third.sum += w * v;
    third.mean = (third.sum + third.count / 2) / third.count;
}

void TStaveContext::ResetThirdAverage(int v)
{
    third = {v, 1, v};
}

void TStaveContext::ClampRect(TRect32& rect) const
{
    if (!page)
        return;
    // The limits are the last column and row, so a rectangle wholly beyond an edge collapses to no
    // width or height. The lower bound of 0 keeps the clamp range valid for an empty page.
    const int w = std::max(int(page->width) - 1, 0), h = std::max(int(page->height) - 1, 0);
    rect.left = std::clamp(rect.left, 0, w);
    rect.right = std::clamp(rect.right, 0, w);
    rect.top = std::clamp(rect.top, 0, h);
    rect.bottom = std::clamp(rect.bottom, 0, h);
}

std::int16_t* TStaveContext::GetWorkBuffer(int k) const
{
    if (!workBuffers)
        throw CLocExc_BadStaveParamsTrBuf();
    if (k < 0 || k >= kContextWorkBuffers)
        throw CLocExc_BadStaveParamsTrBufNum(k);
    return workBuffers[k];
}

int TStaveContext::ProfileWords() const
{
    return page ? 4 * std::max({int(page->width), int(page->height), 1}) : 0;
}

CLocStemStore::CLocStemStore(CPageLocalizer* owner)
{
    for (CLocStem& stem : m_stems)
        stem.SetOwner(owner);
    Reset();
}

std::unique_ptr<CLocStemStore> CLocStemStore::Create(CPageLocalizer* owner)
{
    return std::make_unique<CLocStemStore>(owner);
}

void CLocStemStore::Reset()
{
    m_count = 0;
    m_context.Clear();
    for (CLocStem& stem : m_stems)
        stem.Reset();
}

CLocStem& CLocStemStore::At(int i)
{
    if (i < 0 || i >= kStemStoreSlots)
        throw CLocExc_BadNumStem(i);
    return m_stems[std::size_t(i)];
}

void CLocStemStore::InsertAt(int i, const CLocStem& stem)
{
    if (i < 0 || i > std::min(m_count, kStemStoreFull))
        throw CLocExc_BadNumStem(i);
    if (m_count >= kStemStoreSlots)
        throw CLocExc_NoEmptyStem();
    const CLocStem copy = stem; // the record may be one of the slots that move
    // Runs from the last record down, so none is overwritten before it has moved; the count test
    // above leaves room for the extra slot.
    std::move_backward(m_stems.begin() + i, m_stems.begin() + m_count, m_stems.begin() + m_count + 1);
    m_stems[std::size_t(i)] = copy;
    ++m_count;
}

void CLocStemStore::RemoveAt(int i)
{
    if (i < 0 || i >= m_count)
        throw CLocExc_BadNumStem(i);
    std::move(m_stems.begin() + i + 1, m_stems.begin() + m_count, m_stems.begin() + i);
    --m_count;
    // The vacated slot still holds old data, and AddCandidates sets only two rectangles before
    // examining a reused slot.
    m_stems[std::size_t(m_count)].Reset();
}

void CLocStemStore::InsertByLeft(CLocStem& stem)
{
    if (m_count < 0 || m_count >= kStemStoreFull)
        return;
    // Copied first because the shifting below would overwrite a record that lies in this store.
    const CLocStem copy = stem;
    int slot = m_count;
    // Relies on the store being in descending order already. An equal left x stops the walk, so
    // the new stem lands after its equals: 50 put into 90, 50, 20 takes slot 2.
    while (slot > 0 && m_stems[std::size_t(slot - 1)].stem.left < copy.stem.left) {
        m_stems[std::size_t(slot)] = m_stems[std::size_t(slot - 1)];
        --slot;
    }
    m_stems[std::size_t(slot)] = copy;
    ++m_count;
    m_stems[std::size_t(slot)].transferMark = 1;
    stem.transferMark = 1;
}

bool CLocStemStore::FindContaining(const TRect32& rect) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_stems[std::size_t(i)].IsInMarkZone(rect))
            return true;
    return false;
}

void CLocStemStore::AddCandidates(std::int16_t* const* workBuffers, const TStemCandidateList& list)
{
    if (!m_context.setup)
        throw CLocExc_BadStaveParams();
    m_context.workBuffers = workBuffers;
    const int n = std::clamp<int>(list.count, 0, kMaxStemCandidates);
    for (int k = 0; k < n; ++k) {
        const TRect16& r = list.rects[k];
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        if (m_count >= kStemStoreFull || m_count < 0)
            throw CLocExc_NoEmptyStem();
        // Counted before it is examined, so a stem whose examination throws stays in the store,
        // while the exception ends the loop and the remaining candidates are not added.
        CLocStem& stem = m_stems[std::size_t(m_count++)];
        stem.stem = TRect32{r.left, r.top, r.right, r.bottom};
        stem.second = stem.stem;
        stem.Examine(m_context);
    }
}

void CLocStemStore::ExamineAll()
{
    for (int i = 0; i < m_count; ++i) {
        try {
            // Unlike in AddCandidates, a failing stem does not stop those after it; exceptions of
            // other types still leave the loop.
            m_stems[std::size_t(i)].Examine(m_context);
        } catch (const CLocExc&) {
        }
    }
}

void CLocStemStore::RecogniseHeadsAll()
{
    for (int i = 0; i < m_count; ++i) {
        try {
            m_stems[std::size_t(i)].RecognizeHeads(m_context);
        } catch (const CLocExc&) {
        }
    }
}
