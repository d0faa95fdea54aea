// What the score does with recognized pages: merging each page's part in and finishing the parts.
#include "elements/DurationChunk.h"
#include "elements/NoteBaseChunk.h"
#include "elements/UndoTransaction.h"
#include "host/ProgressSink.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/PartUnify.h"
#include "score/Score.h"
#include "score/ScoreObjectList.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"

#include <map>

namespace {

constexpr UINT kRemoveUselessClefsText = 44094;

// Image locations name their page by its index among the part's images: a part appended behind others
// counts its pages after theirs.
void shiftImagePages(CPart& part, int offset)
{
    // Without images ahead of it the part's page indexes are already right.
    if (offset == 0)
        return;
    CScoreObjectList list;
    part.AppendToList(list);
    // Works on a copy and returns it. With an offset of 3, page 1 becomes page 4; a rectangle
    // without a page comes back unchanged.
    const auto shifted = [offset](CRecogRect area) {
        if (area.HasPage())
            area.m_page = std::int16_t(area.m_page + offset);
        return area;
    };
    for (CScoreObject* object : list) {
        if (auto* measure = dynamic_cast<CMeasure*>(object))
            measure->SetRecogRect(shifted(measure->GetRecogRect()));
        else if (auto* duration = dynamic_cast<CDurationChunk*>(object))
            duration->SetRecogRect(shifted(duration->GetRecogRect()));
        else if (auto* note = dynamic_cast<CNoteBaseChunk*>(object))
            note->SetRecogRect(shifted(note->GetRecogRect()));
    }
}

// The page's recognition styles become this score's styles of the same size and slant (added where
// missing); the page part's texts take the new numbers.
void mapPageTextStyles(const CScore& page, CETextStyleMgr& styles, CPart& part)
{
    const CETextStyleMgr& pageStyles = page.GetTextStyles();
    std::map<std::uint16_t, std::uint16_t> map;
    // Standard styles are left out, so texts that use them keep their numbers.
    for (int i = CETextStyleMgr::kStandardCount; i < pageStyles.GetCount(); ++i) {
        const LOGFONT& font = pageStyles.GetAt(i).font;
        // A negative lfHeight gives the character height, so -12 stands for size 12.
        const int size = -font.lfHeight;
        const bool italic = font.lfItalic != 0;
        int mapped = styles.FindStyleBySize(size, italic);
        if (mapped < 0)
            mapped = styles.AddRecognitionStyle(size, italic);
        // Styles that land on their old number need no entry. A page style 7 found here as 9 is
        // entered as 7 to 9, and with no entries at all the texts aren't touched.
        if (mapped != i)
            map[std::uint16_t(i)] = std::uint16_t(mapped);
    }
    if (!map.empty())
        part.GetSystemManager().RemapTextStyles(nullptr, map);
}

} // namespace

// Moves the first part of the page into this score and leaves the page without parts. A page that
// has no first part changes nothing. Without newPart the content joins the last part, but a score
// that has no parts yet takes the page's part as a new one.
void CScore::MergeRecognizedPage(CScore& page, bool newPart, bool pairFromBottom)
{
    CPart* pagePart = page.GetPart(0);
    if (!pagePart)
        return;
    mapPageTextStyles(page, m_textStyles, *pagePart);
    // From here the part is owned by this pointer: the append branch empties what it needs out of
    // it and lets it be destroyed on return, the other branch releases it to AddPart.
    std::unique_ptr<CPart> taken(page.TakePart(pagePart));
    if (!newPart && GetPartCount() > 0) {
        CPart* last = GetPart(GetPartCount() - 1);
        // The shift must come before TakeAll, while the last part's count still excludes the new
        // images. If it holds 3, the page's image 0 becomes image 3.
        shiftImagePages(*taken, last->GetImages().GetCount());
        last->GetImages().TakeAll(taken->GetImages());
        last->GetPageTemplates().AppendRecognizedPages(taken->GetPageTemplates());
        last->GetSystemManager().AppendPart(taken->GetSystemManager(), pairFromBottom);
    } else {
        AddPart(taken.release());
        if (!GetCurrentPart())
            SetCurrentPart(GetPart(0));
    }
    // The count is read again on every pass because TakePart shrinks the list; the part it gives
    // up is deleted here.
    while (page.GetPartCount() > 0)
        delete page.TakePart(page.GetPart(0));
}

void CScore::FinishRecognizedParts(std::uint32_t /*option*/, IProgressSink* progress)
{
    if (progress)
        progress->BeginStage(GetPartCount());
    // Every part is finished before the first event times are computed, and the times are ready
    // before the score is repaginated. The progress sink may be null; otherwise it gets one step
    // for each part.
    for (int i = 0; i < GetPartCount(); ++i) {
        GetPart(i)->FinishRecognition(progress);
        if (progress)
            progress->Step(1);
    }
    if (progress)
        progress->EndStage();
    for (int i = 0; i < GetPartCount(); ++i)
        GetPart(i)->GetSystemManager().ComputeEventTimes();
    Repaginate(nullptr);
    // The clean-up after the layout, recorded nowhere.
    CUndoTransaction transaction(GetDocument(), nullptr, GetIdCounter());
    transaction.SetScoreOverride(this);
    transaction.Begin(0);
    // This pass walks pages and lines, so it has to follow Repaginate to work on the final layout.
    for (int i = 0; i < GetPartCount(); ++i) {
        const CPart* part = GetPart(i);
        for (int p = 0; p < part->GetPageCount(); ++p)
            if (const CLayoutPage* page = part->GetPage(p))
                for (int l = 0; l < page->GetLineCount(); ++l)
                    if (CLayoutLine* line = page->GetLine(l))
                        line->CopyParamsFromNext(&transaction);
    }
    // This second Begin is closed by the first End below, so the clef removal sits inside the
    // transaction opened with Begin(0). The two steps after it still run before the outer End.
    transaction.Begin(kRemoveUselessClefsText);
    RemoveRedundantClefs(transaction);
    transaction.End();
    UpdatePartsAfterRecognition(transaction);
    SetTempoForTwoFour(transaction);
    transaction.End();
}

void CScore::RemoveRedundantClefs(CUndoTransaction& transaction)
{
    for (int i = 0; i < GetPartCount(); ++i)
        vl::unify::RemoveRedundantClefs(*GetPart(i), transaction);
}

void CScore::UpdatePartsAfterRecognition(CUndoTransaction& transaction)
{
    for (int i = 0; i < GetPartCount(); ++i) {
        CSystemManager& grid = GetPart(i)->GetSystemManager();
        for (int s = 0; s < grid.GetStaffCount(); ++s)
            grid.GetStaff(s)->CopySpacingToLeadingHidden(&transaction);
    }
}

void CScore::AppendToList(CScoreObjectList& list)
{
    // Objects of the parts go in ahead of the score's own entry, in part order.
    for (int i = 0; i < GetPartCount(); ++i)
        GetPart(i)->AppendToList(list);
    CScoreObject::AppendToList(list);
}

void CScore::UpdatePartIds()
{
    // Part ids are copies of the objects' own ids, so they go stale when those change until this
    // runs again. An id of 0 stands for no current part.
    for (int i = 0; i < GetPartCount(); ++i)
        GetPart(i)->SetPartId(GetPart(i)->GetId());
    m_currentPartId = m_currentPart ? m_currentPart->GetId() : 0;
}
