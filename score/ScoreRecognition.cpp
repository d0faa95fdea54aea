// What the score does with recognized pages: merging each page's part in and finishing the parts.
#include "elements/DurationChunk.h"
#include "elements/NoteBaseChunk.h"
#include "host/ProgressSink.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreObjectList.h"
#include "score/SystemManager.h"

namespace {

// Image locations name their page by its index among the part's images: a part appended behind others
// counts its pages after theirs.
void shiftImagePages(CPart& part, int offset)
{
    if (offset == 0)
        return;
    CScoreObjectList list;
    part.AppendToList(list);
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

} // namespace

void CScore::MergeRecognizedPage(CScore& page, bool newPart, bool pairFromBottom)
{
    CPart* pagePart = page.GetPart(0);
    if (!pagePart)
        return;
    std::unique_ptr<CPart> taken(page.TakePart(pagePart));
    if (!newPart && GetPartCount() > 0) {
        CPart* last = GetPart(GetPartCount() - 1);
        shiftImagePages(*taken, last->GetImages().GetCount());
        last->GetImages().TakeAll(taken->GetImages());
        last->GetPageTemplates().AppendRecognizedPages(taken->GetPageTemplates());
        last->GetSystemManager().AppendPart(taken->GetSystemManager(), pairFromBottom);
    } else {
        AddPart(taken.release());
        if (!GetCurrentPart())
            SetCurrentPart(GetPart(0));
    }
    while (page.GetPartCount() > 0)
        delete page.TakePart(page.GetPart(0));
}

void CScore::FinishRecognizedParts(std::uint32_t /*option*/, IProgressSink* progress)
{
    if (progress)
        progress->BeginStage(GetPartCount());
    for (int i = 0; i < GetPartCount(); ++i) {
        GetPart(i)->GetSystemManager().FinishRecognizedPart(nullptr, progress);
        if (progress)
            progress->Step(1);
    }
    if (progress)
        progress->EndStage();
    Repaginate(nullptr);
}

void CScore::AppendToList(CScoreObjectList& list)
{
    for (int i = 0; i < GetPartCount(); ++i)
        GetPart(i)->AppendToList(list);
    CScoreObject::AppendToList(list);
}

void CScore::UpdatePartIds()
{
    for (int i = 0; i < GetPartCount(); ++i)
        GetPart(i)->SetPartId(GetPart(i)->GetId());
    m_currentPartId = m_currentPart ? m_currentPart->GetId() : 0;
}
