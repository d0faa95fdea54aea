/*
 * Turns a part's staves and one of its layout lines into table rows, resolves names typed into
 * those rows, and writes rows and visibility back to the score through the caller's undo
 * transaction. The rows hold copies of names and programs, so changing them leaves the score alone
 * until ApplyNamesAndVoices runs. Rows and staves are paired by position among the regular staves,
 * so the row builders and the apply functions skip null and ossia staves by the same test.
 */
#include "dialogs/layout/StaffRow.h"

#include "midi/MidiInstrument.h"
#include "platform/core/TextCodec.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"
#include "score/records/InstrumentTemplateTable.h"

#include <algorithm>

namespace {

CStaffRow rowOf(CStaff& staff)
{
    CStaffRow row;
    row.staff = &staff;
    row.name = staff.GetName();
    row.abbreviation = staff.GetAbbreviation();
    row.templateIndex = staff.GetTemplateIndex();
    for (int v = 0; v < 4; ++v)
        row.voicePrograms[static_cast<size_t>(v)] = staff.GetVoiceProgram(v);
    return row;
}

} // namespace

std::vector<CStaffRow> BuildPartRows(CPart& part)
{
    std::vector<CStaffRow> rows;
    const CSystemManager& grid = part.GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        if (CStaff* staff = grid.GetStaff(s); staff && staff->GetOssiaKind() == 0)
            rows.push_back(rowOf(*staff));
    return rows;
}

std::vector<CStaffRow> BuildLineRows(const CLayoutLine& line)
{
    std::vector<CStaffRow> rows;
    for (int r = 0; r < line.GetRowCount(); ++r) {
        CLineStaff* lineStaff = line.GetRow(r);
        CStaff* staff = lineStaff ? lineStaff->GetStaff() : nullptr;
        // A line row without a staff is passed over like an ossia, so the result can be shorter
        // than the line's row count.
        if (!staff || staff->GetOssiaKind() != 0)
            continue;
        CStaffRow row = rowOf(*staff);
        row.lineStaff = lineStaff;
        row.inLine = true;
        rows.push_back(row);
    }
    return rows;
}

// Pairs rows by staff pointer, not by name or position. The result keeps the part's order and
// length; a staff the line lacks keeps a null lineStaff and inLine false.
std::vector<CStaffRow> CombineRows(std::vector<CStaffRow> partRows, const std::vector<CStaffRow>& lineRows)
{
    for (CStaffRow& row : partRows)
        for (const CStaffRow& inLine : lineRows)
            if (inLine.staff == row.staff) {
                row.lineStaff = inLine.lineStaff;
                row.inLine = true;
            }
    return partRows;
}

CString AbbreviationForName(const CString& name)
{
    const std::string& s = name.str();
    const auto* begin = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = begin + s.size();
    const unsigned char* p = begin;
    // Holds the byte offset just after the 14th character, so the cut cannot split a multi-byte
    // character: 14 two-byte letters give 28.
    size_t characters = 0, fourteen = 0;
    while (p < end) {
        vl::nextUtf8Char(p, end);
        if (++characters == 14)
            fourteen = static_cast<size_t>(p - begin);
    }
    // A name of 15 characters stays whole because 14 plus the period would be just as long; one of
    // 16 shrinks to 15.
    if (characters <= 15)
        return name;
    return CString(s.substr(0, fourteen) + ".");
}

void TakeTypedName(std::vector<CStaffRow>& rows, size_t edited, CString typed, const std::vector<CString>& offered,
                   const CInstrumentTemplateTable& templates)
{
    if (edited >= rows.size())
        return;
    typed.Trim();
    CStaffRow& row = rows[edited];
    const auto same = [&typed](const CString& name) { return typed.CompareNoCase(name) == 0; };
    // A name that was not offered leaves the row's template and voice programs as they are.
    if (std::none_of(offered.begin(), offered.end(), same)) {
        row.name = typed;
        row.abbreviation = AbbreviationForName(typed);
        return;
    }
    // Rows are searched before templates and the first match ends the search. If the edited row
    // comes before another row of the same name, it matches itself and nothing changes.
    for (const CStaffRow& other : rows) {
        if (!same(other.name))
            continue;
        if (&other != &row) {
            row.name = other.name;
            row.abbreviation = other.abbreviation;
            row.templateIndex = other.templateIndex;
            row.voicePrograms = other.voicePrograms;
        }
        return;
    }
    for (int t = 0; t < templates.GetCount(); ++t) {
        if (!same(templates.GetName(t)))
            continue;
        row.name = templates.GetName(t);
        row.abbreviation = templates.GetAbbreviation(t);
        row.templateIndex = t;
        row.voicePrograms.fill(templates.GetAt(t).program);
        return;
    }
}

void ApplyNamesAndVoices(CUndoTransaction& transaction, CPart& part, const std::vector<CStaffRow>& rows,
                         bool names, bool voices)
{
    const CSystemManager& grid = part.GetSystemManager();
    // Advances on regular staves only. With staves regular, ossia, regular, grid staff 2 takes row
    // 1.
    size_t i = 0;
    for (int s = 0; s < grid.GetStaffCount() && i < rows.size(); ++s) {
        CStaff* staff = grid.GetStaff(s);
        if (!staff || staff->GetOssiaKind() != 0)
            continue;
        const CStaffRow& row = rows[i++];
        if (names) {
            staff->ChangeTemplate(&transaction, row.templateIndex);
            for (int v = 0; v < 4; ++v)
                if (CMidiInstrument* instrument = staff->GetVoiceInstrument(v))
                    instrument->SetOwnTransposition(CMidiInstrument::kTemplateTransposition);
            staff->ChangeNameAndAbbreviation(&transaction, row.name, row.abbreviation);
        }
        if (voices)
            for (int v = 0; v < 4; ++v)
                staff->ChangeVoiceInstrument(
                    &transaction, v, static_cast<std::uint8_t>(row.voicePrograms[static_cast<size_t>(v)]));
    }
}

namespace {

// The ossia staves that go with a regular staff: the one directly above it (kind 1), the one directly
// below it (kind 2).
std::vector<CStaff*> withOssias(const CSystemManager& grid, CStaff& staff)
{
    // The staff itself comes first, followed by the ossias found beside it.
    std::vector<CStaff*> out{&staff};
    const int index = staff.GetIndex();
    if (CStaff* above = grid.GetStaff(index - 1); above && above->GetOssiaKind() == 1)
        out.push_back(above);
    if (CStaff* below = grid.GetStaff(index + 1); below && below->GetOssiaKind() == 2)
        out.push_back(below);
    return out;
}

} // namespace

void ApplyStaffVisibility(CUndoTransaction& transaction, CPart& part, CLayoutLine* line, ApplyScope scope,
                          const std::vector<bool>& shown)
{
    const CSystemManager& grid = part.GetSystemManager();
    // Taken first: deleting a staff renumbers the ones after it, and each must be visited once.
    std::vector<CStaff*> staves;
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        if (CStaff* staff = grid.GetStaff(s); staff && staff->GetOssiaKind() == 0)
            staves.push_back(staff);
    // Stops at the shorter of the two lists, so staves without an entry in `shown` are left
    // untouched.
    for (size_t i = 0; i < staves.size() && i < shown.size(); ++i) {
        CStaff& staff = *staves[i];
        switch (scope) {
        case ApplyScope::kLine:
        case ApplyScope::kLineToEnd: {
            // The two line scopes cannot work without a line; the part scopes never use it.
            if (!line)
                return;
            const bool toEnd = scope == ApplyScope::kLineToEnd;
            if (shown[i]) {
                line->ShowStaff(&transaction, staff.GetIndex(), toEnd);
                break;
            }
            // Only hiding spreads to the ossia staves; showing above acts on the regular staff
            // alone.
            for (CStaff* cleared : withOssias(grid, staff))
                line->ClearAndHideStaff(&transaction, cleared->GetIndex(), toEnd);
            break;
        }
        case ApplyScope::kPart:
            if (shown[i])
                staff.ShowAllMeasures(&transaction);
            else
                staff.Clear(&transaction);
            break;
        case ApplyScope::kPartDeleting:
            if (shown[i]) {
                staff.MoveLeadingSignatures(&transaction);
                staff.ShowAllMeasures(&transaction);
            } else {
                staff.Delete(&transaction);
            }
            break;
        // This scope covers no visibility, so the first staff already ends the loop.
        case ApplyScope::kNamesOnly:
            return;
        }
    }
}
