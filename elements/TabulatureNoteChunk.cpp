/*
 * Holds a tablature note as a string and a fret and derives its pitch from them through the tuning
 * of its stem's measure. Without a stem or measure there is no tuning, so the pitch falls back to
 * the cached value and the pitch edits do nothing. Edits change string and fret through
 * ChangeParam with a transaction, while SetParam stores a value, lays out the stem again and
 * refreshes the playing pitch. Notes are created and deleted by operations, executed when the
 * transaction keeps undo and applied directly when it does not.
 */
#include "elements/TabulatureNoteChunk.h"

#include "elements/NoteChunk.h"
#include "elements/OpNoteDel.h"
#include "elements/OpNoteIns.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "midi/MidiElementTwins.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TabFretAssigner.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"

#include <algorithm>

using vl::makeTag;

namespace {

constexpr UINT kTabulatureNoteChunkDeleteNoteheadText = 44008;
constexpr std::uint16_t kFirstVersionWithTabPitch = 579;
constexpr UINT kFirstNoteTool = 16400;
constexpr UINT kTabulatureNoteChunkTieTool = 16414;
constexpr UINT kLastHeadTool = 16409; // the note values and the cluster
// How far the edit frame stands out of the note's area.
constexpr LONG kFrameMargin = 170;

// Bits 4, 6 and 16 are the masks 0x10, 0x40 and 0x10000.
constexpr DWORD bitInTabulatureNoteChunk(int n)
{
    return DWORD(1) << n;
}

// Parameter 4 of the measure is the number of lines, which is also the number of strings. Valid
// strings run from 0 to one less.
int lineCountOf(const CMeasure* measure)
{
    return measure ? measure->GetParam(4) : 0;
}

} // namespace

CTabulatureNoteChunk::CTabulatureNoteChunk(std::uint32_t id) : CNoteBaseChunk(makeTag("tnot"), id) {}

// Ties are released before the note leaves its stem, so neither a tie nor the stem keeps a pointer
// to it.
CTabulatureNoteChunk::~CTabulatureNoteChunk()
{
    ReleaseTies();
    if (m_stem)
        m_stem->RemoveNote(this);
}

// Leaves a single link, the stem's id, at 0 until Read fills it.
void CTabulatureNoteChunk::ResetLinkLists()
{
    m_linkIds.reset(1);
    m_linkIds.assign(0, 1, 0);
}

// The order of the reads is the file format and must match WriteBody: stem id, string, fret,
// velocity, pitch. The link list has to be reset before the id is stored in it.
void CTabulatureNoteChunk::Read(CScoreReadStream& stream)
{
    CNoteBaseChunk::Read(stream);
    ResetLinkLists();
    m_linkIds.set(0, 0, stream.ReadU32());
    // Bytes as stored; a string the staff has no line for is kept and never indexes a table.
    m_string = stream.ReadU8();
    m_fret = stream.ReadU8();
    // Older files end after the fret; reading on would take bytes that belong to the next data.
    if (stream.GetVersion() >= kFirstVersionWithTabPitch) {
        SetVelocity(stream.ReadU8());
        SetCachedMidiPitch(static_cast<std::int8_t>(stream.ReadU8()));
    }
}

void CTabulatureNoteChunk::ResolveLinks(CScoreObject* object)
{
    // A note that a stem of a damaged file already took stays there: one owner only.
    if (object->GetTag() == makeTag("tstm") && !m_stem && HasLinkId(0, object->GetId()))
        if (auto* stem = dynamic_cast<CTabulatureStemChunk*>(object))
            stem->AddNote(this);
}

void CTabulatureNoteChunk::WriteBody(CScoreWriteStream& stream, bool) const
{
    // A note without a stem is written with id 0.
    stream.Write(m_stem ? m_stem->GetId() : 0u);
    stream.Write(static_cast<std::uint8_t>(m_string));
    stream.Write(static_cast<std::uint8_t>(m_fret));
    stream.Write(static_cast<std::uint8_t>(GetVelocity()));
    const CMidiNote* twin = GetMidiNote();
    // With a twin, the pitch is refreshed and that value is saved. The cast is needed because
    // RefreshMidiPitch is not const while writing is.
    stream.Write(static_cast<std::uint8_t>(twin ? const_cast<CTabulatureNoteChunk*>(this)->RefreshMidiPitch()
                                                : GetMidiPitch(false)));
}

// Strings are two steps apart and string 0 lies at parameter 5 of the measure, so string 3 is 6
// steps higher. A note outside a measure uses the default staff.
std::int32_t CTabulatureNoteChunk::GetLineStep() const
{
    const CMeasure* measure = m_stem ? m_stem->GetMeasure() : nullptr;
    return (measure ? measure->GetParam(5) : CMeasure::kBottomLineBase - CMeasure::kDefaultLines) +
           2 * m_string;
}

// The step sits above the low 8 bits of y, as BuildLayout packs it. A drag of less than two steps
// does nothing, and a longer one moves the note by one string only: a target 3 steps higher gives
// distance -3 and the next string up.
void CTabulatureNoteChunk::Move(CLayoutNode&, LONG, LONG y, CUndoTransaction* transaction)
{
    const std::int32_t step = static_cast<std::int32_t>((static_cast<std::uint32_t>(y) >> 8) & 0xFFFF);
    const std::int32_t distance = GetLineStep() - step;
    if (distance <= -2)
        MoveToString(transaction, 1);
    else if (distance >= 2)
        MoveToString(transaction, -1);
}

// Moves the note to the neighbouring string at the same pitch, changing the fret to suit. Only the
// sign of delta matters, and 0 counts as down. Every check comes before the first change, so a
// refused move leaves both notes as they were.
bool CTabulatureNoteChunk::MoveToString(CUndoTransaction* transaction, int delta)
{
    const CMeasure* measure = m_stem ? m_stem->GetMeasure() : nullptr;
    if (!measure)
        return false;
    const int target = m_string + (delta > 0 ? 1 : -1);
    // A negative open pitch means the string has no tuning. The note's own string is tested too,
    // since a file may hold a string the staff lacks.
    if (target < 0 || target >= lineCountOf(measure) || measure->GetTabPitch(target, 0) < 0 ||
        measure->GetTabPitch(m_string, 0) < 0)
        return false;
    const int pitch = GetMidiPitch(false);
    // Pitch 52 on a string whose open pitch is 45 needs fret 7.
    const int fret = pitch - measure->GetTabPitch(target, 0);
    if (fret < 0 || fret > kMaxFret)
        return false;
    // If the target string is taken, the two notes trade strings, each keeping its pitch. The
    // trade fails as a whole when the other note cannot be played on this string.
    CTabulatureNoteChunk* other = m_stem->FindNoteOnString(target);
    if (other) {
        const int otherFret = other->GetMidiPitch(false) - measure->GetTabPitch(m_string, 0);
        if (otherFret < 0 || otherFret > kMaxFret)
            return false;
        const int string = m_string;
        other->ChangeParam(transaction, kParamString, string);
        other->ChangeParam(transaction, kParamFret, otherFret);
    }
    ChangeParam(transaction, kParamString, target);
    ChangeParam(transaction, kParamFret, fret);
    return true;
}

void CTabulatureNoteChunk::BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area)
{
    const int index = pool.Allocate();
    const LONG x = (area.m_rect.left + area.m_rect.right) / 2;
    // The step is masked to 16 bits so that it cannot spill into the staff bits above it; the
    // shift leaves the low 8 bits as a fraction.
    const auto line =
        static_cast<LONG>((vl::kNoteOwnStaff | (static_cast<std::uint32_t>(GetLineStep()) & 0xFFFF)) << 8);
    pool.Get(index)->Place(x, line, 1, this, 6);
    row.AddHandle(index);
}

std::uint32_t CTabulatureNoteChunk::GetTiePosition() const
{
    return vl::kNoteOwnStaff | (static_cast<std::uint32_t>(GetLineStep()) & vl::kStepMask);
}

// Equal pitch is not enough: the same pitch on another string is not tied.
bool CTabulatureNoteChunk::TiesTo(const CNoteBaseChunk& other) const
{
    const auto* note = dynamic_cast<const CTabulatureNoteChunk*>(&other);
    return note && note->m_string == m_string && note->m_fret == m_fret;
}

void CTabulatureNoteChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    if (!area)
        area = GetFirstLayoutArea();
    // Must return before the colors are pushed, so that each push has its pop.
    if (!area || !m_stem)
        return;
    const int state = static_cast<int>(flags) | (IsSelected() ? 1 : 0) | (IsHidden() ? 16 : 0);
    context.PushElementColors(static_cast<signed char>(state), m_stem->GetVoiceSlot(), 0);
    const RECT& r = area->m_rect;
    if (m_entryState != 0)
        context.RenderTabNoteFrame(r.left - kFrameMargin, r.bottom + kFrameMargin, r.right + kFrameMargin,
                                   r.top - kFrameMargin);
    context.RenderTabNote((r.left + r.right) / 2, static_cast<int>(GetTiePosition()),
                          static_cast<int>(m_fret), GetTie(0) != nullptr);
    context.PopElementColors(1);
}

// The last note of a stem, deleted by its note area, takes more with it: the stem if other voices
// share the column, otherwise the whole column. In every other case only the note goes.
bool CTabulatureNoteChunk::Delete(CUndoTransaction* transaction, int areaFlags)
{
    CTabulatureStemChunk* stem = m_stem;
    transaction->Begin(kTabulatureNoteChunkDeleteNoteheadText);
    bool done = true;
    if ((areaFlags & kNoteArea) && stem && stem->GetNotes().size() == 1) {
        CVerticalEventChunk* event = stem->GetVerticalEvent();
        if (event && event->CountVoices(false) > 1)
            done = stem->Delete(transaction, 0);
        else if (event)
            done = event->Delete(transaction, 0);
        else
            done = stem->Delete(transaction, 0);
    } else if (transaction->KeepsUndo()) {
        // Ties are removed while the note is still in its stem, ahead of the deletion itself.
        DeleteTies(transaction);
        // Recorded at zero, so that undoing the deletion brings string and fret back.
        ChangeParam(transaction, kParamString, 0);
        ChangeParam(transaction, kParamFret, 0);
        done = transaction->Execute(new COpNoteDel(this));
    } else {
        DeleteTies(transaction);
        // No member is used after this call, since the note has just been taken out.
        COpNoteDel::Apply(this);
    }
    transaction->End();
    return done;
}

// The tie tool is decided first, because 16414 lies outside the range of head tools and would be
// refused below. After that bit 4 wins over bit 6, and without either nothing passes.
bool CTabulatureNoteChunk::PassesFilter(const CLayoutArea*, DWORD flags, UINT command, DWORD) const
{
    const bool noteTool = command >= kFirstNoteTool && command <= kLastHeadTool;
    // The tie tool inserts where a tie can start here and deletes where one does.
    if (command == kTabulatureNoteChunkTieTool)
        return (flags & bitInTabulatureNoteChunk(4)) ? CanTie()
                                                     : (flags & bitInTabulatureNoteChunk(6)) && GetTie(1);
    // Bits 4 and 16 together accept only command 0, which bit 4 alone refuses.
    if ((flags & bitInTabulatureNoteChunk(4)) && (flags & bitInTabulatureNoteChunk(16)))
        return command == 0;
    if (flags & bitInTabulatureNoteChunk(4))
        return noteTool;
    if (flags & bitInTabulatureNoteChunk(6))
        return command == 0 || noteTool;
    return false;
}

UINT CTabulatureNoteChunk::GetPaletteId(const CLayoutArea* area) const
{
    return m_stem ? m_stem->GetPaletteId(area) : 0;
}

CDurationChunk* CTabulatureNoteChunk::GetOwner() const
{
    return m_stem;
}

std::int32_t CTabulatureNoteChunk::GetParam(int index) const
{
    switch (index) {
    case kParamFret:
        return m_fret;
    case kParamString:
        return m_string;
    default:
        return CNoteBaseChunk::GetParam(index);
    }
}

// Values are clamped to 0 to 255, so -3 becomes 0 and 300 becomes 255, matching the single byte
// that WriteBody stores. Other indices go to the base class.
void CTabulatureNoteChunk::SetParam(int index, std::int32_t value)
{
    if (index != kParamFret && index != kParamString) {
        CNoteBaseChunk::SetParam(index, value);
        return;
    }
    // The record keeps bytes.
    (index == kParamFret ? m_fret : m_string) = std::clamp(value, 0, 255);
    if (m_stem)
        m_stem->Relayout();
    // The twin plays the new string and fret at once; the cached pitch (saved with the note) is the
    // twin's key, so it would otherwise keep the old pitch until the measure renders again.
    if (CMidiNote* twin = GetMidiNote())
        RefreshMidiNoteFromScore(*twin);
    RefreshMidiPitch();
}

// The argument has no effect. A string without tuning yields a negative pitch, which is reported
// as 0.
int CTabulatureNoteChunk::GetMidiPitch(bool) const
{
    const CMeasure* measure = m_stem ? m_stem->GetMeasure() : nullptr;
    if (!measure)
        return GetCachedMidiPitch();
    const int pitch = measure->GetTabPitch(m_string, m_fret);
    return pitch < 0 ? 0 : pitch;
}

// Takes the key as it sounds and removes the fixed offset, since the tuning is held in tablature
// pitch.
void CTabulatureNoteChunk::ChangeSoundingPitch(CUndoTransaction* transaction, int key)
{
    ChangeTabPitch(transaction, key - kSoundingOffset);
}

// Finds a string and fret for a pitch, changing as little as possible: the present string first,
// then the nearest that fits. A pitch below the open string searches the lower strings, otherwise
// the higher ones. Without a measure nothing changes.
void CTabulatureNoteChunk::ChangeTabPitch(CUndoTransaction* transaction, int pitch)
{
    const CMeasure* measure = m_stem ? m_stem->GetMeasure() : nullptr;
    if (!measure)
        return;
    const auto fits = [&](int string) {
        const int open = measure->GetTabPitch(string, 0);
        return open >= 0 && pitch - open >= 0 && pitch - open <= kMaxPitchFret;
    };
    const int lines = lineCountOf(measure);
    int chosen = -1;
    if (fits(m_string)) {
        // With open pitches 40 and 45 and the note on the second string, pitch 42 lies 3 below the
        // open string, so the search goes down and ends at fret 2 on the first.
        chosen = m_string;
    } else if (pitch < measure->GetTabPitch(m_string, 0)) {
        for (int s = m_string - 1; s >= 0 && chosen < 0; --s)
            if (fits(s))
                chosen = s;
    } else {
        for (int s = m_string + 1; s < lines && chosen < 0; ++s)
            if (fits(s))
                chosen = s;
    }
    CVerticalEventChunk* event = m_stem->GetVerticalEvent();
    if (chosen >= 0) {
        if (chosen != m_string)
            ChangeParam(transaction, kParamString, chosen);
        ChangeParam(transaction, kParamFret, pitch - measure->GetTabPitch(chosen, 0));
    } else if (event) {
        // No string reaches the pitch from here: the whole column is placed again, near the fret
        // position of the column before.
        const int open = measure->GetTabPitch(m_string, 0);
        // The own string already failed the kMaxPitchFret limit, so this applies the kMaxFret
        // limit instead. The fret is set first so that the note has the wanted pitch when
        // AssignFrets distributes the column. If this fails too, the note keeps its pitch.
        if (open >= 0 && pitch - open >= 0 && pitch - open <= kMaxFret) {
            ChangeParam(transaction, kParamFret, pitch - open);
            CTabFretAssigner().AssignFrets(transaction, event, -1);
        }
    }
    // Runs after each branch, even when string and fret stayed the same.
    if (event)
        event->ArrangeTablature(transaction);
}

// In entry state 1 the digit replaces the fret; later digits are appended and the last two kept.
// Typing 1 then 2 gives 12, and a further 5 gives 125 % 100 = 25.
void CTabulatureNoteChunk::TypeFretDigit(CUndoTransaction* transaction, int digit)
{
    transaction->Begin(0);
    const std::int32_t fret = m_entryState == 1 ? digit : (m_fret * 10 + digit) % 100;
    m_entryState = 2;
    ChangeParam(transaction, kParamFret, fret);
    transaction->End();
}

// Drops the last digit: 12 becomes 1, then 0, and 0 stays 0.
void CTabulatureNoteChunk::DeleteFretDigit(CUndoTransaction* transaction)
{
    transaction->Begin(0);
    ChangeParam(transaction, kParamFret, m_fret / 10);
    transaction->End();
}

// String, fret and velocity carry over, but not the pitch, so a stem with another tuning may sound
// different. Ties are not copied.
CTabulatureNoteChunk* CTabulatureNoteChunk::PasteIntoTablatureStem(CUndoTransaction* transaction,
                                                                   CTabulatureStemChunk* stem) const
{
    CTabulatureNoteChunk* note = CreateInStem(transaction, stem, m_string);
    if (note) {
        note->ChangeParam(transaction, kParamFret, m_fret);
        note->ChangeVelocity(transaction, GetVelocity());
    }
    return note;
}

// The id is drawn before the note exists, so the operation can create the note under it and the
// note can be found again afterwards. The string is set as a separate change. Returns null without
// a stem or when no such note is found.
CTabulatureNoteChunk* CTabulatureNoteChunk::CreateInStem(CUndoTransaction* transaction,
                                                         CTabulatureStemChunk* stem, int string)
{
    if (!stem)
        return nullptr;
    const std::uint32_t id = transaction->NewObjectId();
    if (transaction->KeepsUndo())
        transaction->Execute(new COpNoteIns(stem, id));
    else
        COpNoteIns::Apply(stem, id);
    auto* note = dynamic_cast<CTabulatureNoteChunk*>(stem->FindChildById(id));
    if (note)
        note->ChangeParam(transaction, kParamString, string);
    return note;
}

CTabulatureNoteChunk* CTabulatureNoteChunk::CreateInStemAtPosition(CUndoTransaction* transaction,
                                                                   CTabulatureStemChunk* stem,
                                                                   std::int32_t position)
{
    const CMeasure* measure = stem ? stem->GetMeasure() : nullptr;
    if (!measure)
        return nullptr;
    // Only the low 16 bits are the step. The line below reverses GetLineStep: 5 steps above string
    // 0 gives 5 / 2 = 2. On six lines, 14 steps give 7, clamped to 5. The inner max keeps the
    // upper bound from falling below 0 on a staff without lines, as std::clamp requires ordered
    // bounds.
    const std::int32_t step = static_cast<std::int32_t>(static_cast<std::uint32_t>(position) & 0xFFFF);
    // A place above or below the staff takes its outermost string.
    const int string =
        std::clamp((step - measure->GetParam(5)) / 2, 0, std::max(lineCountOf(measure) - 1, 0));
    return CreateInStem(transaction, stem, string);
}
