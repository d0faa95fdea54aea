// Spanners made over the selection that a band drag with a spanner tool leaves: slurs, hairpins,
// cresc. texts, tempo lines, ottavas, trills, pedal lines and linked arpeggios, one undo step each. The
// palette's tool chooses the kind; the edit layer makes the spanner.

#include "view/ScoreCursor.h"

#include "app/toolbars/Palette.h"
#include "edit/SpannerCommands.h"
#include "elements/LongPedalChunkData.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kSlurTool = 16436, kHairpinCrescendoTool = 16504, kHairpinDecrescendoTool = 16505,
              kCrescendoTextTool = 16506, kOttavaAltaTool = 16546, kOttavaBassaTool = 16547,
              kPedalLineTool = 16535;

} // namespace

std::uint32_t CScoreCursor::placeBelow(std::int32_t lowest, int gap)
{
    return vl::edit::placeBelowNotes(lowest, gap);
}

std::uint32_t CScoreCursor::placeAbove(std::int32_t highest, int gap)
{
    return vl::edit::placeAboveNotes(highest, gap);
}

CStaff* CScoreCursor::spannerStaff()
{
    return ResetPosition() && m_row ? m_row->GetStaff() : nullptr;
}

bool CScoreCursor::collectForSpanner(const CScoreSelection& selection, CChunkListManager& manager,
                                     int minimum)
{
    CStaff* staff = spannerStaff();
    return staff && vl::edit::collectOnStaff(manager, selection, *staff, minimum);
}

void CScoreCursor::finishSpanner(bool made)
{
    if (made)
        SyncWithScore();
}

void CScoreCursor::CreateSlur(const CScoreSelection& selection, bool hidden)
{
    if (CStaff* staff = spannerStaff())
        finishSpanner(vl::edit::createSlur(editContext(), selection, *staff, hidden));
}

void CScoreCursor::CreateHairpin(const CScoreSelection& selection, int tool, bool hidden)
{
    CStaff* staff = spannerStaff();
    if (staff && (tool == kHairpinCrescendoTool || tool == kHairpinDecrescendoTool))
        finishSpanner(vl::edit::createDynamicsLine(editContext(), selection, *staff,
                                                   vl::edit::DynamicsLine::hairpin,
                                                   tool == kHairpinCrescendoTool, hidden));
}

void CScoreCursor::CreateCrescendoText(const CScoreSelection& selection, int tool, bool hidden)
{
    if (CStaff* staff = spannerStaff())
        finishSpanner(vl::edit::createDynamicsLine(editContext(), selection, *staff,
                                                   vl::edit::DynamicsLine::text, tool == kCrescendoTextTool,
                                                   hidden));
}

void CScoreCursor::CreateTempoLine(const CScoreSelection& selection, int tool, bool hidden)
{
    struct Kind
    {
        int tool;
        vl::edit::TempoLine line;
    };
    static constexpr Kind kKinds[] = {{16526, vl::edit::TempoLine::ritenuto},
                                      {16527, vl::edit::TempoLine::accelerando},
                                      {16552, vl::edit::TempoLine::deceleration}};
    const auto* kind =
        std::find_if(std::begin(kKinds), std::end(kKinds), [tool](const Kind& k) { return k.tool == tool; });
    CStaff* staff = kind == std::end(kKinds) ? nullptr : spannerStaff();
    if (staff)
        finishSpanner(vl::edit::createTempoLine(editContext(), selection, *staff, kind->line, hidden));
}

void CScoreCursor::CreateOttava(const CScoreSelection& selection, int tool, bool hidden)
{
    CStaff* staff = tool == kOttavaAltaTool || tool == kOttavaBassaTool ? spannerStaff() : nullptr;
    if (staff)
        finishSpanner(
            vl::edit::createOttava(editContext(), selection, *staff, tool == kOttavaAltaTool, hidden));
}

void CScoreCursor::CreateTrill(const CScoreSelection& selection, bool hidden)
{
    if (CStaff* staff = spannerStaff())
        finishSpanner(vl::edit::createTrill(editContext(), selection, *staff, hidden));
}

void CScoreCursor::CreatePedalLine(const CScoreSelection& selection, int tool, bool hidden)
{
    const CSelectionRect* band = selection.GetBand();
    if (!band || !ResetPosition() || !m_row || !m_part)
        return;
    vl::edit::PedalEnd ends[2];
    const ViewPoint* points[2] = {&band->GetAnchor(), &band->GetCurrent()};
    for (int i = 0; i < 2; ++i) {
        LONG offset = 0;
        if (!m_row->FindMeasureAt(m_hitTest.rowX(m_row, points[i]->docX), ends[i].measure, offset, true) ||
            !ends[i].measure)
            return;
        ends[i].time = vl::edit::MeasureTime(MeasurePosition(offset, *ends[i].measure));
        m_context.SelectStaff(m_row);
        ends[i].height = static_cast<std::uint32_t>(m_context.GetPositionAtY(points[i]->deviceY, false, 0));
    }
    vl::edit::createPedalLine(editContext(), m_part->GetSystemManager(), ends[0], ends[1],
                              tool == kPedalLineTool, hidden);
    finishSpanner(true);
}

void CScoreCursor::AddPedalStep(CLongChunkData* pedal, LONG x)
{
    auto* data = dynamic_cast<CLongPedalChunkData*>(pedal);
    if (!data || !ResetPosition() || !m_row)
        return;
    CMeasure* measure = nullptr;
    LONG offset = 0;
    if (!m_row->FindMeasureAt(m_hitTest.rowX(m_row, x), measure, offset, true) || !measure)
        return;
    vl::edit::addPedalStep(editContext(), *data, *measure,
                           vl::edit::MeasureTime(MeasurePosition(offset, *measure)));
    SyncWithScore();
}

void CScoreCursor::CreateArpeggios(const CScoreSelection& selection)
{
    if (ResetPosition() && m_part &&
        vl::edit::createArpeggios(editContext(), selection, m_part->GetSystemManager()))
        SyncWithScore();
}

void CScoreCursor::CreateSpannersOnRelease(const CScoreSelection& selection)
{
    CPalette& palette = CPalette::Instance();
    const bool hidden = (GetPaletteModes() & kHiddenSymbolsMode) != 0;
    const int tool = palette.GetActiveTool();
    if (isToolCurrent(kSlurTool))
        CreateSlur(selection, hidden);
    if (isToolCurrent(16556))
        CreateArpeggios(selection);
    if (isToolCurrent(16504) || isToolCurrent(16505))
        CreateHairpin(selection, tool, hidden);
    if (isToolCurrent(16506) || isToolCurrent(16507))
        CreateCrescendoText(selection, tool, hidden);
    if (isToolCurrent(16526) || isToolCurrent(16527) || isToolCurrent(16552))
        CreateTempoLine(selection, tool, hidden);
    const int tuplet = palette.FindCheckedTool(16498, 16503);
    if (tuplet || isToolCurrent(16561))
        InsertTupletOnSelection(selection, tuplet ? tuplet : 16561, palette.CustomValues()[3],
                                palette.CustomValues()[4], hidden);
    if (isToolCurrent(16546) || isToolCurrent(16547))
        CreateOttava(selection, tool, hidden);
    if (isToolCurrent(16440))
        CreateTrill(selection, hidden);
    if (isToolCurrent(16534) || isToolCurrent(16535))
        CreatePedalLine(selection, tool, hidden);
}
