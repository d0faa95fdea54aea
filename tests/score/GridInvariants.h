/*
 * Walks a part's grid and turns its state into text for a test to compare. gridFaults goes through
 * the systems, then the staves, then the ids, and adds a line for each broken rule instead of
 * stopping at the first, so an empty string means that no check failed. gridPicture and its helper
 * barlineText judge nothing: they write ids, numbers and flags in grid order, and two equal
 * pictures mean that the written values agree, as before an edit and after its undo.
 */
#pragma once
// Checks of a part's grid: every column holds one measure per row and every row one per column, both
// sides agree, neighbouring columns share exactly one barline, index words and bar numbers are current
// and no two objects share an id. Also a text picture of the grid to compare states across undo.

#include "elements/BarlineChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "score/Measure.h"
#include "score/ScoreObjectList.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

namespace vl::test {

// An empty text when the grid is sound, else what is wrong.
inline std::string gridFaults(CSystemManager& grid, std::int32_t firstBar)
{
    std::ostringstream faults;
    const int systems = grid.GetSystemCount();
    const int staves = grid.GetStaffCount();
    std::set<const CBarlineChunk*> barlines;
    // Running bar number. With firstBar 0 and bar counts 1 and 3, the end barlines must carry 1
    // and 4.
    std::int32_t bar = firstBar;
    for (int y = 0; y < systems; ++y) {
        CSystem* system = grid.GetSystem(y);
        if (system->GetIndex() != static_cast<std::uint32_t>(y) || system->GetManager() != &grid)
            faults << "system " << y << " has a stale index or manager\n";
        if (grid.FindSystemById(system->GetId()) != system)
            faults << "system " << y << " is not found by its id\n";
        if (system->GetMeasureCount() != staves)
            faults << "system " << y << " holds " << system->GetMeasureCount() << " slots for " << staves
                   << " staves\n";
        // Bounded by both counts, so a system with too few slots is reported above and not read
        // past its end.
        for (int s = 0; s < staves && s < system->GetMeasureCount(); ++s) {
            CMeasure* measure = system->GetMeasureAt(s);
            if (!measure)
                faults << "cell " << s << "," << y << " is empty\n";
            else if (measure->GetSystem() != system || measure->GetStaff() != grid.GetStaff(s))
                faults << "measure " << measure->GetId() << " names another cell\n";
            else if (grid.FindMeasureById(measure->GetId()) != measure)
                faults << "measure " << measure->GetId() << " is not found by its id\n";
        }
        if (const CTimeSignatureChunk* meter = system->GetTimeSignature()) {
            const auto& governed = meter->GetSystems();
            if (std::find(governed.begin(), governed.end(), system) == governed.end())
                faults << "system " << y << " is not listed by its time signature\n";
            // Starts at 1 because each entry is compared with the one before it. Indexes must
            // strictly rise, so a system listed twice in a row is a fault too.
            for (size_t i = 1; i < governed.size(); ++i)
                if (governed[i - 1]->GetIndex() >= governed[i]->GetIndex())
                    faults << "time signature " << meter->GetId() << " lists its systems out of order\n";
        } else if (y > 0 && grid.GetSystem(y - 1)->GetTimeSignature()) {
            // Once a time signature is in force, the next system must have one as well.
            faults << "system " << y << " lost the time signature in force\n";
        }
        CBarlineChunk* start = system->GetStartBarline();
        CBarlineChunk* end = system->GetEndBarline();
        if (!start || !end || start == end) {
            faults << "system " << y << " lacks its barlines\n";
            // The checks below use both barlines, so the system is skipped. Its bars are not added
            // to bar either, which can make later numbers count as faults.
            continue;
        }
        // For the first system this asks for system -1, and the check below asks for the index
        // equal to the count at the last one; the outer barlines must name what GetSystem gives
        // there.
        if (start->GetSystemAfter() != system || start->GetSystemBefore() != grid.GetSystem(y - 1))
            faults << "start barline of system " << y << " names other systems\n";
        if (end->GetSystemBefore() != system || end->GetSystemAfter() != grid.GetSystem(y + 1))
            faults << "end barline of system " << y << " names other systems\n";
        if (y > 0 && grid.GetSystem(y - 1)->GetEndBarline() != start)
            faults << "systems " << y - 1 << " and " << y << " do not share a barline\n";
        if (y == 0 && start->GetBarNumber() != bar)
            faults << "the first bar is " << start->GetBarNumber() << "\n";
        bar += static_cast<std::int32_t>(system->GetBarCount());
        if (end->GetBarNumber() != bar)
            faults << "end barline of system " << y << " carries " << end->GetBarNumber() << ", not " << bar
                   << "\n";
        barlines.insert(start);
        barlines.insert(end);
    }
    // Neighbours share a barline and the set keeps it once: three systems insert six pointers and
    // leave four.
    if (systems > 0 && barlines.size() != static_cast<size_t>(systems) + 1)
        faults << barlines.size() << " barlines for " << systems << " systems\n";
    for (int s = 0; s < staves; ++s) {
        CStaff* staff = grid.GetStaff(s);
        if (staff->GetIndex() != s)
            faults << "staff " << s << " has a stale index\n";
        if (staff->GetMeasureCount() != systems)
            faults << "staff " << s << " holds " << staff->GetMeasureCount() << " slots for " << systems
                   << " systems\n";
        for (int y = 0; y < systems && y < staff->GetMeasureCount(); ++y)
            if (staff->GetMeasureAt(y) != grid.GetSystem(y)->GetMeasureAt(s))
                faults << "staff " << s << " and system " << y << " disagree on their measure\n";
    }
    CScoreObjectList all;
    grid.AppendToList(all);
    std::set<std::uint32_t> ids;
    // insert reports false for an id already in the set; id 0 is a fault by itself.
    for (CScoreObject* object : all)
        if (object->GetId() == 0 || !ids.insert(object->GetId()).second)
            faults << "id " << object->GetId() << " is not unique\n";
    // The objects still belong to the grid, so the list only lets go of them.
    all.Clear();
    return faults.str();
}

inline std::string barlineText(const CBarlineChunk* barline)
{
    if (!barline)
        return "none";
    std::ostringstream text;
    // A barline with id 12, bar 3, kind 1, no endings, 2 repeats and page mode 0 gives 12#3 k1 e0
    // x2 p0. The int casts make the last two print as numbers even if they are of a character
    // type.
    text << barline->GetId() << "#" << barline->GetBarNumber() << " k" << barline->GetKind() << " e"
         << barline->GetEndingMask() << (barline->IsEndingEnd() ? "]" : "") << " x"
         << int(barline->GetRepeatCount()) << " p" << int(barline->GetPageLayoutMode())
         << (barline->IsHidden() ? " hidden" : "");
    return text.str();
}

// Ids of rows, columns, cells and barlines with bar numbers, kinds and widths, in grid order.
inline std::string gridPicture(const CSystemManager& grid)
{
    std::ostringstream text;
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        text << "staff " << grid.GetStaff(s)->GetId() << "\n";
    for (int y = 0; y < grid.GetSystemCount(); ++y) {
        const CSystem* system = grid.GetSystem(y);
        // Only the start barline is written for each system, because its end barline is the next
        // one's start; the last end barline follows after the loop.
        const CBarlineChunk* start = system->GetStartBarline();
        text << "|" << barlineText(start) << " system "
             << system->GetId() << " w" << system->GetNominalWidth() << " r" << system->GetMultiRestCount()
             << " p" << system->GetParam(0) << "," << system->GetParam(1) << "," << system->GetParam(4) << ","
             << system->GetParam(5);
        if (const CTimeSignatureChunk* meter = system->GetTimeSignature())
            text << " t" << meter->GetId() << "=" << meter->GetNumerator() << "/" << meter->GetDenominator();
        text << ":";
        for (int s = 0; s < system->GetMeasureCount(); ++s) {
            const CMeasure* measure = system->GetMeasureAt(s);
            // An empty cell gives 0h and a hidden measure its id with h.
            text << " " << (measure ? measure->GetId() : 0) << (measure && measure->IsShown() ? "" : "h");
        }
        text << "\n";
    }
    if (const CSystem* last = grid.GetLastSystem(); last && last->GetEndBarline())
        text << "|" << barlineText(last->GetEndBarline()) << "\n";
    return text.str();
}

} // namespace vl::test
