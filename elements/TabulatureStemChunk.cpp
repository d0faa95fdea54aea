/*
 * Keeps one voice's chord of fretted notes on a tablature staff, from loading and saving through
 * editing, merging and pasting to hit areas and drawing. The note list is the shared state: a note
 * joins through AddNote, which also sets the note's back pointer, and the destructor deletes
 * whatever is still listed. Staff geometry comes from the measure, first as step positions, then
 * as fine units of 256 per step, which LayOut turns into one area for the rhythm symbol and one
 * per note. Draw paints the rhythm symbol alone, since each note owns its area. Edits take a
 * transaction, and the order of their steps matters because undo replays them backwards.
 */
#include "elements/TabulatureStemChunk.h"

#include "elements/BeamChunkData.h"
#include "elements/HitAreaPool.h"
#include "elements/NoteChunk.h"
#include "elements/OpNoteHeadChgStem.h"
#include "elements/StemChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/MidiElementTwins.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"

#include <algorithm>

using vl::makeTag;

namespace {

constexpr UINT kTabulatureStemChunkDeleteNoteText = 44048;
constexpr std::uint16_t kFirstVersionWithTabBeam = 579;
// One staff step in fine units; it has to match the shift by 8 in finePosition, since LayOut adds
// the two together.
constexpr std::int32_t kTabulatureStemChunkStep = 256;
constexpr UINT kShowRhythmPref = 72;
constexpr DWORD kActiveRowFlag = 8;

// GetPaletteId adds a duration code to the first of these ids and PassesFilter tests them as
// ranges, so the note tools must stay consecutive.
constexpr UINT kNoteTool = 16400; // "Note 2/1"; 16403 "Note 1/4"
constexpr UINT kLastNoteTool = 16408;
constexpr UINT kClusterTool = 16409;
constexpr UINT kRightBeamTool = 16410;
constexpr UINT kMiddleBeamTool = 16411;
constexpr UINT kLeftBeamTool = 16412;
constexpr UINT kDotTool = 16432;
constexpr UINT kDoubleDotTool = 16433;
constexpr UINT kLegatoTool = 16436;
constexpr UINT kFirstTupletTool = 16498;
constexpr UINT kLastTupletTool = 16503;
constexpr UINT kFirstHairpinTool = 16504;
constexpr UINT kLastHairpinTool = 16507;
constexpr UINT kOtherTupletTool = 16561;

constexpr DWORD flagBit(int n)
{
    return DWORD(1) << n;
}

// The mask keeps the low 16 bits of the step and the own-staff flag is then put in again, so a
// position that already carries the flag gives the same result as a bare step. Step 3 ends up as
// 768 below the shifted flag. The work is done unsigned so that a negative step has no sign bits
// to spill into the flag.
std::int32_t finePosition(std::int32_t step)
{
    return static_cast<std::int32_t>((vl::kNoteOwnStaff | (static_cast<std::uint32_t>(step) & 0xFFFF)) << 8);
}

} // namespace

CTabulatureStemChunk::CTabulatureStemChunk(std::uint32_t id, std::int32_t code, std::int32_t dots)
    : ChordStem(makeTag("tstm"), id, code, dots)
{
}

CTabulatureStemChunk::~CTabulatureStemChunk()
{
    DeleteNotes();
}

// Only ids are known at this point, so they wait in the pending lists until ResolveLinkAt or
// ResolveLinks is handed the objects. The beam list must not be read from files before version
// 579, as that would consume bytes belonging to whatever follows.
void CTabulatureStemChunk::Read(CScoreReadStream& stream)
{
    CDurationChunk::Read(stream);
    std::vector<std::uint32_t> ids;
    stream.ReadU32Vector(ids);
    for (std::uint32_t id : ids)
        m_linkIds.append(1, id);
    if (stream.GetVersion() >= kFirstVersionWithTabBeam) {
        stream.ReadU32Vector(ids);
        for (std::uint32_t id : ids)
            m_linkIds.append(2, id);
    }
}

void CTabulatureStemChunk::ResolveLinks(CScoreObject* object)
{
    ResolveFromItsList(object, makeTag("tnot"));
}

void CTabulatureStemChunk::ResolveLinkAt(int list, size_t, CScoreObject* object)
{
    // The chord part gets the first try at the object; what it does not take falls through to the
    // duration element's own links.
    if (!ResolveChordLink(list, object, makeTag("tnot")))
        CDurationChunk::ResolveLinks(object);
}

void CTabulatureStemChunk::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CDurationChunk::WriteBody(stream, markedOnly);
    WriteNoteIds(stream);
    // A stem has at most one beam, so a count of 1 or 0 and the id stand for the id list that Read
    // expects here.
    stream.Write(static_cast<std::uint16_t>(GetBeam() ? 1 : 0));
    if (GetBeam())
        stream.Write(GetBeam()->GetId());
}

bool CTabulatureStemChunk::Delete(CUndoTransaction* transaction, int areaFlags)
{
    CVerticalEventChunk* event = GetVerticalEvent();
    // Notes are counted over every slot of the column, not just this stem. Two voices with one
    // note each give 2, so only this stem goes; a single note beside a rest gives 1, and the rest
    // goes with the column. This path returns before Begin, so no undo group is left open.
    if ((areaFlags & kRhythmArea) && event) {
        int notes = 0;
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (const CDurationChunk* element = event->GetVoiceElement(slot))
                if (const auto* stem = dynamic_cast<const CTabulatureStemChunk*>(element))
                    notes += static_cast<int>(stem->m_notes.size());
        if (notes == 1)
            return event->Delete(transaction, 0);
    }
    transaction->Begin(kTabulatureStemChunkDeleteNoteText);
    LeaveBeam(transaction);
    // Setting the values to their defaults records the old ones, so undo can give them back after
    // the stem and its notes have returned.
    if (transaction->KeepsUndo()) {
        ChangeParam(transaction, kParamDots, 0);
        ChangeParam(transaction, kParamVoiceNumber, 0);
        ChangeHidden(transaction, false);
    }
    DeleteNotesIn(transaction, true);
    // The result is held back so that the group is closed before returning.
    const bool done = LeaveColumn(transaction);
    transaction->End();
    return done;
}

bool CTabulatureStemChunk::PassesFilter(const CLayoutArea*, DWORD flags, UINT command, DWORD mode) const
{
    if (mode & flagBit(0))
        return true;
    const bool noteTool = command >= kNoteTool && command <= kLastNoteTool;
    const bool dotTool = command == kDotTool || command == kDoubleDotTool;
    // A command that is neither a note tool nor a marking is not refused here but goes on to the
    // tests below. A beam tool, for example, passes only if bit 8 is set as well.
    if (flags & flagBit(4)) {
        if (noteTool)
            return true;
        const bool marking = command == kClusterTool || dotTool || command == kLegatoTool ||
                             (command >= kFirstTupletTool && command <= kLastTupletTool) ||
                             command == kOtherTupletTool ||
                             (command >= kFirstHairpinTool && command <= kLastHairpinTool);
        if (marking)
            return GetDots() < kMaxDots;
    }
    if (flags & flagBit(6)) {
        if (noteTool || command == 0)
            return true;
        // Under this flag a dot tool applies only to a stem that already has dots.
        if (dotTool)
            return GetDots() > 0;
        return (flags & flagBit(8)) != 0;
    }
    return (flags & flagBit(8)) != 0;
}

// Codes 1 to 9 give tools 16400 to 16408. Code 4 is left to the last return, which gives the same
// 16403 the sum would; a code outside the range also ends there and shows as a quarter.
UINT CTabulatureStemChunk::GetPaletteId(const CLayoutArea*) const
{
    const std::int32_t code = GetDurationCode();
    if (code >= 1 && code <= 3)
        return kNoteTool + static_cast<UINT>(code) - 1;
    if (code >= 5 && code <= 9)
        return kNoteTool + static_cast<UINT>(code) - 1;
    return kNoteTool + 3;
}

UINT CTabulatureStemChunk::GetBeamPaletteId() const
{
    const CBeamChunkData* beam = GetBeam();
    if (!beam)
        return 0;
    // The first stem is tested before the last, so a stem that is both, alone in its beam, reports
    // the right-beam tool.
    if (beam->IsFirstStem(this))
        return kRightBeamTool;
    if (beam->IsLastStem(this))
        return kLeftBeamTool;
    return kMiddleBeamTool;
}

UINT CTabulatureStemChunk::GetDotsPaletteId() const
{
    if (GetDots() == 0)
        return 0;
    return GetDots() == 2 ? kDoubleDotTool : kDotTool;
}

bool CTabulatureStemChunk::AddNote(CNoteBaseChunk* note)
{
    auto* tab = dynamic_cast<CTabulatureNoteChunk*>(note);
    if (!tab)
        return false;
    // The former stem lets go before this one lists the note. Since each stem deletes the notes it
    // lists, a note in two lists would be deleted twice; the search below likewise keeps it from
    // being listed twice here. Adding a note that is already present still returns true.
    if (tab->GetStem() && tab->GetStem() != this)
        tab->GetStem()->RemoveNote(tab);
    tab->SetStem(this);
    if (std::find(m_notes.begin(), m_notes.end(), tab) == m_notes.end())
        m_notes.push_back(tab);
    return true;
}

void CTabulatureStemChunk::TakeLoadedNote(CTabulatureNoteChunk* note)
{
    AddNote(note);
}

void CTabulatureStemChunk::RemoveNote(CNoteBaseChunk* note)
{
    TakeOutNote(note);
}

void CTabulatureStemChunk::CollectPitches(std::vector<int>& pitches) const
{
    for (const CTabulatureNoteChunk* note : m_notes)
        pitches.push_back(note->GetMidiPitch(false));
}

CNoteBaseChunk* CTabulatureStemChunk::CreateNote(std::uint32_t id)
{
    auto* note = new CTabulatureNoteChunk(id);
    // The note joins before its MIDI twin is made, because it reaches its measure, and so its
    // pitch, through the stem.
    AddNote(note);
    MakeMidiTwinOfNote(note);
    return note;
}

void CTabulatureStemChunk::MoveNoteToPlace(CNoteBaseChunk* note, int place)
{
    const auto found = std::find(m_notes.begin(), m_notes.end(), note);
    if (found == m_notes.end() || place < 0)
        return;
    CTabulatureNoteChunk* moved = *found;
    m_notes.erase(found);
    // The place counts in the list without the note and is cut to its end: moving A in A B C to
    // place 2 gives B C A, and place 9 gives the same.
    m_notes.insert(m_notes.begin() + std::min<std::ptrdiff_t>(place, std::ssize(m_notes)), moved);
}

void CTabulatureStemChunk::Relayout()
{
    if (CVerticalEventChunk* event = GetVerticalEvent())
        event->RelayoutDependents();
}

std::int32_t CTabulatureStemChunk::GetTopPosition() const
{
    const CMeasure* measure = GetMeasure();
    const std::int32_t bottom =
        measure ? measure->GetParam(5) : CMeasure::kBottomLineBase - CMeasure::kDefaultLines;
    // Lines lie two steps apart, so six lines put the top 10 steps above the bottom. At least one
    // line is assumed, which keeps the top from falling below the bottom when the measure reports
    // none.
    const std::int32_t lines = measure ? std::max(measure->GetParam(4), 1) : CMeasure::kDefaultLines;
    return static_cast<std::int32_t>(vl::kNoteOwnStaff |
                                     static_cast<std::uint32_t>(bottom + 2 * (lines - 1)));
}

std::int32_t CTabulatureStemChunk::GetBottomPosition() const
{
    const CMeasure* measure = GetMeasure();
    const std::int32_t bottom =
        measure ? measure->GetParam(5) : CMeasure::kBottomLineBase - CMeasure::kDefaultLines;
    return static_cast<std::int32_t>(vl::kNoteOwnStaff | static_cast<std::uint32_t>(bottom));
}

std::int32_t CTabulatureStemChunk::GetTopExtent() const
{
    return finePosition(GetTopPosition());
}

std::int32_t CTabulatureStemChunk::GetBottomExtent() const
{
    return finePosition(GetBottomPosition());
}

CTabulatureStemChunk* CTabulatureStemChunk::CreateInVoice(CUndoTransaction* transaction,
                                                          CVerticalEventChunk* event, int slot,
                                                          std::int32_t code)
{
    // The cast turns any other kind of element found in the slot into null, so callers have to
    // test the result.
    return dynamic_cast<CTabulatureStemChunk*>(CreateInVoiceOf(transaction, event, slot, makeTag("tstm"), code));
}

bool CTabulatureStemChunk::HasNoteOnString(int string) const
{
    return FindNoteOnString(string) != nullptr;
}

CTabulatureNoteChunk* CTabulatureStemChunk::FindNoteOnString(int string) const
{
    for (CTabulatureNoteChunk* note : m_notes)
        if (note->GetString() == string)
            return note;
    return nullptr;
}

std::int32_t CTabulatureStemChunk::GetLowestFret() const
{
    // Starting from the marker value lets the minimum work without a special case: frets 0, 3 and
    // 5 give 3, while a chord of open strings leaves the marker, which callers must not use as a
    // fret.
    std::int32_t lowest = kNoLowestFret;
    for (const CTabulatureNoteChunk* note : m_notes)
        if (note->GetFret() != 0)
            lowest = std::min(lowest, note->GetFret());
    return lowest;
}

void CTabulatureStemChunk::RefreshPitches()
{
    for (CTabulatureNoteChunk* note : m_notes)
        note->RefreshMidiPitch();
}

void CTabulatureStemChunk::MergeFrom(CUndoTransaction* transaction, CTabulatureStemChunk* other)
{
    if (!other || other == this)
        return;
    // From the last, so that undo, which hands them back in reverse, restores the other stem's order.
    const std::vector<CTabulatureNoteChunk*> notes(other->m_notes.rbegin(), other->m_notes.rend());
    for (CTabulatureNoteChunk* note : notes) {
        // Tested anew for each note, so it also sees strings filled by notes moved earlier in this
        // loop. A note whose string is taken stays with the other stem.
        if (HasNoteOnString(note->GetString()))
            continue;
        if (transaction->KeepsUndo())
            transaction->Execute(new COpNoteHeadChgStem(note, this));
        else
            COpNoteHeadChgStem::Apply(note, this);
    }
    // Larger codes are shorter values: merging an eighth, 5, into a quarter, 4, makes this stem an
    // eighth.
    if (other->GetDurationCode() > GetDurationCode())
        ChangeDurationCode(transaction, other->GetDurationCode());
    if (!GetBeam() && other->GetBeam()) {
        // The beam is kept in a local because the other stem gives it up before this one joins.
        CBeamChunkData* beam = other->GetBeam();
        beam->DeassociateChunk(transaction, other);
        beam->AssociateChunk(transaction, this);
    }
}

CDurationChunk* CTabulatureStemChunk::PasteIntoEvent(CUndoTransaction* transaction,
                                                     CVerticalEventChunk* event) const
{
    const CMeasure* measure = event ? event->GetMeasure() : nullptr;
    if (!measure)
        return nullptr;
    const int slot = GetVoiceSlot();
    if (measure->IsTablature()) {
        CTabulatureStemChunk* stem = CreateInVoice(transaction, event, slot, GetDurationCode());
        if (!stem)
            return nullptr;
        stem->ChangeVoiceNumber(transaction, GetVoiceNumber());
        stem->ChangeDots(transaction, GetDots(), false);
        for (const CTabulatureNoteChunk* note : m_notes)
            note->PasteIntoTablatureStem(transaction, stem);
        return stem;
    }
    CStemChunk* stem = CStemChunk::CreateInVoice(transaction, event, slot, GetDurationCode());
    if (!stem)
        return nullptr;
    stem->ChangeVoiceNumber(transaction, GetVoiceNumber());
    stem->ChangeDots(transaction, GetDots(), false);
    // A standard head has no string or fret, so it is created on the middle line and then moved by
    // its pitch. The sounding pitch is used, an octave below the tablature pitch: 64 there becomes
    // 52 here.
    for (const CTabulatureNoteChunk* note : m_notes)
        if (CNoteChunk* head =
                CNoteChunk::CreateInStem(transaction, stem, vl::kNoteOwnStaff | vl::kMiddleLine))
            head->SetMidiPitch(transaction, note->GetSoundingPitch());
    return stem;
}

LONG CTabulatureStemChunk::GetX(LONG offset) const
{
    const LONG x = CDurationChunk::GetX();
    return IsStemDown() ? x : x + offset / 2;
}

void CTabulatureStemChunk::LayOut(CHitAreaPool& pool, LONG unit, LONG offset, std::vector<int>& areas)
{
    // With a unit of 256 the width is 288: the rhythm area reaches 144 to each side of the column
    // and a note's area 216. The rhythm area starts one step outside the staff and is four steps
    // high.
    const LONG w = unit * 9 / 8;
    const LONG x = CDurationChunk::GetX() + offset;
    const auto add = [&](CChunk* owner, LONG left, LONG bottom, LONG right, LONG top, std::uint32_t flags) {
        const int index = pool.Allocate();
        CLayoutArea* area = pool.Get(index);
        area->Set(owner, left, bottom, right, top, x);
        area->m_flags = flags;
        areas.push_back(index);
    };
    if (GetVoiceSlot() == 0) {
        const LONG top = GetTopExtent();
        add(this, x - w / 2, top + kTabulatureStemChunkStep, x + w / 2, top + 5 * kTabulatureStemChunkStep,
            kRhythmArea);
    } else {
        const LONG bottom = GetBottomExtent();
        add(this, x - w / 2, bottom - 5 * kTabulatureStemChunkStep, x + w / 2,
            bottom - kTabulatureStemChunkStep, kRhythmArea);
    }
    for (CTabulatureNoteChunk* note : m_notes) {
        const LONG line = finePosition(note->GetLineStep());
        // One step above and below the line; as lines are two steps apart, the areas of
        // neighbouring strings touch without overlapping.
        add(note, x - 3 * w / 4, line - kTabulatureStemChunkStep, x + 3 * w / 4,
            line + kTabulatureStemChunkStep, CTabulatureNoteChunk::kNoteArea);
    }
}

bool CTabulatureStemChunk::ShowsRhythmMark(const CScoreDrawContext& context, DWORD flags, int& state)
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    // Without the program's settings the marks show, as the preference does by default.
    if (!program || !program->GetPreferences() || program->GetPrefBool(kShowRhythmPref))
        return true;
    // Clean output and inactive rows drop the mark altogether; state is altered only when the mark
    // is drawn despite the preference.
    if (context.IsCleanOutput() || !(flags & kActiveRowFlag))
        return false;
    state |= CScoreDrawContext::kStateHidden;
    return true;
}

void CTabulatureStemChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    if (!area)
        area = GetFirstLayoutArea();
    if (!area || !(area->m_flags & kRhythmArea))
        return;
    int state = static_cast<int>(flags) | (IsSelected() ? 1 : 0) | (IsHidden() ? 16 : 0);
    // This has to come before the colours are pushed, both because it may add the hidden bit to
    // state and because returning later would leave the push without its pop.
    if (!ShowsRhythmMark(context, flags, state))
        return;
    context.PushElementColors(static_cast<signed char>(state), GetVoiceSlot(), 0);
    const CBeamChunkData* beam = IsBeamed() ? GetBeam() : nullptr;
    // A beam holding just this stem draws no line to a neighbour, so the symbol keeps its own code
    // and its flags.
    const std::int32_t code = beam && beam->GetStemCount() > 1 ? 4 : GetDurationCode();
    context.DrawTabRhythmStem(area->m_kind, code, GetDots(), GetVoiceSlot() == 0);
    context.PopElementColors(1);
}
