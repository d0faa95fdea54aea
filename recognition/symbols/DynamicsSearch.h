#pragma once
// The dynamics recognizer of the free-symbol search: a blob not seen and not claimed yet is described and
// offered to the dynamics and pedal matchers; the nearest one under the largest accepted distance keeps
// it. A p may be the right half of an mp, fp or pp, and an f of an mf or sf, so the blob widened to the left
// is tried for those first. Its own records are the rectangles already described, which are not tried again.

#include "recognition/symbols/BlobFeatures.h"
#include "recognition/symbols/FreeSymbolSearch.h"
#include "recognition/symbols/LocMgr.h"
#include "recognition/symbols/SymbolMatchers.h"

#include <initializer_list>
#include <vector>

class CPageLocalizer;
class CRunLengthImage;
struct TStaveBlock;

// The recognition option "&Pedals": the free-symbol search also looks for pedal marks.
constexpr unsigned kPedalsSetting = 522;

class CDynamicsSearch : public CLocMgrPlain, public IBlobRecognizer
{
public:
    static constexpr int kMaxDistance = 80;

    // With `pedals` (the recognition option for pedal marks) the two pedal matchers are asked too.
    CDynamicsSearch(CPageLocalizer& localizer, const CRunLengthImage& runs, const TStaveBlock& staves,
                    bool pedals);

    // The second look, on a copy of the page with the note groups wiped: only blobs beside one of
    // `groups` (the wiped heads and stems) are tried, and a mark found there takes the place of a p or f
    // recorded inside it (a letter the first look cut off a mark that touched a note).
    void LookBeside(const std::vector<TRect32>* groups) { m_groups = groups; }

    // True when a matcher took the blob; the rectangle becomes the mark's.
    bool TryBlob(TRect32& rect, int stave);
    bool Accept(TRect32& rect, int stave) override { return TryBlob(rect, stave); }
    void Sort() override {}
    int CommitAll(CRecogPageResult&, int) override { return Count(); }

    int Tried() const { return m_tried; }
    int SeenAgain() const { return m_seen; }

private:
    bool claimed(const TRect32& rect) const;
    bool besideGroup(const TRect32& rect) const;
    // Adds the mark; in the second look it is refused when it overlaps a mark other than a p or f it holds
    // whole.
    bool record(CSymbol& matcher, int stave, const TRect32& rect, bool dropInside);
    void dropLettersInside(const TRect32& mark, int stave);
    TRect32 takeInTouchingInk(TRect32 mark, int stave) const;
    // The matchers asked in their order for a described blob; the rectangle becomes the mark's.
    bool matchDescribed(const TRect32& described, const TBlobFeatures& features, int stave, TRect32& rect);
    // The blob ending in `letter` (p or f) widened to the left to a two-letter mark, recorded when one
    // matches; the rectangle becomes the mark's.
    bool widened(const TRect32& described, EMark letter, int stave, TRect32& rect);
    // The nearest of the marks to a described blob below the limit, or null; `matched` becomes the blob's
    // rectangle as that mark takes it.
    CSymbol* nearest(std::initializer_list<int> marks, const TRect32& described, const TBlobFeatures& features,
                     int stave, int& limit, TRect32& matched) const;

    CPageLocalizer& m_localizer;
    const CRunLengthImage& m_runs;
    const TStaveBlock& m_staves;
    bool m_pedals;
    const std::vector<TRect32>* m_groups = nullptr;
    int m_tried = 0;
    int m_seen = 0;
};
