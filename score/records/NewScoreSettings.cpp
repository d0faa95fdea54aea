/*
 * Copies both plain values of each staff record in a system layout into the settings' per-staff
 * arrays, leaving entries past the layout's staff count as they were.
 */
#include "score/records/NewScoreSettings.h"

#include "score/records/SystemTemplateTable.h"

#include <algorithm>

void CNewScoreSettings::CopyStaffValues(const CSystemStaffLayout& layout)
{
    const int n = std::min<int>(layout.staffCount, kMaxStaves);
    for (int i = 0; i < n; ++i) {
        staffValuesA[static_cast<size_t>(i)] = layout.records[static_cast<size_t>(i)].value1;
        staffValuesB[static_cast<size_t>(i)] = layout.records[static_cast<size_t>(i)].value2;
    }
}
