#include "recognition/symbols/DynamicsSearch.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/symbols/BlobFeatures.h"
#include "recognition/symbols/PageLocalizer.h"

CDynamicsSearch::CDynamicsSearch(CPageLocalizer& localizer, const CRunLengthImage& runs,
                                 const TStaveBlock& staves, bool pedals)
    : m_localizer(localizer), m_runs(runs), m_staves(staves), m_pedals(pedals)
{
}

bool CDynamicsSearch::claimed(const TRect32& rect) const
{
    for (int mark = 0; mark <= int(EMark::Star); ++mark) {
        TRect32 query = rect;
        if (m_localizer.MarkMatcher(EMark(mark)).IsHit(query))
            return true;
    }
    return false;
}

CSymbol* CDynamicsSearch::nearest(std::initializer_list<int> marks, const TRect32& described,
                                  const TBlobFeatures& features, int stave, int& limit) const
{
    const TMatchContext context{m_runs, m_staves};
    CSymbol* best = nullptr;
    for (int mark : marks) {
        CSymbol& matcher = m_localizer.MarkMatcher(EMark(mark));
        const int d = matcher.Match(described, features, stave, context);
        if (d >= 0 && d < limit) {
            best = &matcher;
            limit = d;
        }
    }
    return best;
}

bool CDynamicsSearch::TryBlob(TRect32& rect, int stave)
{
    ++m_tried;
    for (int i = 0; i < Count(); ++i) {
        const TLocMgrData& seen = At(i);
        if (seen.stave == stave && seen.rect.left <= rect.left && seen.rect.top <= rect.top &&
            seen.rect.right >= rect.right && seen.rect.bottom >= rect.bottom) {
            ++m_seen;
            return false;
        }
    }
    if (claimed(rect))
        return false;
    TRect32 described = rect;
    TBlobFeatures features;
    if (!DescribeBlob(m_runs, described, features)) {
        AddRecord(stave, rect, 0);
        return false;
    }
    if (claimed(described))
        return false;
    AddRecord(stave, described, 0);

    int limit = kMaxDistance;
    using M = EMark;
    CSymbol* best =
        nearest({int(M::PPPP), int(M::PPP), int(M::PP), int(M::P)}, described, features, stave, limit);
    if (best && best->Mark() == M::P) {
        // The right half of a two-letter mark: the blob doubled to the left, within the page.
        TRect32 doubled{2 * described.left - described.right, described.top, described.right, described.bottom};
        TBlobFeatures pairFeatures;
        int wider = kMaxDistance;
        CSymbol* pair = nullptr;
        if (DescribeBlob(m_runs, doubled, pairFeatures))
            pair = nearest({int(M::PP), int(M::MP), int(M::FP)}, doubled, pairFeatures, stave, wider);
        if (pair) {
            pair->Add(stave, doubled);
            rect = doubled;
            return true;
        }
    }
    std::initializer_list<int> rest = {int(M::MP), int(M::FP),   int(M::MF), int(M::F),   int(M::FF),
                                       int(M::FFF), int(M::FFFF), int(M::SF), int(M::SFZ)};
    if (CSymbol* other = nearest(rest, described, features, stave, limit))
        best = other;
    if (m_pedals)
        if (CSymbol* pedal = nearest({int(M::Ped), int(M::Star)}, described, features, stave, limit))
            best = pedal;
    if (!best)
        return false;
    best->Add(stave, described);
    rect = described;
    return true;
}
