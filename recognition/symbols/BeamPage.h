#pragma once
// One beam candidate of the beam localizer (`CLocBeamPage`): the beam's geometry, which the localizer
// measures, and the list of at most 32 stems that belong to it, each named by stave, stem index and the
// end of the stem the beam lies at.

#include "recognition/driver/Rect16.h"

#include <cstdint>

class CLocStem;
class CPageLocalizer;
struct TStaveContext;

constexpr int kBeamStems = 32;

struct TBeamGeometry
{
    std::int32_t left = 0, leftY = 0, right = 0, rightY = 0;
    // The beam's other edge lies at y + thickness: negative puts it above.
    std::int32_t thickness = 0;
    double slope = 0.0; // change of y per pixel of x
    CPageLocalizer* owner = nullptr;
    double extra = 0.0;
    std::int32_t words[3] = {};
};

struct TBeamStemEntry
{
    std::int32_t stave = -1;
    std::int32_t stem = -1;
    std::int32_t side = 0; // 0 the beam at the stem's top end, 1 at its bottom end
};

class CLocBeamPage
{
public:
    explicit CLocBeamPage(CPageLocalizer* owner = nullptr);

    void InitStemList();
    int Count() const { return m_count; }
    // Index i in 0..count-1, else CLocExc_BadNumStem.
    void GetStem(int i, int& stave, int& stem, int& side) const;
    void SetStem(int i, int stave, int stem, int side);
    void RemoveStem(int i);
    // The stem record of entry i through the page localizer; an index outside the list is refused the
    // same way, so no entry beyond the count is ever read.
    CLocStem& StemRecordAt(int i) const;
    // True when appended: a full list, or a stave that would cut across the staves held while a joining
    // permission is cleared, is refused without change.
    bool AddStem(int stave, int stem, int side);
    void CopyGeometry(const CLocBeamPage& other);
    bool HasStem(int stave, int stem) const;
    bool HasStemOnSide(int stave, int stem, int side) const;
    // Smallest stave first; among equal staves, the larger stem index first.
    void SortStems();
    void MergeStems(const CLocBeamPage& other);
    // Whether a stem (rectangle r, margin m) belongs to the beam, and the side it would take; reads the
    // page through the owner's run-length image and projects into work buffer 4 of the context.
    bool CanAttachStem(const TRect32& r, int margin, int& side, const TStaveContext& context) const;
    // The stave most stems stand on (the first met on a tie); the flag is 1 when side-1 stems are at
    // least as many as side-0 stems. CLocExc_NoStemsInBeam for an empty list.
    int GetDominantStave(int& stave, int& majority) const;
    // Until the beam localizer measures the gap between a beam's end and a stem beyond it, the gap holds
    // when no column of it is blank.
    bool CheckGap(const TRect32& gap, std::int16_t* buffer) const;

    TBeamGeometry geometry;
    std::int32_t extra = 0;
    std::int32_t joinFirst = 1, joinSecond = 1;

private:
    void checkIndex(int i) const;

    std::int32_t m_count = 0;
    TBeamStemEntry m_stems[kBeamStems];
};
