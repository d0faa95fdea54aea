/*
 * Builds a part's score grid from measured NIFF layout: columns (CSystem) by staves, with a
 * CMeasure where they cross. AppendSystem and SetMeasureGeometry lay out the columns first;
 * NextSystem and NextStaff then move the current column and staff that the placing methods work
 * against. An x counts from the left edge of the current system; FindSystemAt turns it into a
 * column and PositionAt into a measure and a position of 0..32768, which the Create methods use
 * for their chunks. Clefs reserve a lead-in that shifts later positions in their measure, so they
 * have to come before the events there. The edits run inside one transaction, opened by the
 * constructor and ended by Finish.
 */
#include "interchange/niff/NiffScoreBuilder.h"

#include "elements/BarlineChunk.h"
#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/NoteChunk.h"
#include "elements/OpMeasureChunk.h"
#include "elements/RestChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/TupletChunkData.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "interchange/niff/NiffTags.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

} // namespace

// The part must not be null, since the initializers already read its score and system manager. The
// score itself may be null; Finish checks for that.
CNiffScoreBuilder::CNiffScoreBuilder(CPart* part, CUndoTransaction& transaction)
    : m_score(part->GetScore()), m_transaction(transaction), m_part(part), m_grid(&part->GetSystemManager())
{
    m_transaction.Begin(0);
}

std::uint32_t CNiffScoreBuilder::newId()
{
    return m_transaction.NewObjectId();
}

// The first call takes over the grid's column 0 if there is one, so a part that already has a
// column does not keep an extra one in front. Later calls insert at the end. The new column
// becomes the current one, and m_staffRects grows in step with m_systems because both are indexed
// by m_currentSystem.
CSystem* CNiffScoreBuilder::AppendSystem()
{
    CSystem* system = nullptr;
    if (m_systems.empty() && m_grid->GetSystemCount() > 0) {
        system = m_grid->GetSystem(0);
    } else {
        // Taken in its own statement because the order in which two newId() calls in one argument
        // list run is unspecified, which would leave open which id the system gets.
        const std::uint32_t systemId = newId();
        system = m_grid->InsertSystem(systemId, newId(), m_grid->GetSystemCount(), false);
    }
    // Each staff needs a measure in the column. The added ones start hidden, and
    // SetMeasureGeometry shows those the file has a staff for; NextStaff skips the rest.
    for (int s = 0; s < m_grid->GetStaffCount(); ++s) {
        if (system->GetMeasureAt(s))
            continue;
        auto* measure = new CMeasure(newId());
        measure->AttachToGrid(system, m_grid->GetStaff(s));
        measure->SetShown(false);
    }
    m_systems.push_back(system);
    m_staffRects.emplace_back();
    m_currentSystem = static_cast<int>(m_systems.size()) - 1;
    return system;
}

// Adds staves until the index exists, giving each new staff a hidden measure in every column
// already in the grid, so the grid has no holes. The index must not be negative: the loop would
// add nothing and the index would go to the grid as it is.
CStaff* CNiffScoreBuilder::GetStaff(int index)
{
    while (m_grid->GetStaffCount() <= index) {
        CStaff* staff = m_grid->InsertStaff(newId(), 0, m_grid->GetStaffCount());
        for (int c = 0; c < m_grid->GetSystemCount(); ++c) {
            auto* measure = new CMeasure(newId());
            measure->AttachToGrid(m_grid->GetSystem(c), staff);
            measure->SetShown(false);
        }
    }
    return m_grid->GetStaff(index);
}

// Rects are appended in call order, not stored by staffIndex, so GetStaffRect(i) returns the rect
// of staff i only when this is called for staves 0, 1, 2 and so on without gaps.
void CNiffScoreBuilder::SetMeasureGeometry(int staffIndex, const NiffRect& rect)
{
    if (m_currentSystem < 0 || staffIndex < 0)
        return;
    GetStaff(staffIndex);
    CSystem* system = m_systems[static_cast<size_t>(m_currentSystem)];
    if (CMeasure* measure = system->GetMeasureAt(staffIndex)) {
        measure->SetShown(true);
        // A quarter of the staff height: top 100 and bottom 500 give 100. CreateClef later reads
        // this parameter to size the lead-in. The subtraction is done in 64 bits because the
        // file's coordinates may span more than 32 bits hold.
        measure->SetParam(2, NiffClamp32((std::int64_t(rect.bottom) - rect.top) / 4));
    }
    // A column takes the width of its widest staff (a new column's default width does not count).
    const std::int64_t width = std::int64_t(rect.right) - rect.left;
    if (m_staffRects[static_cast<size_t>(m_currentSystem)].empty() || width > system->GetNominalWidth())
        system->SetWidth(NiffClamp32(width));
    m_staffRects[static_cast<size_t>(m_currentSystem)].push_back(rect);
}

// Resets the staff to before the first, so PositionAt finds no measure until NextStaff has been
// called.
bool CNiffScoreBuilder::NextSystem()
{
    if (m_currentSystem + 1 >= static_cast<int>(m_systems.size()))
        return false;
    ++m_currentSystem;
    m_currentStaff = -1;
    return true;
}

bool CNiffScoreBuilder::NextStaff()
{
    if (m_currentSystem < 0)
        return false;
    const CSystem* system = m_systems[static_cast<size_t>(m_currentSystem)];
    for (int s = m_currentStaff + 1; s < m_grid->GetStaffCount(); ++s) {
        const CMeasure* measure = system->GetMeasureAt(s);
        if (measure && measure->IsShown()) {
            m_currentStaff = s;
            return true;
        }
    }
    // Parking the index past the last staff makes further calls return false and
    // GetCurrentStaffObject return null until the staff is reset.
    m_currentStaff = m_grid->GetStaffCount();
    return false;
}

CStaff* CNiffScoreBuilder::GetCurrentStaffObject() const
{
    return m_currentStaff >= 0 && m_currentStaff < m_grid->GetStaffCount() ? m_grid->GetStaff(m_currentStaff)
                                                                           : nullptr;
}

const NiffRect* CNiffScoreBuilder::GetStaffRect(int index) const
{
    if (m_currentSystem < 0 || index < 0)
        return nullptr;
    const auto& rects = m_staffRects[static_cast<size_t>(m_currentSystem)];
    return index < static_cast<int>(rects.size()) ? &rects[static_cast<size_t>(index)] : nullptr;
}

// Walks the grid rather than m_systems, because columns made by SplitAtBarline exist only in the
// grid. With widths 300 and 200, x = 350 gives the second column and inside = 50. A negative x
// stays in the current column with a negative inside, which PositionAt holds to 0; an x past the
// last column gives null.
CSystem* CNiffScoreBuilder::FindSystemAt(std::int64_t x, std::int64_t& inside) const
{
    inside = x;
    if (m_currentSystem < 0)
        return nullptr;
    CSystem* current = m_systems[static_cast<size_t>(m_currentSystem)];
    if (x < 0)
        return current;
    std::int64_t start = 0;
    for (int i = m_grid->IndexOfSystem(current); i >= 0 && i < m_grid->GetSystemCount(); ++i) {
        CSystem* system = m_grid->GetSystem(i);
        const std::int64_t width = system->GetNominalWidth();
        // The range is half open, so an x exactly on a boundary belongs to the column on its
        // right.
        if (start <= x && x < start + width) {
            inside = x - start;
            return system;
        }
        start += width;
    }
    return nullptr;
}

// Returns the barline at x, splitting a column only when x is not already near one of its edges.
// The edge tests come first so that the same barline met again on another staff, slightly
// displaced, finds the existing one instead of cutting off a sliver of a column.
CBarlineChunk* CNiffScoreBuilder::SplitAtBarline(std::int64_t x)
{
    if (m_currentSystem < 0)
        return nullptr;
    std::int64_t start = 0;
    for (int i = m_grid->IndexOfSystem(m_systems[static_cast<size_t>(m_currentSystem)]);
         i >= 0 && i < m_grid->GetSystemCount(); ++i) {
        CSystem* system = m_grid->GetSystem(i);
        const std::int64_t width = system->GetNominalWidth();
        // The tolerance scales with the column: a spacing unit of 1024 in a width of 1000 gives
        // 1024 * 1000 / 32768 = 31. Without a measure on staff 0 it is 0 and only exact hits count
        // as an edge.
        const CMeasure* first = system->GetMeasureAt(0);
        // The spacing unit is a position inside the measure (0..32768); in score units it is this.
        const std::int64_t tolerance = first ? std::int64_t(first->GetSpacingUnitPos()) * width / 32768 : 0;
        if (std::llabs(start - x) <= tolerance)
            return system->GetStartBarline();
        if (std::llabs(start + width - x) <= tolerance)
            return system->GetEndBarline();
        if (start < x && x < start + width) {
            // The new column keeps the layout of the old one; the old one ends at the barline.
            CSystem* next = system->Split(&m_transaction, NiffClamp32(x - start));
            if (!next)
                return nullptr;
            next->CopyLayoutParams(&m_transaction, *system, true, true);
            return system->GetEndBarline();
        }
        start += width;
    }
    return nullptr;
}

// Scales the distance after the lead-in to 0..32768 over the remaining width. With width 1000,
// lead-in 200 and inside 600 this is 400 * 32768 / 800 = 16384. On a null return the position is
// 0.
CMeasure* CNiffScoreBuilder::PositionAt(std::int64_t x, std::int32_t& position) const
{
    position = 0;
    std::int64_t inside = 0;
    CSystem* system = FindSystemAt(x, inside);
    if (!system || m_currentStaff < 0)
        return nullptr;
    CMeasure* measure = system->GetMeasureAt(m_currentStaff);
    if (!measure)
        return nullptr;
    // Positions outside the measure or from a column without room after its lead-in are held to its ends.
    const auto found = m_leadIn.find(measure);
    const std::int64_t leadIn = found == m_leadIn.end() ? 0 : found->second;
    const std::int64_t room = std::int64_t(system->GetNominalWidth()) - leadIn;
    if (room <= 0) {
        position = 0;
        return measure;
    }
    const double p = std::trunc(double(inside - leadIn) * 32768.0 / double(room));
    // Clamped while still a double, since converting an out-of-range double to an integer is
    // undefined.
    position = static_cast<std::int32_t>(std::clamp(p, 0.0, 32768.0));
    return measure;
}

// Runs once; repeated calls return at once. Links and numbering are brought up to date before
// redundant signatures and clefs are removed, and the removal comes before End because it still
// records into the transaction. Nothing may be placed afterwards: m_currentSystem keeps its value
// while the tables it indexes are emptied.
void CNiffScoreBuilder::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    for (int s = 0; s < m_grid->GetStaffCount(); ++s) {
        m_grid->GetStaff(s)->UpdateClefLinks();
        m_grid->GetStaff(s)->RelinkKeySignatures();
    }
    m_grid->ShareTimeSignatures();
    m_grid->Renumber();
    if (m_score)
        for (int p = 0; p < m_score->GetPartCount(); ++p)
            m_score->Repaginate(m_score->GetPart(p));
    for (int s = 0; s < m_grid->GetStaffCount(); ++s) {
        m_grid->GetStaff(s)->RemoveRedundantKeySignatures();
        m_grid->GetStaff(s)->RemoveRedundantClefs(&m_transaction);
    }
    m_transaction.End();
    m_tuplets.clear();
    m_leadIn.clear();
    m_systems.clear();
    m_staffRects.clear();
}

// Takes ownership of the chunk: if no measure is found or the insertion is refused, it is deleted.
// Callers must go on with the returned pointer, not the one they passed.
CMeasureChunk* CNiffScoreBuilder::PlaceChunk(CMeasureChunk* chunk, std::int64_t x)
{
    std::int32_t position = 0;
    CMeasure* measure = PositionAt(x, position);
    if (measure) {
        chunk->SetPosition(static_cast<std::uint32_t>(position));
        if (measure->InsertChunk(chunk))
            return chunk;
    }
    delete chunk;
    return nullptr;
}

// Both ends are looked up even if the first fails, so both positions are set in either case. The
// order of from and to is not checked.
bool CNiffScoreBuilder::SpanAt(std::int64_t from, std::int64_t to, CMeasure*& begin,
                               std::int32_t& beginPosition, CMeasure*& end, std::int32_t& endPosition) const
{
    begin = PositionAt(from, beginPosition);
    end = PositionAt(to, endPosition);
    return begin && end;
}

CClefChunk* CNiffScoreBuilder::CreateClef(std::int64_t x, int kind)
{
    std::int32_t position = 0;
    CMeasure* measure = PositionAt(x, position);
    if (!measure)
        return nullptr;
    // A clef in the first fifth of the measure is its start clef.
    if (position < 32768 / 5) {
        position = 0;
        std::int64_t& leadIn = m_leadIn[measure];
        // Reserves three times parameter 2, for example 300 for a staff 400 high. Later PositionAt
        // calls for this measure count from there; the clef's own position was computed before.
        // The maximum keeps a second clef from shrinking the reserve.
        leadIn = std::max<std::int64_t>(leadIn, 3 * std::int64_t(measure->GetParam(2)));
    }
    auto* clef = new CClefChunk(newId());
    clef->SetKind(kind);
    clef->SetPosition(static_cast<std::uint32_t>(position));
    if (!measure->InsertChunk(clef)) {
        delete clef;
        return nullptr;
    }
    return clef;
}

// Here x only selects the measure; the position within it is not used. The count and kind are
// narrowed to 8 bits.
CKeySignatureChunk* CNiffScoreBuilder::CreateKeySignature(std::int64_t x, int count, int kind)
{
    std::int32_t position = 0;
    CMeasure* measure = PositionAt(x, position);
    if (!measure)
        return nullptr;
    auto* key = new CKeySignatureChunk(newId());
    key->SetKey(static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(kind), 1);
    key->AddMeasure(measure);
    return key;
}

CTimeSignatureChunk* CNiffScoreBuilder::CreateTimeSignature(std::int64_t x, int beats, int unit)
{
    std::int64_t inside = 0;
    CSystem* system = FindSystemAt(x, inside);
    if (!system)
        return nullptr;
    CTimeSignatureChunk* time = system->GetTimeSignature();
    // A signature that already starts in this column is returned unchanged, so the same one
    // repeated on each staff yields a single object and the first values win. One carried over
    // from an earlier column does not count, and a new one is made.
    if (time && time->IsFirstSystem(system))
        return time;
    time = new CTimeSignatureChunk(newId());
    time->SetValue(static_cast<std::uint32_t>(beats), static_cast<std::uint32_t>(unit), 1);
    time->AddSystem(system, true);
    return time;
}

CVerticalEventChunk* CNiffScoreBuilder::CreateVerticalEvent(std::int64_t x, bool grace)
{
    std::int32_t position = 0;
    CMeasure* measure = PositionAt(x, position);
    CVerticalEventChunk* event =
        measure ? InsertVerticalEvent(&m_transaction, measure, static_cast<std::uint32_t>(position))
                : nullptr;
    if (event && grace)
        event->ChangeGrace(&m_transaction, 1);
    return event;
}

namespace {

// A rect of zero width at x. Clamping first makes a negative x 0 instead of a huge unsigned value.
CRecogRect imageAt(std::int64_t x)
{
    CRecogRect rect;
    rect.m_page = 0;
    rect.m_left = rect.m_right = static_cast<std::uint32_t>(std::clamp<std::int64_t>(x, 0, 0x7FFFFFFF));
    return rect;
}

// The slot a NIFF voice asks for: 0..3, any free one for a negative voice.
int slotOf(int voice)
{
    return voice >= 0 && voice < CVerticalEventChunk::kSlots ? voice : -1;
}

} // namespace

CRestChunk* CNiffScoreBuilder::CreateRest(CVerticalEventChunk* event, int voice, int code, int dots,
                                          std::int64_t x)
{
    if (!event || !CDurationChunk::IsValidCode(code))
        return nullptr;
    int slot = slotOf(voice);
    // A taken slot falls back to any free one, as for stems.
    if (slot >= 0 && !event->IsVoiceSlotFree(slot))
        slot = -1;
    CRestChunk* rest = CRestChunk::CreateInVoice(&m_transaction, event, slot, code);
    if (rest) {
        rest->SetRecogRect(imageAt(x));
        if (dots > 0)
            rest->ChangeDots(&m_transaction, dots, false);
    }
    return rest;
}

// Stems under one beam must be created from left to right, because a beamed stem looks back for
// its predecessor in the same voice.
CStemChunk* CNiffScoreBuilder::CreateStem(CVerticalEventChunk* event, int voice, int code, int dots,
                                          bool keepDirection, bool beamed, std::int64_t x)
{
    if (!event || !CDurationChunk::IsValidCode(code))
        return nullptr;
    // A taken slot gives the stem any free one instead.
    int slot = slotOf(voice);
    if (slot >= 0 && !event->IsVoiceSlotFree(slot))
        slot = -1;
    CStemChunk* stem = CStemChunk::CreateInVoice(&m_transaction, event, slot, code);
    if (!stem)
        return nullptr;
    stem->SetRecogRect(imageAt(x));
    if (dots > 0)
        stem->ChangeDots(&m_transaction, dots, false);
    // Halving the length comes before the note heads are placed again, so that they are laid out
    // for the shortened stem.
    if (event->GetGrace()) {
        stem->SetStemLength(stem->GetStemLength() / 2);
        stem->PlaceNoteHeads();
    }
    if (!keepDirection)
        stem->FlipStem(&m_transaction, true);
    if (beamed) {
        CMeasure* measure = stem->GetMeasure();
        auto* previous =
            measure ? dynamic_cast<CStemChunk*>(measure->FindPreviousVoiceElement(stem, stem->GetVoice()))
                    : nullptr;
        // If the preceding element is a rest, is absent or has a code below 5, the stem stays
        // unbeamed. Otherwise it joins that stem's beam; when there is none yet, a new beam takes
        // the previous stem first and then this one.
        if (previous && previous->GetDurationCode() >= 5) {
            CBeamChunkData* beam = previous->GetBeam();
            if (!beam) {
                beam = CBeamChunkData::CreateInStaff(&m_transaction, measure->GetStaff());
                if (beam)
                    beam->AssociateChunk(&m_transaction, previous);
            }
            if (beam) {
                beam->AssociateChunk(&m_transaction, stem);
                beam->PlaceBeamEnds(&m_transaction);
            }
        }
    }
    return stem;
}

CNoteChunk* CNiffScoreBuilder::CreateNote(CStemChunk* stem, std::uint32_t position)
{
    CNoteChunk* note = stem ? CNoteChunk::CreateInStem(&m_transaction, stem, position) : nullptr;
    // The beam was placed before this note was on the stem, so its ends are placed again.
    if (note && stem->GetBeam())
        stem->GetBeam()->PlaceBeamEnds(&m_transaction);
    return note;
}

// The target must already exist, so ties are made after the following column has its notes.
// Columns without stems, such as rests, are passed over; the first stem found ends the search,
// with a tie only if it has a note of the same pitch.
void CNiffScoreBuilder::CreateTie(CNoteChunk* note, int direction, bool hidden)
{
    const CStemChunk* stem = note ? note->GetStem() : nullptr;
    const CVerticalEventChunk* event = stem ? stem->GetVerticalEvent() : nullptr;
    // The next column along the staff that holds a stem of any voice.
    for (CVerticalEventChunk* next = event ? event->GetNextVe(false, false) : nullptr; next;
         next = next->GetNextVe(false, false)) {
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
            auto* other = dynamic_cast<CStemChunk*>(next->GetVoiceElement(slot));
            if (!other)
                continue;
            if (CNoteChunk* target = other->FindNoteByMidiPitch(note->GetMidiPitch(false)))
                note->CreateTie(&m_transaction, target, hidden, direction == -1 ? 0 : 1);
            return;
        }
    }
}

void CNiffScoreBuilder::CreateSlur(CStemChunk* begin, CStemChunk* end, int placement, bool hidden)
{
    CMeasure* from = begin ? begin->GetMeasure() : nullptr;
    CMeasure* to = end ? end->GetMeasure() : nullptr;
    if (!from || !to)
        return;
    // The span is widened by one on each side to enclose both stems: positions 8192 and 16384 give
    // 8191 and 16385. The tests keep an unsigned 0 from wrapping and the end within 32768.
    const std::uint32_t p = begin->GetPosition(), q = end->GetPosition();
    CSlurChunkData* slur = CSlurChunkData::CreateInStaff(&m_transaction, from, p > 0 ? p - 1 : 0, to,
                                                         std::min<std::uint32_t>(q + 1, 32768));
    if (!slur)
        return;
    slur->PlaceAroundNotes(&m_transaction, placement == 1);
    if (hidden)
        slur->SetHidden(true);
}

// Begins a tuplet just around its first stem, one position to either side, and files it under id
// for ExtendTuplet to stretch. Reusing an id replaces the entry, so later extensions go to the
// newer tuplet. The label shows only the actual count, such as "3" for 3 in the time of 2.
void CNiffScoreBuilder::StartTuplet(int id, CStemChunk* stem, int normal, int actual)
{
    CMeasure* measure = stem ? stem->GetMeasure() : nullptr;
    // Counts of 0 make no tuplet.
    if (!measure || actual < 1 || normal < 1)
        return;
    const std::uint32_t q = stem->GetPosition();
    CTupletChunkData* tuplet = CTupletChunkData::CreateSpan(&m_transaction, measure, q > 0 ? q - 1 : 0,
                                                            measure, std::min<std::uint32_t>(q + 1, 32768));
    if (!tuplet)
        return;
    CString label;
    label.Format("%d", actual);
    tuplet->SetData(actual, normal, label);
    tuplet->SetVoice(stem->GetVoice());
    m_tuplets[id] = tuplet;
    measure->GetStaff()->RebuildSpanners();
}

// Called for each further stem of the tuplet. An end at 8193 moves to 16385 for a stem at 16384; a
// stem further left leaves it alone, so the span never shrinks. Unknown ids are ignored.
void CNiffScoreBuilder::ExtendTuplet(int id, CStemChunk* stem)
{
    const auto found = m_tuplets.find(id);
    CMeasure* measure = stem ? stem->GetMeasure() : nullptr;
    if (found == m_tuplets.end() || !measure)
        return;
    CLongChunkEnd* end = found->second->GetEndAnchor();
    // A tuplet stays inside the measure it began in.
    if (!end || end->GetMeasure() != measure)
        return;
    const std::uint32_t to = std::min<std::uint32_t>(stem->GetPosition() + 1, 32768);
    if (to > end->GetPosition())
        end->MoveTo(&m_transaction, to);
    measure->GetStaff()->RebuildSpanners();
}
