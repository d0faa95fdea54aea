// CScore: score-wide passes over every part, and the scaling of the text styles with the layout.

#include "score/Score.h"

#include "elements/DurationChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "platform/gdi/Bitmap.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace {
constexpr UINT IDS_CHANGE_VELOCITY = 44130;
constexpr UINT IDS_SLUR_PROPERTIES = 44105;

// Visits part by part, system by system, then down the rows, and skips empty places. All measures
// of one system follow each other directly, and ApplyAutoSpacing depends on that order.
template <class Visit> void forEveryMeasure(const CScore& score, Visit&& visit)
{
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const CSystemManager& grid = score.GetPart(p)->GetSystemManager();
        for (int y = 0; y < grid.GetSystemCount(); ++y)
            for (int s = 0; s < grid.GetSystem(y)->GetMeasureCount(); ++s)
                if (CMeasure* measure = grid.GetSystem(y)->GetMeasureAt(s))
                    visit(*measure);
    }
}

// Goes by staff instead of by system, for changes that a staff makes over its whole length.
template <class Visit> void forEveryStaff(const CScore& score, Visit&& visit)
{
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const CSystemManager& grid = score.GetPart(p)->GetSystemManager();
        for (int i = 0; i < grid.GetStaffCount(); ++i)
            if (CStaff* staff = grid.GetStaff(i))
                visit(*staff);
    }
}
} // namespace

// All measures share one undo step. The flag is only ever raised, so one changed measure is enough
// for true, and End is reached even when nothing changed.
bool CScore::ResetVelocity(CUndoTransaction& transaction)
{
    bool changed = false;
    transaction.Begin(IDS_CHANGE_VELOCITY);
    forEveryMeasure(*this, [&](CMeasure& measure) {
        if (measure.ResetNoteValues(&transaction))
            changed = true;
    });
    transaction.End();
    return changed;
}

void CScore::RefreshStemGeometry()
{
    forEveryMeasure(*this, [](CMeasure& measure) { measure.RefreshStemGeometry(); });
}

void CScore::RespaceAll(CUndoTransaction* transaction)
{
    for (const auto& part : m_parts) {
        const CSystemManager& grid = part->GetSystemManager();
        for (int y = 0; y < grid.GetSystemCount(); ++y)
            grid.GetSystem(y)->Respace(transaction);
    }
}

// True means that a selected measure was found, not that its beams came out differently. No undo
// step is begun here, unlike in ResetVelocity.
bool CScore::ApplyAutoBeams(CUndoTransaction& transaction)
{
    bool any = false;
    forEveryMeasure(*this, [&](CMeasure& measure) {
        if (!measure.HoldsSelection())
            return;
        measure.RebuildBeams(&transaction);
        any = true;
    });
    return any;
}

// Systems are collected first and respaced afterwards, so each is respaced once however many of
// its measures are selected. Comparing with the last entry is enough because the visit finishes
// one system before the next: selections in rows 0 and 2 of a system add it once.
bool CScore::ApplyAutoSpacing(CUndoTransaction& transaction)
{
    std::vector<CSystem*> systems;
    forEveryMeasure(*this, [&](CMeasure& measure) {
        CSystem* system = measure.GetSystem();
        if (measure.HoldsSelection() && system && (systems.empty() || systems.back() != system))
            systems.push_back(system);
    });
    for (CSystem* system : systems)
        system->Respace(&transaction);
    return !systems.empty();
}

void CScore::ComputeEventTimes()
{
    for (const auto& part : m_parts)
        part->GetSystemManager().ComputeEventTimes();
}

void CScore::RenumberMeasures()
{
    for (const auto& part : m_parts)
        part->GetSystemManager().RenumberMeasures();
}

void CScore::RelinkClefsAndKeys()
{
    for (const auto& part : m_parts)
        part->GetSystemManager().RelinkStaffSignatures();
}

// Works on a copy of the styles so that ChangeTextStyles gets the old and the new set as one
// change. The standard styles at the front of the list keep their size.
bool CScore::ScaleTextStyles(CUndoTransaction& transaction, int percent)
{
    CETextStyleMgr styles = m_textStyles;
    for (int i = CETextStyleMgr::kStandardCount; i < styles.GetCount(); ++i) {
        auto& height = styles.GetAt(i).font.lfHeight;
        // The product is formed in 64 bits so that a large height cannot overflow before the
        // division. The sign is kept and the fraction dropped: -15 at 90 percent gives -1350 / 100
        // = -13.
        height = static_cast<std::remove_reference_t<decltype(height)>>(std::int64_t(height) * percent / 100);
    }
    // If the styles are not changed, the layout of the parts must stay as it is too, or texts and
    // layout would no longer be in proportion.
    if (!ChangeTextStyles(transaction, styles))
        return false;
    for (const auto& part : m_parts)
        part->ScaleLayout(transaction, percent);
    return true;
}

// The second pass measures the texts again on the pages that the first one made, then paginates
// with those sizes.
void CScore::RelayoutAll(CScoreDrawContext& context)
{
    for (int pass = 0; pass < 2; ++pass) {
        MeasureTexts(context);
        Repaginate(nullptr);
    }
}

// Runs like ResetVelocity and under the same undo text, but hands the factor to each measure as
// given, without limiting it here.
bool CScore::ChangeVelocity(CUndoTransaction& transaction, double factor)
{
    bool changed = false;
    transaction.Begin(IDS_CHANGE_VELOCITY);
    forEveryMeasure(*this, [&](CMeasure& measure) {
        if (measure.ScaleNoteVelocities(&transaction, factor))
            changed = true;
    });
    transaction.End();
    return changed;
}

// The undo text is passed to changeEveryStaff. The tuplet and ossia commands below go through
// forEveryStaff instead and name no undo step themselves.
void CScore::ChangeSlurExtension(CUndoTransaction& transaction, std::int32_t percent, bool on)
{
    changeEveryStaff(transaction, IDS_SLUR_PROPERTIES,
                     [&](CStaff& staff) { staff.ChangeSlurExtension(&transaction, percent, on); });
}

void CScore::ChangeTupletTexts(CUndoTransaction& transaction, std::int32_t actual, std::int32_t normal,
                               const CString& text)
{
    forEveryStaff(*this, [&](CStaff& staff) { staff.ChangeTupletText(&transaction, actual, normal, text); });
}

void CScore::TupletsFromBeams(CUndoTransaction& transaction, const CString& pattern, std::int32_t actual,
                              std::int32_t normal, const CString& text)
{
    forEveryStaff(
        *this, [&](CStaff& staff) { staff.TupletsFromBeams(&transaction, pattern, actual, normal, text); });
}

void CScore::SyncOssiaStaves(CUndoTransaction& transaction)
{
    forEveryStaff(*this, [&](CStaff& staff) { staff.SyncOssiaMeasures(&transaction); });
}

// No transaction is involved, so nothing is recorded for undo here. Pagination waits until every
// system has the new value and then runs once for all parts.
void CScore::ApplySpacing(std::int32_t value)
{
    for (const auto& part : m_parts) {
        const CSystemManager& grid = part->GetSystemManager();
        for (int y = 0; y < grid.GetSystemCount(); ++y)
            grid.GetSystem(y)->SetParam(0, value);
    }
    Repaginate(nullptr);
}

void CScore::RefreshPlaybackLengthFlags()
{
    for (const auto& part : m_parts) {
        const CSystemManager& grid = part->GetSystemManager();
        // Setting the flag again passes it on.
        for (int y = 0; y < grid.GetSystemCount(); ++y)
            grid.GetSystem(y)->SetParam(5, grid.GetSystem(y)->GetParam(5));
    }
}

// A part index that gives no part answers false, as does a part that does not take the image.
bool CScore::AddPartImage(int partIndex, int image, const CString& fileName, std::int32_t pageNumber)
{
    CPart* part = GetPart(partIndex);
    return part && part->AddImage(image, fileName, pageNumber);
}

// Adds to the list without emptying it first. Page i of a part is matched with image i, and a page
// without a named image is still passed on with an empty name and zeros, so part and page index
// are reported for it as well.
void CScore::BuildPageAssociations(std::vector<CPageAssociation>& list) const
{
    for (size_t p = 0; p < m_parts.size(); ++p) {
        const CPart& part = *m_parts[p];
        for (int i = 0; i < part.GetPageCount(); ++i) {
            const CPartImage* image = part.GetImages().GetAt(i);
            // Image pages are stored from 0 and listed from 1, so stored page 0 is passed as 1. A
            // page count that is not positive is passed as -1.
            if (image && !image->fileName.IsEmpty())
                CPageAssociation::AddTo(list, image->fileName, image->page + 1,
                                        image->pageCount > 0 ? image->pageCount : -1,
                                        static_cast<std::int32_t>(p), i);
            else
                CPageAssociation::AddTo(list, CString(), 0, 0, static_cast<std::int32_t>(p), i);
        }
    }
}

void CScore::GetImagesInfo(std::vector<CPartImageSlots>& slots) const
{
    // Clearing before the resize drops the old slots instead of reusing them. Afterwards entry i
    // belongs to part i, the pairing that DrawPageImages relies on.
    slots.clear();
    slots.resize(m_parts.size());
    for (size_t i = 0; i < m_parts.size(); ++i)
        m_parts[i]->GetImagesInfo(slots[i]);
}

// Looks at each voice slot of each event, where empty slots give null. Stems are always changed,
// rests only with withRests, and elements with other tags are left alone. The caller has to open
// the undo step, as none is begun here.
void CScore::ChangeDurationParams(CUndoTransaction& transaction, int index, std::int32_t value, bool withRests)
{
    const std::uint32_t stem = vl::makeTag("stem"), rest = vl::makeTag("rest");
    forEveryStaff(*this, [&](CStaff& staff) {
        for (int m = 0; m < staff.GetMeasureCount(); ++m)
            if (const CMeasure* measure = staff.GetMeasureAt(m))
                for (CVerticalEventChunk* event : measure->GetVerticalEvents())
                    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                        if (CDurationChunk* element = event->GetVoiceElement(slot))
                            if (element->GetTag() == stem || (withRests && element->GetTag() == rest))
                                element->ChangeParam(&transaction, index, value);
    });
}
