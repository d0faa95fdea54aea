#pragma once
// CNewScoreSettings: what the new-score dialog hands to the score creation: texts and their show flags,
// the chosen system template, the shape of the systems, the default tempo and, per staff, the two plain
// values of the staff layout's records.

#include "platform/core/String.h"

#include <array>
#include <cstdint>

struct CSystemStaffLayout;

struct CNewScoreSettings
{
    static constexpr int kMaxStaves = 64;

    CNewScoreSettings() { ResetStaffValues(); }

    CString title = "Untitled";
    CString composer;
    CString partName;
    // The chosen system template (table index); -1 for none.
    int systemType = 0;
    bool insertClefs = true;
    bool showTitle = true;
    bool showComposer = true;
    int lineSpacing = 0;
    int stavesPerSystem = 0;
    int systems = 0;
    int measuresPerSystem = 0;
    int staffSpacing = 0;
    int systemSpacing = 0;
    // Beat unit (note value code), its dots and beats per minute.
    int tempoBeat = 4;
    int tempoDots = 0;
    int tempo = 120;
    // Per staff: the first and the second plain value of its layout record.
    std::array<std::int32_t, kMaxStaves> staffValuesA{};
    std::array<std::int32_t, kMaxStaves> staffValuesB{};

    // Both per-staff arrays to their neutral values (1 and 0).
    void ResetStaffValues()
    {
        staffValuesA.fill(1);
        staffValuesB.fill(0);
    }
    // The per-staff arrays from the layout's first staves (at most 64).
    void CopyStaffValues(const CSystemStaffLayout& layout);
};
