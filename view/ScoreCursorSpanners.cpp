// Spanners made over the selection that a band drag with a spanner tool leaves: slurs, hairpins,
// cresc. texts, tempo lines, ottavas, trills, pedal lines and linked arpeggios, one undo step each. The
// palette's tool chooses the kind; the edit layer makes the spanner.

#include "view/ScoreCursor.h"

#include "edit/SpannerCommands.h"
#include "elements/LongPedalChunkData.h"
#include "score/Part.h"
#include "score/layout/LineStaff.h"
#include "view/PaletteToolState.h"

#include <algorithm>
#include <initializer_list>

namespace {

constexpr int kSlurTool = 16436, kHairpinCrescendoTool = 16504, kHairpinDecrescendoTool = 16505,
              kCrescendoTextTool = 16506, kDecrescendoTextTool = 16507, kRitenutoTool = 16526,
              kAccelerandoTool = 16527, kDecelerationTool = 16552, kOttavaAltaTool = 16546,
              kOttavaBassaTool = 16547, kTrillTool = 16440, kPedalTool = 16534, kPedalLineTool = 16535,
              kArpeggioTool = 16556, kFirstTupletTool = 16498, kCustomTupletTool = 16503,
              kSevenTupletTool = 16561;

} // namespace

CStaff* CScoreCursor::spannerStaff()
{
    return ResetPosition() && m_row ? m_row->GetStaff() : nullptr;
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
    using vl::edit::TempoLine;
    const std::optional<TempoLine> line = tool == kRitenutoTool       ? TempoLine::ritenuto
                                          : tool == kAccelerandoTool  ? TempoLine::accelerando
                                          : tool == kDecelerationTool ? TempoLine::deceleration
                                                                      : std::optional<TempoLine>();
    if (CStaff* staff = line ? spannerStaff() : nullptr)
        finishSpanner(vl::edit::createTempoLine(editContext(), selection, *staff, *line, hidden));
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
    const auto end = [this](const ViewPoint& point) {
        const vl::view::MeasureHit hit = measureAt(point.docX, true);
        return vl::edit::PedalEnd{hit.measure, hit.time, m_hitTest.heightAt(m_row, point.deviceY)};
    };
    const vl::edit::PedalEnd first = end(band->GetAnchor()), second = end(band->GetCurrent());
    if (!first.measure || !second.measure)
        return;
    vl::edit::createPedalLine(editContext(), m_part->GetSystemManager(), first, second,
                              tool == kPedalLineTool, hidden);
    finishSpanner(true);
}

void CScoreCursor::AddPedalStep(CLongChunkData* pedal, LONG x)
{
    auto* data = dynamic_cast<CLongPedalChunkData*>(pedal);
    const vl::view::MeasureHit hit = data ? measureAt(x, true) : vl::view::MeasureHit{};
    if (!hit.measure)
        return;
    vl::edit::addPedalStep(editContext(), *data, *hit.measure, hit.time);
    finishSpanner(true);
}

void CScoreCursor::CreateArpeggios(const CScoreSelection& selection)
{
    if (ResetPosition() && m_part)
        finishSpanner(vl::edit::createArpeggios(editContext(), selection, m_part->GetSystemManager()));
}

void CScoreCursor::CreateSpannersOnRelease(const CScoreSelection& selection)
{
    const vl::view::PaletteToolState tools = paletteTools();
    const auto current = [&tools](std::initializer_list<int> ids) {
        return std::any_of(ids.begin(), ids.end(), [&tools](int id) { return tools.isCurrent(id); });
    };
    const bool hidden = (GetPaletteModes() & kHiddenSymbolsMode) != 0;
    const int tool = tools.active();
    if (current({kSlurTool}))
        CreateSlur(selection, hidden);
    if (current({kArpeggioTool}))
        CreateArpeggios(selection);
    if (current({kHairpinCrescendoTool, kHairpinDecrescendoTool}))
        CreateHairpin(selection, tool, hidden);
    if (current({kCrescendoTextTool, kDecrescendoTextTool}))
        CreateCrescendoText(selection, tool, hidden);
    if (current({kRitenutoTool, kAccelerandoTool, kDecelerationTool}))
        CreateTempoLine(selection, tool, hidden);
    const int tuplet = tools.checkedIn(kFirstTupletTool, kCustomTupletTool);
    if (tuplet || current({kSevenTupletTool}))
        InsertTupletOnSelection(selection, tuplet ? tuplet : kSevenTupletTool, tools.custom(3),
                                tools.custom(4), hidden);
    if (current({kOttavaAltaTool, kOttavaBassaTool}))
        CreateOttava(selection, tool, hidden);
    if (current({kTrillTool}))
        CreateTrill(selection, hidden);
    if (current({kPedalTool, kPedalLineTool}))
        CreatePedalLine(selection, tool, hidden);
}
