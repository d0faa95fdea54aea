/*
 * Changes key and time signatures, clefs, barlines and the visibility of elements. The click
 * commands edit the element that starts at the clicked place, or create one there when what
 * applies is inherited from earlier; the properties commands edit an element that is already
 * given. Each command holds one CEditStep while it works. Where a change affects when events
 * sound, the event times of the whole grid are computed again as the last action, so that they
 * follow from the new values.
 */
#include "edit/SignatureCommands.h"

#include "elements/BarlineChunk.h"
#include "elements/ClefChunk.h"
#include "elements/DurationChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <iterator>

namespace vl::edit {

namespace {

constexpr UINT IDS_CHANGE_TIME_SIGNATURE = 44068, IDS_CHANGE_KEY_SIGNATURE = 44069, IDS_INSERT_CLEF = 44070,
               IDS_CHANGE_BARLINE = 44117, IDS_CHANGE_VISIBILITY = 44115, IDS_INSERT_BARLINE = 44012,
               IDS_DELETE_BARLINE = 44049, IDS_PROPERTIES = 44164;
// Index of the system parameter that changeBarlineProperties writes: 0 when the system plays as
// written, 1 when it does not.
constexpr int kSignatureSystemPlaybackParam = 5;

// Elements of the measure whose own visibility a hidden-symbols click turns over.
bool signatureTogglesInMeasure(std::uint32_t tag)
{
    // Stems, rests, notes, key signatures and time signatures are absent because toggleVisibility
    // sends them through ChangeHidden instead of ChangeVisibility.
    static constexpr std::uint32_t kTags[] = {
        makeTag("dyn~"), makeTag("acc~"), makeTag("cre~"), makeTag("slu~"), makeTag("temp"), makeTag("tri~"),
        makeTag("clef"), makeTag("tup~"), makeTag("dyns"), makeTag("al8~"), makeTag("guch"), makeTag("pedl")};
    return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

// A meter, and what the measures' lengths hang on, sets the times of the part's events.
void timePartEvents(const CSystem* system)
{
    // A null system, or one without a manager, is passed over, so callers can hand in whatever
    // they have found.
    if (CSystemManager* grid = system ? system->GetManager() : nullptr)
        grid->ComputeEventTimes();
}

} // namespace

void setTimeSignature(const CEditContext& context, CSystem& system, std::uint32_t beats, std::uint32_t unit,
                      bool hidden)
{
    CEditStep step(context, IDS_CHANGE_TIME_SIGNATURE);
    CUndoTransaction* transaction = context.transaction();
    // A signature in force from an earlier system stays there; this system begins its own.
    CTimeSignatureChunk* meter = system.HasOwnTimeSignature() ? system.GetTimeSignature() : nullptr;
    // A new signature needs an object id from the context, which is asked for only when one is
    // really created. Creation may give null, hence the second test.
    if (!meter)
        meter = CTimeSignatureChunk::CreateInSystem(transaction, &system, context.newObjectId());
    if (meter) {
        // The last argument is the courtesy flag, as changeTimeSignature passes it; a signature
        // set by a click has it on.
        meter->Change(transaction, beats, unit, 1);
        meter->ChangeHidden(transaction, hidden);
    }
    timePartEvents(&system);
}

void setKeySignature(const CEditContext& context, CMeasure& measure, std::uint32_t count, std::uint8_t kind,
                     bool hidden)
{
    // A refused staff returns before the step opens. A measure without a staff is not refused and
    // gets its key.
    CStaff* staff = measure.GetStaff();
    // Drum and tablature staves show no pitches, so a key would sharpen nothing.
    if (staff && (staff->IsPercussionStaff() || staff->IsTablatureStaff()))
        return;
    CEditStep step(context, IDS_CHANGE_KEY_SIGNATURE);
    CUndoTransaction* transaction = context.transaction();
    // A key in force from an earlier measure stays there; this measure begins its own.
    CKeySignatureChunk* key = measure.HasOwnKeySignature() ? measure.GetKeySignature() : nullptr;
    if (!key)
        key = CKeySignatureChunk::CreateInMeasure(transaction, context.newObjectId(), &measure);
    if (key) {
        key->ChangeHidden(transaction, hidden);
        key->ChangeKey(transaction, count, kind, 1);
    }
}

// A clicked clef takes precedence, and the measure and time are then ignored. With neither a clef
// nor a measure, the step opens and nothing changes.
void setClef(const CEditContext& context, CClefChunk* clicked, CMeasure* measure, MeasureTime time,
             std::int32_t kind, bool hidden)
{
    CEditStep step(context, IDS_INSERT_CLEF);
    CUndoTransaction* transaction = context.transaction();
    CClefChunk* clef = clicked;
    if (!clef && measure) {
        // At the measure's start its leading clef changes rather than a second one coming in.
        CClefChunk* leading = measure->GetOwnStartClef();
        // At time 0 an existing leading clef is reused. At time 0 without one, or from time 1 on,
        // a new clef is created at that time.
        clef = time.value() < 1 && leading
                   ? leading
                   : CClefChunk::CreateInMeasure(transaction, measure, time.value(), context.newObjectId());
    }
    if (clef) {
        clef->ChangeVisibility(transaction, hidden);
        clef->ChangeKind(transaction, kind);
    }
}

void setClefByClick(const CEditContext& context, const CStaff& staff, const CLayoutArea* touched,
                    CMeasure* measure, MeasureTime time, std::int32_t kind, bool hidden)
{
    const bool percussion = staff.IsPercussionStaff();
    CClefChunk* clef = nullptr;
    // The tag check is what makes the static cast below valid. On an ordinary staff an area with
    // flag 0x80 does not count as a click on its clef, so the click goes on to set a clef at the
    // measure position. A percussion staff accepts such an area, since it has no other way to
    // change its clef.
    if (touched && touched->m_owner && touched->m_owner->GetTag() == makeTag("clef") &&
        (percussion || (touched->m_flags & 0x80) == 0))
        clef = static_cast<CClefChunk*>(touched->m_owner);
    // A percussion staff keeps its clef unless the clef itself is clicked.
    if (percussion && !clef)
        return;
    setClef(context, clef, clef ? nullptr : measure, time, kind, hidden);
}

void changeBarlineKind(const CEditContext& context, CBarlineChunk& barline, std::int32_t kind,
                       bool lineEndSide)
{
    // Where a left repeat begins a line, the kind chosen at the end of the line before is drawn there and
    // the repeat stays.
    const std::int32_t current = barline.GetKind();
    const bool beginsRepeat = current == CBarlineChunk::kLeftRepeat ||
                              current == CBarlineChunk::kLeftRepeatDouble ||
                              current == CBarlineChunk::kLeftRepeatFinal;
    // For example, choosing kDouble at the line end over a kLeftRepeat stores kLeftRepeatDouble.
    // Kinds other than these three are stored as chosen and replace the repeat.
    if (lineEndSide && beginsRepeat) {
        if (kind == CBarlineChunk::kSingle)
            kind = CBarlineChunk::kLeftRepeat;
        else if (kind == CBarlineChunk::kDouble)
            kind = CBarlineChunk::kLeftRepeatDouble;
        else if (kind == CBarlineChunk::kFinal)
            kind = CBarlineChunk::kLeftRepeatFinal;
    }
    CEditStep step(context, IDS_CHANGE_BARLINE);
    barline.SetParam(context.transaction(), 0, kind);
}

void insertBarline(const CEditContext& context, CSystemManager& grid, const CLineStaff& row, LONG x,
                   std::int32_t kind, bool hidden)
{
    CEditStep step(context, IDS_INSERT_BARLINE);
    CUndoTransaction* transaction = context.transaction();
    CMeasure* measure = nullptr;
    LONG offset = 0;
    // The search fills in both the measure and the offset of x that the split needs. A miss leaves
    // system null, and only the relinking at the end runs.
    CSystem* system =
        row.FindMeasureAt(x, measure, offset, false) && measure ? measure->GetSystem() : nullptr;
    if (system) {
        CLayoutLine* line = row.GetLine();
        // Widths are fixed while the line still holds the undivided system; once it is split, the
        // line has different systems.
        if (line)
            line->FixSystemWidths(transaction);
        // The existing system keeps the music before the offset and the returned one begins at the
        // new barline, which is why the kind is set on its start barline. A null result means
        // there was no split and nothing to style.
        if (CSystem* next = system->Split(transaction, offset)) {
            if (CBarlineChunk* barline = next->GetStartBarline()) {
                barline->SetParam(transaction, 0, kind);
                if (hidden)
                    barline->SetParam(transaction, 1, 1);
            }
            // Both halves need the work, since the split may have cut through a beam and changed
            // the room on either side. Beams are rebuilt before spacing so that spacing sees their
            // final state.
            for (CSystem* side : {system, next}) {
                if (context.modes().autoBeaming)
                    for (int s = 0; s < side->GetMeasureCount(); ++s)
                        if (CMeasure* beamed = side->GetMeasureAt(s))
                            beamed->RebuildBeams(transaction);
                if (context.modes().autoSpacing)
                    side->Respace(transaction);
            }
        }
    }
    // Relinking covers the whole grid and comes last, when any new system is already in place.
    grid.RelinkStaffSignatures();
}

void deleteBarline(const CEditContext& context, CBarlineChunk& barline, CLayoutLine* line)
{
    CEditStep step(context, IDS_DELETE_BARLINE);
    // As with inserting, widths are fixed before the systems change. The line is optional, and
    // without one the systems are merged directly.
    if (line)
        line->FixSystemWidths(context.transaction());
    barline.MergeSystems(context.transaction());
}

void toggleVisibility(const CEditContext& context, CChunk& element)
{
    CEditStep step(context, IDS_CHANGE_VISIBILITY);
    CUndoTransaction* transaction = context.transaction();
    // The tag chooses the branch and is also what the static casts below rely on. An element with
    // a tag not handled here stays as it is, though the step has been opened.
    const std::uint32_t tag = element.GetTag();
    if (signatureTogglesInMeasure(tag)) {
        if (auto* measureElement = dynamic_cast<CMeasureChunk*>(&element))
            measureElement->ChangeVisibility(transaction, !measureElement->IsHidden());
    } else if (tag == makeTag("stem") || tag == makeTag("rest") || tag == makeTag("note")) {
        // A head shows or hides with its stem.
        CChunk* owner = tag == makeTag("note") ? static_cast<CNoteChunk&>(element).GetStem() : &element;
        // The cast also covers a note without a stem: the owner is then null, the cast gives null
        // and nothing is toggled. Stems and rests arrive here as themselves.
        if (auto* duration = dynamic_cast<CDurationChunk*>(owner))
            duration->ChangeHidden(transaction, !duration->IsHidden());
    } else if (tag == makeTag("tmsg")) {
        auto& meter = static_cast<CTimeSignatureChunk&>(element);
        meter.ChangeHidden(transaction, !meter.IsHidden());
    } else if (tag == makeTag("kysg")) {
        auto& key = static_cast<CKeySignatureChunk&>(element);
        key.ChangeHidden(transaction, !key.IsHidden());
    }
}

void changeKeySignature(const CEditContext& context, CKeySignatureChunk& key, std::uint32_t count,
                        std::uint8_t kind, bool courtesy)
{
    CEditStep step(context, IDS_PROPERTIES);
    key.ChangeKey(context.transaction(), count, kind, courtesy ? 1 : 0);
    // The key leads to its system through the first measure it belongs to. A key without a measure
    // gives a null system, and the timing is skipped.
    const CMeasure* measure = key.GetFirstMeasure();
    timePartEvents(measure ? measure->GetSystem() : nullptr);
}

void changeTimeSignature(const CEditContext& context, CTimeSignatureChunk& meter, std::uint32_t beats,
                         std::uint32_t unit, bool courtesy)
{
    CEditStep step(context, IDS_PROPERTIES);
    meter.Change(context.transaction(), beats, unit, courtesy ? 1 : 0);
    timePartEvents(meter.GetFirstSystem());
}

void changeBarlineProperties(const CEditContext& context, CBarlineChunk& barline, CLayoutLine* line,
                             const BarlineProperties& properties)
{
    CEditStep step(context, IDS_PROPERTIES);
    CUndoTransaction* transaction = context.transaction();
    // The playback flag belongs to the measures the barline closes: it is written on the system before.
    if (CSystem* system = barline.GetSystemBefore(); system && properties.playbackEnabled)
        system->ChangeParam(transaction, kSignatureSystemPlaybackParam, properties.playsAsWritten ? 0 : 1);
    barline.SetParam(transaction, CBarlineChunk::kParamPageLayout, properties.pageLayout);
    barline.SetParam(transaction, CBarlineChunk::kParamHidden, properties.invisible ? 1 : 0);
    // The count is written only when it differs from the stored one, so confirming the properties
    // unchanged does not write this parameter again.
    if (properties.repeatCount != barline.GetParam(CBarlineChunk::kParamRepeatCount))
        barline.SetParam(transaction, CBarlineChunk::kParamRepeatCount, properties.repeatCount);
    // The line is split after the barline's parameters are written, and only when the caller knows
    // which line the barline stands on.
    if (properties.split && line)
        line->SplitAtBarline(transaction, &barline, 0);
    // The first barline of a part has no system before it, so the one after it leads to the grid.
    // Either will do, since the times are computed for the whole grid.
    timePartEvents(barline.GetSystemBefore() ? barline.GetSystemBefore() : barline.GetSystemAfter());
}

} // namespace vl::edit
