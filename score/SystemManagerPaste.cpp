// Pasting another grid's columns into this one (the score clipboard's paste, without undo: the caller
// builds the result on a copy of the part and records it as one step).
#include "elements/BarlineChunk.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/UndoTransaction.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr std::int32_t kMeasureLength = 32768;

struct Meter
{
    std::uint32_t numerator = 0, denominator = 0;
    bool operator==(const Meter&) const = default;
};

Meter meterOf(const CSystem* system)
{
    const CTimeSignatureChunk* meter = system ? system->GetTimeSignature() : nullptr;
    return meter ? Meter{meter->GetNumerator(), meter->GetDenominator()} : Meter{};
}

constexpr int kLeftOut = -1;

// The spanners of the other grid's rows that have a partner row here come along with their anchors.
void moveSpanners(CSystemManager& from, CSystemManager& to, const std::vector<int>& rows)
{
    for (size_t k = 0; k < rows.size(); ++k)
        if (rows[k] != kLeftOut)
            for (CLongChunkData* data :
                 std::vector<CLongChunkData*>(from.GetStaff(static_cast<int>(k))->GetSpanners()))
                data->SetStaff(to.GetStaff(rows[k]));
}

int kindOf(const CSystemManager& grid, int row)
{
    return grid.GetStaff(row)->GetOssiaKind();
}

// The row here for the other grid's ossia row k: beside the row its plain staff went to, at the same
// distance and on the same side, when an ossia staff of its kind stands there. An ossia staff belongs to
// the plain staff it stands by, so it has no other place.
int ossiaPartner(const CSystemManager& own, const CSystemManager& other, const std::vector<int>& rows, int k)
{
    const int kind = kindOf(other, k);
    const int step = kind == 1 ? 1 : -1;
    int plain = k;
    while (plain >= 0 && plain < other.GetStaffCount() && kindOf(other, plain) == kind)
        plain += step;
    if (plain < 0 || plain >= other.GetStaffCount() || kindOf(other, plain) != 0 ||
        rows[static_cast<size_t>(plain)] == kLeftOut)
        return kLeftOut;
    const int target = rows[static_cast<size_t>(plain)];
    if (kindOf(own, target) != 0)
        return kLeftOut;
    const int row = target - (plain - k);
    for (int r = row; r != target; r += step)
        if (r < 0 || r >= own.GetStaffCount() || kindOf(own, r) != kind)
            return kLeftOut;
    return row;
}

// This grid's row for each of the other grid's rows, kLeftOut for a row without a place here: the rows
// asked for when they all exist here with the same kinds. Otherwise the plain rows go to the plain
// staves from `first` down (with `clicked` the staff at `first` whatever its kind: a paste lands where it
// was asked for), each ossia row beside its plain row (ossiaPartner), and a fragment of ossia rows alone
// to the ossia staves from `first` down. An ossia never lands on a plain staff.
std::vector<int> pairRows(const CSystemManager& own, const CSystemManager& other,
                          const std::vector<int>& asked, int first, bool clicked)
{
    const int ownRows = own.GetStaffCount();
    const int otherRows = other.GetStaffCount();
    bool usable = static_cast<int>(asked.size()) == otherRows;
    for (int k = 0; usable && k < otherRows; ++k) {
        const int row = asked[static_cast<size_t>(k)];
        usable = row >= 0 && row < ownRows && kindOf(own, row) == kindOf(other, k);
    }
    if (usable)
        return asked;
    std::vector<int> rows(static_cast<size_t>(otherRows), kLeftOut);
    bool plainRows = false;
    for (int k = 0; k < otherRows; ++k)
        plainRows = plainRows || kindOf(other, k) == 0;
    // Asked for in an ossia staff while the fragment's first plain row stands by an ossia of that kind
    // too: the fragment's rows pair around the plain staff the clicked ossia belongs to.
    if (clicked && plainRows && first >= 0 && first < ownRows && kindOf(own, first) != 0) {
        const int kind = kindOf(own, first);
        const int step = kind == 1 ? 1 : -1;
        int firstPlain = 0;
        while (kindOf(other, firstPlain) != 0)
            ++firstPlain;
        const int beside = firstPlain - step;
        if (beside >= 0 && beside < otherRows && kindOf(other, beside) == kind) {
            int plain = first;
            while (plain >= 0 && plain < ownRows && kindOf(own, plain) == kind)
                plain += step;
            if (plain >= 0 && plain < ownRows && kindOf(own, plain) == 0) {
                first = plain;
                clicked = false;
            }
        }
    }
    int next = std::max(first, 0);
    for (int k = 0; k < otherRows; ++k) {
        if (plainRows && kindOf(other, k) != 0)
            continue;
        const bool taken = clicked && plainRows && next == first;
        while (!taken && next < ownRows && (kindOf(own, next) == 0) != plainRows)
            ++next;
        if (next < ownRows)
            rows[static_cast<size_t>(k)] = next++;
    }
    for (int k = 0; plainRows && k < otherRows; ++k)
        if (kindOf(other, k) != 0)
            rows[static_cast<size_t>(k)] = ossiaPartner(own, other, rows, k);
    return rows;
}

// Every element of the measure goes into the other at its position plus the shift.
void moveElements(CMeasure& from, CMeasure& to, std::int32_t shift)
{
    while (!from.GetChunks().empty()) {
        CMeasureChunk* element = from.GetChunks().front();
        element->DetachFromMeasure(&from, false, nullptr);
        const std::int32_t position = static_cast<std::int32_t>(element->GetPosition()) + shift;
        element->SetPosition(static_cast<std::uint32_t>(std::clamp(position, 0, kMeasureLength)));
        element->AttachToMeasure(&to);
    }
}

// The key and clef in force at the start of a measure. The first pasted bar begins with those it began
// with where it was copied, and the bar after the pasted ones with those it began with before the paste:
// what the pasted bars change does not carry on past them.
struct StartState
{
    int keyCount = 0;
    std::uint8_t keyKind = 0;
    bool hasClef = false;
    std::int32_t clefKind = 0;
};

StartState startOf(const CMeasure* measure)
{
    StartState state;
    if (!measure)
        return state;
    if (const CKeySignatureChunk* key = measure->GetKeySignature()) {
        state.keyCount = key->GetCount();
        state.keyKind = key->GetKind();
    }
    if (const CClefChunk* clef = measure->GetStartClef()) {
        state.hasClef = true;
        state.clefKind = clef->GetKind();
    }
    return state;
}

void restoreStart(CMeasure* measure, const StartState& state, CUndoTransaction& direct)
{
    if (!measure)
        return;
    // ChangeKeySignature leaves a measure alone whose key in force already matches.
    if (!measure->HasOwnKeySignature())
        measure->ChangeKeySignature(&direct, state.keyCount, state.keyKind);
    const CClefChunk* clef = measure->GetStartClef();
    if (state.hasClef && !measure->GetOwnStartClef() && (!clef || clef->GetKind() != state.clefKind))
        if (CClefChunk* made = CClefChunk::CreateInMeasure(&direct, measure, 0, direct.NewObjectId()))
            made->ChangeKind(&direct, state.clefKind);
}

// A bar that receives what a shown bar holds is shown: an ossia pasted into its staff's hidden bar is
// seen. A hidden bar pasted hides nothing (an ossia staff's bars outside its ossia are hidden).
void showWhereShown(const CMeasure& from, CMeasure& to)
{
    if (from.IsShown() && !to.IsShown())
        to.SetShown(true);
}

// A bar inserted in a row that receives no pasted bar is shown where the bars around it are: a staff
// does not vanish over the pasted columns, and an ossia staff stays hidden outside its ossias.
void showLikeNeighbours(const CStaff& staff, int y)
{
    CMeasure* made = staff.GetMeasureAt(y);
    const CMeasure* before = staff.GetMeasureAt(y - 1);
    const CMeasure* after = staff.GetMeasureAt(y + 1);
    if (made && (before || after))
        made->SetShown((!before || before->IsShown()) && (!after || after->IsShown()));
}

// Every element standing in [from, to) goes. Deleting one can take others with it (a spanner takes both
// of its anchors), so the measure is looked at afresh after each.
void deleteElementsIn(CMeasure& measure, std::int32_t from, std::int32_t to, CUndoTransaction* transaction)
{
    // Compared, never followed: an element tried may be gone.
    std::vector<const CMeasureChunk*> tried;
    for (;;) {
        CMeasureChunk* next = nullptr;
        for (CMeasureChunk* element : measure.GetChunks()) {
            const auto position = static_cast<std::int32_t>(element->GetPosition());
            if (position >= from && position < to &&
                std::find(tried.begin(), tried.end(), element) == tried.end()) {
                next = element;
                break;
            }
        }
        if (!next)
            return;
        tried.push_back(next);
        next->Delete(transaction, 0);
    }
}

} // namespace

int CSystemManager::PasteColumns(CSystemManager& other, int index, bool insert, bool replace,
                                 const std::vector<int>& asked)
{
    const int count = other.GetSystemCount();
    index = std::clamp(index, 0, GetSystemCount());
    if (count == 0 || &other == this)
        return index;
    const std::vector<int> rowOf = pairRows(*this, other, asked, 0, false);
    const int rows = static_cast<int>(rowOf.size());
    // The meter in force where the columns come in, which the column after them keeps.
    const Meter before = meterOf(GetSystem(index) ? GetSystem(index) : GetSystem(index - 1));
    // How the first pasted column and the one that follows the pasted ones begin, per row.
    std::vector<StartState> first, following;
    std::vector<CMeasure*> followingMeasures;
    const CSystem* follower = GetSystem(insert ? index : index + count);
    for (int k = 0; k < rows; ++k) {
        const int row = rowOf[static_cast<size_t>(k)];
        first.push_back(startOf(other.GetSystem(0)->GetMeasureAt(k)));
        followingMeasures.push_back(follower && row != kLeftOut ? follower->GetMeasureAt(row) : nullptr);
        following.push_back(startOf(followingMeasures.back()));
    }
    std::vector<CMeasure*> merged;
    for (int i = 0; i < count; ++i) {
        CSystem* source = other.GetSystem(i);
        const int y = index + i;
        CSystem* target = nullptr;
        if (insert || y >= GetSystemCount()) {
            target = InsertColumn(y, source->GetNominalWidth(), CBarlineChunk::kSingle);
            for (int k = 0; k < rows; ++k) {
                const int row = rowOf[static_cast<size_t>(k)];
                if (row == kLeftOut)
                    continue;
                CMeasure* moving = source->TakeMeasureAt(k);
                other.GetStaff(k)->SetMeasureAt(i, nullptr);
                CMeasure* made = target->TakeMeasureAt(row);
                target->SetMeasureAt(row, moving);
                GetStaff(row)->SetMeasureAt(y, moving);
                delete made;
            }
            for (int row = 0; row < GetStaffCount(); ++row)
                if (std::find(rowOf.begin(), rowOf.end(), row) == rowOf.end())
                    showLikeNeighbours(*GetStaff(row), y);
        } else {
            target = GetSystem(y);
            for (int k = 0; k < rows; ++k) {
                const int row = rowOf[static_cast<size_t>(k)];
                CMeasure* into = row != kLeftOut ? target->GetMeasureAt(row) : nullptr;
                CMeasure* from = source->GetMeasureAt(k);
                if (!into || !from)
                    continue;
                if (replace) {
                    // Spanners go whole with their anchors; whatever refuses to go is cleared out.
                    deleteElementsIn(*into, 0, std::numeric_limits<std::int32_t>::max(), nullptr);
                    into->Clear(nullptr, false);
                }
                moveElements(*from, *into, 0);
                showWhereShown(*from, *into);
                if (from->HasOwnKeySignature())
                    from->CarryKeySignatureTo(nullptr, into);
                merged.push_back(into);
            }
        }
        const Meter pasted = meterOf(source);
        // The first pasted column shows a meter only where it differs from the one in force before it.
        const Meter current =
            i == 0 && y > 0 && !target->HasOwnTimeSignature() ? meterOf(GetSystem(y - 1)) : meterOf(target);
        if (pasted.numerator != 0 && (source->HasOwnTimeSignature() || i == 0) && pasted != current)
            target->ChangeTimeSignature(nullptr, pasted.numerator, pasted.denominator);
    }
    if (CSystem* next = GetSystem(index + count); next && before.numerator != 0 && meterOf(next) != before)
        next->ChangeTimeSignature(nullptr, before.numerator, before.denominator);
    moveSpanners(other, *this, rowOf);
    Renumber();
    RelinkStaffSignatures();
    CUndoTransaction direct(nullptr, nullptr, GetIdCounter());
    for (int k = 0; k < rows; ++k) {
        if (rowOf[static_cast<size_t>(k)] == kLeftOut)
            continue;
        restoreStart(GetStaff(rowOf[static_cast<size_t>(k)])->GetMeasureAt(index),
                     first[static_cast<size_t>(k)], direct);
        RelinkStaffSignatures();
        restoreStart(followingMeasures[static_cast<size_t>(k)], following[static_cast<size_t>(k)], direct);
    }
    RelinkStaffSignatures();
    for (CMeasure* measure : merged)
        measure->RebuildVoices(nullptr);
    ComputeEventTimes();
    return index;
}

void CSystemManager::PasteAtOffset(CSystemManager& other, int systemIndex, int staffIndex,
                                   std::int32_t offset, bool replace)
{
    if (&other == this || systemIndex < 0 || systemIndex >= GetSystemCount() || staffIndex < 0)
        return;
    if (staffIndex >= GetStaffCount())
        return;
    const std::vector<int> rowOf = pairRows(*this, other, {}, staffIndex, true);
    const int rows = static_cast<int>(rowOf.size());
    std::vector<CMeasure*> touched;
    for (int k = 0; k < rows; ++k) {
        if (rowOf[static_cast<size_t>(k)] == kLeftOut)
            continue;
        CStaff* row = GetStaff(rowOf[static_cast<size_t>(k)]);
        // The range the row's content covers, in measure lengths from the target column's start.
        std::int32_t end = offset;
        for (int i = 0; i < other.GetSystemCount(); ++i)
            if (const CMeasure* from = other.GetSystem(i)->GetMeasureAt(k))
                for (const CMeasureChunk* element : from->GetChunks())
                    end = std::max(end, offset + kMeasureLength * i +
                                            static_cast<std::int32_t>(element->GetPosition()) + 1);
        if (replace)
            for (int y = systemIndex; y < GetSystemCount() && (y - systemIndex) * kMeasureLength < end; ++y)
                if (CMeasure* measure = row->GetMeasureAt(y)) {
                    const std::int32_t base = (y - systemIndex) * kMeasureLength;
                    deleteElementsIn(*measure, offset - base, end - base, nullptr);
                }
        for (int i = 0; i < other.GetSystemCount(); ++i) {
            CMeasure* from = other.GetSystem(i)->GetMeasureAt(k);
            if (!from)
                continue;
            // Each element goes to the measure its shifted position falls in; past the last one it is
            // left out.
            for (CMeasureChunk* element : std::vector<CMeasureChunk*>(from->GetChunks())) {
                const std::int32_t at = std::max<std::int32_t>(
                    0, offset + kMeasureLength * i + static_cast<std::int32_t>(element->GetPosition()));
                const int y = systemIndex + at / kMeasureLength;
                CMeasure* into = y < GetSystemCount() ? row->GetMeasureAt(y) : nullptr;
                if (!into)
                    continue;
                element->DetachFromMeasure(from, false, nullptr);
                element->SetPosition(static_cast<std::uint32_t>(at % kMeasureLength));
                element->AttachToMeasure(into);
                showWhereShown(*from, *into);
                if (std::find(touched.begin(), touched.end(), into) == touched.end())
                    touched.push_back(into);
            }
        }
    }
    moveSpanners(other, *this, rowOf);
    RelinkStaffSignatures();
    for (CMeasure* measure : touched)
        measure->RebuildVoices(nullptr);
    ComputeEventTimes();
}
