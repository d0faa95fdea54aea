// The score view's signature and barline clicks: a time signature, key signature or clef put in, or
// changed, where the user clicks with one of the palette's signature tools; a clicked barline's kind; and
// the hidden-symbols click, which shows or hides the element under the pointer.
#include "view/ScoreCursor.h"

#include "app/toolbars/Palette.h"

#include "elements/BarlineChunk.h"
#include "elements/ClefChunk.h"
#include "elements/DurationChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

constexpr UINT IDS_CHANGE_TIME_SIGNATURE = 44068, IDS_CHANGE_KEY_SIGNATURE = 44069, IDS_INSERT_CLEF = 44070,
               IDS_CHANGE_BARLINE = 44117, IDS_CHANGE_VISIBILITY = 44115, IDS_INSERT_BARLINE = 44012;

struct MeterTool
{
    int tool;
    std::uint32_t beats, unit;
};

// A unit of 0 is the symbol form ("C" and the cut "C").
constexpr std::array<MeterTool, 8> kMeterTools{{{16474, 4, 0},
                                                {16475, 2, 0},
                                                {16476, 2, 2},
                                                {16477, 2, 4},
                                                {16478, 3, 4},
                                                {16479, 4, 4},
                                                {16480, 3, 8},
                                                {16481, 6, 8}}};

constexpr int kFirstSharpKey = 16483, kFirstFlatKey = 16490, kKeysPerKind = 7;
constexpr int kTrebleClefTool = 16447;

// The filter of the hidden-symbols click (the exclusive modes with the lyric mode).
constexpr DWORD kHiddenClickFilter = 0x31BF58;

// Elements of the measure whose own visibility a hidden-symbols click turns over.
bool togglesInMeasure(std::uint32_t tag)
{
    using vl::makeTag;
    static constexpr std::uint32_t kTags[] = {
        makeTag("dyn~"), makeTag("acc~"), makeTag("cre~"), makeTag("slu~"), makeTag("temp"), makeTag("tri~"),
        makeTag("clef"), makeTag("tup~"), makeTag("dyns"), makeTag("al8~"), makeTag("guch"), makeTag("pedl")};
    return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

// A staff whose pitches are no pitches takes no key.
bool takesKey(const CStaff* staff)
{
    return staff && !staff->IsPercussionStaff() && !staff->IsTablatureStaff();
}

} // namespace

void CScoreCursor::SetTimeSignatureAt(LONG x, int tool, std::uint32_t beats, std::uint32_t unit, bool hidden)
{
    for (const MeterTool& meter : kMeterTools)
        if (meter.tool == tool) {
            beats = meter.beats;
            unit = meter.unit;
        }
    CMeasure* measure = nullptr;
    std::uint32_t position = 0;
    CSystem* system = FindMeasurePosition(x, measure, position) ? measure->GetSystem() : nullptr;
    if (system && beats != 0) {
        beginStep(IDS_CHANGE_TIME_SIGNATURE);
        // A signature in force from an earlier system stays there; this system begins its own.
        CTimeSignatureChunk* meter = system->HasOwnTimeSignature() ? system->GetTimeSignature() : nullptr;
        if (!meter)
            meter = CTimeSignatureChunk::CreateInSystem(m_transaction, system, newId());
        if (meter) {
            meter->Change(m_transaction, beats, unit, 1);
            meter->ChangeHidden(m_transaction, hidden);
        }
        endStep();
    }
    if (m_part)
        m_part->GetSystemManager().ComputeEventTimes();
}

void CScoreCursor::SetKeySignatureAt(LONG x, int tool, bool hidden)
{
    ResetPosition();
    CStaff* staff = m_row ? m_row->GetStaff() : nullptr;
    if (!takesKey(staff))
        return;
    std::uint8_t kind = 0;
    int count = 0;
    if (tool >= kFirstSharpKey && tool < kFirstSharpKey + kKeysPerKind) {
        kind = CKeySignatureChunk::kSharps;
        count = tool - kFirstSharpKey + 1;
    } else if (tool >= kFirstFlatKey && tool < kFirstFlatKey + kKeysPerKind) {
        kind = CKeySignatureChunk::kFlats;
        count = tool - kFirstFlatKey + 1;
    }
    CMeasure* measure = nullptr;
    std::uint32_t position = 0;
    if (FindMeasurePosition(x, measure, position)) {
        beginStep(IDS_CHANGE_KEY_SIGNATURE);
        // A key in force from an earlier measure stays there; this measure begins its own.
        CKeySignatureChunk* key = measure->HasOwnKeySignature() ? measure->GetKeySignature() : nullptr;
        if (!key)
            key = CKeySignatureChunk::CreateInMeasure(m_transaction, newId(), measure);
        if (key) {
            key->ChangeHidden(m_transaction, hidden);
            key->ChangeKey(m_transaction, static_cast<std::uint32_t>(count), kind, 1);
        }
        endStep();
    }
    staff->RelinkKeySignatures();
}

void CScoreCursor::SetClefAt(LONG x, int tool, bool hidden, CLayoutArea* touched)
{
    ResetPosition();
    const CStaff* staff = m_row ? m_row->GetStaff() : nullptr;
    if (!staff)
        return;
    const bool percussion = staff->IsPercussionStaff();
    CClefChunk* clef = nullptr;
    if (touched && touched->m_owner && touched->m_owner->GetTag() == vl::makeTag("clef") &&
        (percussion || (touched->m_flags & 0x80) == 0))
        clef = static_cast<CClefChunk*>(touched->m_owner);
    // A percussion staff keeps its clef unless the clef itself is clicked.
    if (percussion && !clef)
        return;
    beginStep(IDS_INSERT_CLEF);
    const std::int32_t kind = tool - kTrebleClefTool + 1;
    CMeasure* measure = nullptr;
    std::uint32_t position = 0;
    if (!clef && FindMeasurePosition(x, measure, position)) {
        // At the measure's start its leading clef changes rather than a second one coming in.
        CClefChunk* leading = measure->GetOwnStartClef();
        clef = position < 1 && leading
                   ? leading
                   : CClefChunk::CreateInMeasure(m_transaction, measure, position, newId());
    }
    if (clef) {
        clef->ChangeVisibility(m_transaction, hidden);
        clef->ChangeKind(m_transaction, kind);
    }
    endStep();
}

void CScoreCursor::ChangeBarlineKind(CBarlineChunk* barline, std::int32_t kind, bool lineEndSide)
{
    if (!barline)
        return;
    // Where a left repeat begins a line, the kind chosen at the end of the line before is drawn there and
    // the repeat stays.
    const std::int32_t current = barline->GetKind();
    const bool beginsRepeat = current == CBarlineChunk::kLeftRepeat ||
                              current == CBarlineChunk::kLeftRepeatDouble ||
                              current == CBarlineChunk::kLeftRepeatFinal;
    if (lineEndSide && beginsRepeat) {
        if (kind == CBarlineChunk::kSingle)
            kind = CBarlineChunk::kLeftRepeat;
        else if (kind == CBarlineChunk::kDouble)
            kind = CBarlineChunk::kLeftRepeatDouble;
        else if (kind == CBarlineChunk::kFinal)
            kind = CBarlineChunk::kLeftRepeatFinal;
    }
    beginStep(IDS_CHANGE_BARLINE);
    barline->SetParam(m_transaction, 0, kind);
    endStep();
}

void CScoreCursor::InsertBarlineAt(LONG x, std::int32_t kind, bool hidden)
{
    if (!ResetPosition() || !m_row || !m_part)
        return;
    CMeasure* measure = nullptr;
    LONG offset = 0;
    CSystem* system = m_row->FindMeasureAt(rowX(m_row, x), measure, offset, false) && measure
                          ? measure->GetSystem()
                          : nullptr;
    beginStep(IDS_INSERT_BARLINE);
    if (system) {
        if (CLayoutLine* line = m_row->GetLine())
            line->FixSystemWidths(m_transaction);
        if (CSystem* next = system->Split(m_transaction, offset)) {
            if (CBarlineChunk* barline = next->GetStartBarline()) {
                barline->SetParam(m_transaction, 0, kind);
                if (hidden)
                    barline->SetParam(m_transaction, 1, 1);
            }
            const std::uint32_t modes = GetPaletteModes();
            for (CSystem* side : {system, next}) {
                if (modes & kAutoBeaming)
                    for (int s = 0; s < side->GetMeasureCount(); ++s)
                        if (CMeasure* beamed = side->GetMeasureAt(s))
                            beamed->RebuildBeams(m_transaction);
                if (modes & kAutoSpacing)
                    side->Respace(m_transaction);
            }
        }
    }
    m_part->GetSystemManager().RelinkStaffSignatures();
    endStep();
    SyncWithScore();
}

void CScoreCursor::ToggleHidden()
{
    ResetPosition();
    CLayoutArea* area = GetTouchedArea();
    if (HasSavedViewState() || !area || !area->m_owner ||
        !area->PassesFilter(GetPaletteModes() & kHiddenClickFilter,
                            static_cast<UINT>(CPalette::Instance().GetActiveTool()), 0))
        return;
    CChunk* element = area->m_owner;
    const std::uint32_t tag = element->GetTag();
    beginStep(IDS_CHANGE_VISIBILITY);
    if (togglesInMeasure(tag)) {
        if (auto* measureElement = dynamic_cast<CMeasureChunk*>(element))
            measureElement->ChangeVisibility(m_transaction, !measureElement->IsHidden());
    } else if (tag == vl::makeTag("stem") || tag == vl::makeTag("rest") || tag == vl::makeTag("note")) {
        // A head shows or hides with its stem.
        CChunk* owner = tag == vl::makeTag("note") ? static_cast<CNoteChunk*>(element)->GetStem() : element;
        if (auto* duration = dynamic_cast<CDurationChunk*>(owner))
            duration->ChangeHidden(m_transaction, !duration->IsHidden());
    } else if (tag == vl::makeTag("tmsg")) {
        auto* meter = static_cast<CTimeSignatureChunk*>(element);
        meter->ChangeHidden(m_transaction, !meter->IsHidden());
    } else if (tag == vl::makeTag("kysg")) {
        auto* key = static_cast<CKeySignatureChunk*>(element);
        key->ChangeHidden(m_transaction, !key->IsHidden());
    }
    endStep();
}
