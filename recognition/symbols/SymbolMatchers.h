#pragma once
// The dynamics and pedal marks: one matcher per mark, which is also the manager of the marks of its kind
// found on the page. A matcher compares a blob's features 37 to 42 with its reference values (smaller
// distances are better, -1 refuses), keeps the accepted blobs, and commits them as dynamics or pedal
// elements of the level its mark's name gives.

#include "recognition/symbols/BlobFeatures.h"
#include "recognition/symbols/LocMgr.h"

#include <cstdint>

class CRunLengthImage;
struct TStaveBlock;

// The marks in the order the free-symbol search asks them.
enum class EMark { PPPP, PPP, PP, P, MP, FP, MF, F, FF, FFF, FFFF, SF, SFZ, Ped, Star };
constexpr int kDynamicMarks = 13;

// What a matcher looks at besides the blob: the page and its staves.
struct TMatchContext
{
    const CRunLengthImage& runs;
    const TStaveBlock& staves;
};

// What a mark is compared with: the id of its name, six reference features (when it has them) and the
// largest distance it accepts.
struct TMarkReference
{
    std::uint32_t stringId = 0;
    bool hasValues = false;
    std::int32_t values[6] = {};
    std::int32_t maximum = 0;
};
const TMarkReference& MarkReference(EMark mark);

class CSymbol : public CLocMgrPlain
{
public:
    explicit CSymbol(EMark mark) : m_mark(mark) {}
    EMark Mark() const { return m_mark; }
    std::uint32_t StringId() const { return MarkReference(m_mark).stringId; }
    // The distance of the features from the reference, truncated; -1 beyond the largest accepted or for a
    // mark without reference values.
    int Distance(const TBlobFeatures& features) const;
    // The blob's distance from this mark when it passes the mark's size gates and shape tests, or -1.
    // The marks ending in an f are judged on the glyph's box fitted on the page (DynamicsFit.h), which
    // becomes the blob when they take it (the zone search may have cut out a piece of the glyph); the
    // marks without reference values refuse all.
    int Match(TRect32& blob, const TBlobFeatures& features, int stave, const TMatchContext& context) const;
    void Add(int stave, const TRect32& rect) { AddRecord(stave, rect, 0); }

private:
    EMark m_mark;
};

class CDynamicSymbol : public CSymbol
{
public:
    using CSymbol::CSymbol;
    void Commit(int i, CRecogPageResult& result, int cursor) override;
    // The dynamics level of a mark's name id; 5 (piano) for an id not in the table.
    static int LevelOf(std::uint32_t stringId);
};

class CPedalSymbol : public CSymbol
{
public:
    using CSymbol::CSymbol;
    // The pedal-down sign presses (kind 1), the star releases (kind 0).
    void Commit(int i, CRecogPageResult& result, int cursor) override;
};
