/*
 * Links arpeggio marks into a chain from top to bottom and lets each mark's playback twin spread
 * the notes of its chord. Partners point at each other through m_upper and m_lower, and a mark and
 * its event do the same, so both ends of a link must be set and cleared together. Work on the
 * whole chain, such as selection, spread, deletion and drawing, goes through GetChain. The edit
 * methods run an undo operation when the measures concerned record undo and otherwise apply the
 * change directly; the direct setters also bring the playback twins up to date.
 */
#include "elements/ArpeggioChunk.h"

#include "elements/HitAreaPool.h"
#include "elements/LineChunk.h"
#include "elements/MarkDrawing.h"
#include "elements/NoteChunk.h"
#include "elements/OpArpeggio.h"
#include "elements/StemChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "midi/MidiArpeggio.h"
#include "midi/MidiElementTwins.h"
#include "midi/MidiTwinBuilder.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <limits>

namespace {

// List 0 holds the event's id; list 2 holds two ids, the upper partner at place 0 and the lower at
// place 1.
constexpr int kEventList = 0;
constexpr int kPartnerList = 2;

// Every arpeggio reached from the start in one direction, start excluded; stops at a ring.
template <class Next> std::vector<CArpeggioChunk*> walk(const CArpeggioChunk* start, Next next)
{
    std::vector<CArpeggioChunk*> found;
    // The walk ends at a missing link, back at the start, at kMaxChain marks, or at a mark already
    // found. The last case catches a ring that leaves the start out: from a, the links b, c, b
    // give {b, c}.
    for (CArpeggioChunk* at = next(start);
         at && at != start && found.size() < static_cast<size_t>(CArpeggioChunk::kMaxChain); at = next(at)) {
        if (std::find(found.begin(), found.end(), at) != found.end())
            break;
        found.push_back(at);
    }
    return found;
}

std::vector<CArpeggioChunk*> above(const CArpeggioChunk* a)
{
    return walk(a, [](const CArpeggioChunk* x) { return x->GetUpperPartner(); });
}

std::vector<CArpeggioChunk*> below(const CArpeggioChunk* a)
{
    return walk(a, [](const CArpeggioChunk* x) { return x->GetLowerPartner(); });
}

// Without an event or a measure this is false, which sends the callers down their direct path even
// when they hold a transaction.
bool recordsUndo(const CUndoTransaction* transaction, const CVerticalEventChunk* event)
{
    return event && event->GetMeasure() && event->GetMeasure()->RecordsUndo(transaction);
}

} // namespace

CArpeggioChunk::CArpeggioChunk(std::uint32_t id, std::int32_t arrow)
    : CChunk(vl::makeTag("arpg"), id), m_arrow(arrow),
      // A stored setting is kept to what the record holds.
      m_spread(static_cast<std::uint8_t>(
          std::clamp(vl::programSettingInt(kSpreadSetting, kDefaultSpread), 0, 255)))
{
}

CArpeggioChunk::~CArpeggioChunk()
{
    if (m_event && m_event->GetArpeggio() == this)
        m_event->SetArpeggio(nullptr);
    m_event = nullptr;
    // A neighbour is cleared only while it still points here, so one that was linked elsewhere
    // keeps its new partner. The gap is not closed: taking b out of a-b-c leaves a and c
    // unconnected.
    if (m_upper && m_upper->m_lower == this)
        m_upper->m_lower = nullptr;
    if (m_lower && m_lower->m_upper == this)
        m_lower->m_upper = nullptr;
}

void CArpeggioChunk::ResetLinkLists()
{
    CChunk::ResetLinkLists();
    m_linkIds.assign(kEventList, 1, 0);
    m_linkIds.assign(kPartnerList, 2, 0);
}

void CArpeggioChunk::Read(CScoreReadStream& stream)
{
    CChunk::Read(stream);
    // The ids below go into fixed places of lists 0 and 2, so a record with another number of
    // lists gets the standard ones first.
    if (GetLinkListCount() != 3)
        ResetLinkLists();
    m_linkIds.set(kEventList, 0, stream.ReadU32());
    m_linkIds.set(kPartnerList, 0, stream.ReadU32());
    m_linkIds.set(kPartnerList, 1, stream.ReadU32());
    m_arrow = stream.ReadU8();
    m_top = static_cast<std::int32_t>(stream.ReadU32());
    m_bottom = static_cast<std::int32_t>(stream.ReadU32());
    m_spread = stream.ReadU8();
}

void CArpeggioChunk::ResolveLinks(CScoreObject* object)
{
    // Each stored id is compared with the object offered, and a link already set is kept, so the
    // first match wins. Links are set on this side only; AfterLoad drops those that the other side
    // does not return.
    if (object == this)
        return;
    const auto partners = GetLinkList(kPartnerList);
    const auto events = GetLinkList(kEventList);
    if (object->GetTag() == vl::makeTag("arpg")) {
        auto* other = static_cast<CArpeggioChunk*>(object);
        if (partners.size() > 0 && partners[0] == other->GetId() && !m_upper)
            m_upper = other;
        else if (partners.size() > 1 && partners[1] == other->GetId() && !m_lower)
            m_lower = other;
    } else if (object->GetTag() == vl::makeTag("vert") && !events.empty() && events[0] == object->GetId()) {
        // The event takes the arpeggio in its own resolution; only the back link is set here.
        if (!m_event)
            m_event = dynamic_cast<CVerticalEventChunk*>(object);
    }
}

void CArpeggioChunk::AfterLoad()
{
    // The event must name it as its arpeggio, partners must name each other, and a chain never rings.
    if (m_event && m_event->GetArpeggio() != this)
        m_event = nullptr;
    if (m_upper && (m_upper == this || m_upper->m_lower != this))
        m_upper = nullptr;
    if (m_lower && (m_lower == this || m_lower->m_upper != this))
        m_lower = nullptr;
    if (m_upper) {
        // The walk leaves its start out, so a ring shows by the last mark found still having an
        // upper partner: with a and b each above the other, the walk from a gives {b}, and b's
        // upper is a. Cutting this mark's upward link on both sides leaves an open chain. A chain
        // that reaches kMaxChain is cut in the same way.
        const std::vector<CArpeggioChunk*> up = above(this);
        if (std::find(up.begin(), up.end(), this) != up.end() ||
            up.size() >= static_cast<size_t>(kMaxChain) || (!up.empty() && up.back()->m_upper)) {
            m_upper->m_lower = nullptr;
            m_upper = nullptr;
        }
    }
}

void CArpeggioChunk::WriteBody(CScoreWriteStream& stream, bool) const
{
    // Order and widths must match Read. A missing event or partner is written as id 0.
    stream.Write(m_event ? m_event->GetId() : 0u);
    stream.Write(m_upper ? m_upper->GetId() : 0u);
    stream.Write(m_lower ? m_lower->GetId() : 0u);
    stream.Write(static_cast<std::uint8_t>(m_arrow));
    stream.Write(static_cast<std::uint32_t>(m_top));
    stream.Write(static_cast<std::uint32_t>(m_bottom));
    stream.Write(m_spread);
}

std::vector<CArpeggioChunk*> CArpeggioChunk::GetChain() const
{
    // The marks above come nearest first and are turned round, so the result runs from the topmost
    // down: from c in a-b-c the walk gives {b, a}, and the chain becomes a, b, c. The search below
    // keeps a mark from entering twice when links lead to it from both sides.
    std::vector<CArpeggioChunk*> up = above(this);
    std::vector<CArpeggioChunk*> chain(up.rbegin(), up.rend());
    chain.push_back(const_cast<CArpeggioChunk*>(this));
    for (CArpeggioChunk* a : below(this))
        if (std::find(chain.begin(), chain.end(), a) == chain.end())
            chain.push_back(a);
    return chain;
}

void CArpeggioChunk::Select()
{
    // The qualified call is needed: a plain Select would enter this override again for each mark
    // and never end.
    for (CArpeggioChunk* a : GetChain())
        a->CChunk::Select();
}

void CArpeggioChunk::Deselect()
{
    // Qualified for the same reason as in Select.
    for (CArpeggioChunk* a : GetChain())
        a->CChunk::Deselect();
}

CArpeggioChunk* CArpeggioChunk::Create(CUndoTransaction* transaction, CVerticalEventChunk* event,
                                       std::int32_t arrow)
{
    // An event holds one arpeggio at most, so one that already has a mark is refused.
    if (!transaction || !event || event->GetArpeggio())
        return nullptr;
    // The operation makes the object, so its id is drawn beforehand for both paths, and the result
    // is read back from the event.
    const std::uint32_t id = transaction->NewObjectId();
    const bool done = recordsUndo(transaction, event)
                          ? transaction->Execute(new COpArpeggioIns(event, id, arrow))
                          : COpArpeggioIns::Apply(event, id, arrow);
    return done ? event->GetArpeggio() : nullptr;
}

void CArpeggioChunk::AttachToVe(CVerticalEventChunk* event)
{
    // Both directions of the link must stand before the twin is made, because its notes are
    // collected through m_event. A null event drops the twin instead.
    m_event = event;
    if (event)
        event->SetArpeggio(this);
    // Put in (or back by undo) after the song was built: it plays at once.
    MakeMidiTwin();
}

void CArpeggioChunk::DetachFromVe(bool destroy)
{
    DropMidiTwin();
    CVerticalEventChunk* event = m_event;
    m_event = nullptr;
    if (event && event->GetArpeggio() == this)
        event->SetArpeggio(nullptr);
    // The object must not be used after this. With destroy false it lives on without an event, and
    // its partner links are left as they were.
    if (destroy)
        delete this;
}

void CArpeggioChunk::SetPitchRange(std::int32_t top, std::int32_t bottom)
{
    m_top = top;
    m_bottom = bottom;
    // Refreshing this mark alone is enough: the notes of its partners depend on their own ranges
    // and on whether a partner exists, not on this range.
    refreshMidiTwins({this});
}

bool CArpeggioChunk::ChangePitches(CUndoTransaction* transaction, std::int32_t top, std::int32_t bottom)
{
    if (recordsUndo(transaction, m_event))
        return transaction->Execute(new COpArpeggioChangePitches(this, top, bottom));
    SetPitchRange(top, bottom);
    return true;
}

void CArpeggioChunk::SetSpread(std::int32_t value)
{
    // A chain shares one spread, held to the byte the record stores: 300 becomes 255 and -5
    // becomes 0. The spread does not affect which notes belong to a mark, so the twins invalidate
    // their measures without being refilled.
    const auto spread = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    for (CArpeggioChunk* a : GetChain()) {
        a->m_spread = spread;
        if (a->m_midiTwin)
            a->m_midiTwin->InvalidateMeasures();
    }
}

bool CArpeggioChunk::ChangeProperty(CUndoTransaction* transaction, std::int32_t value)
{
    if (recordsUndo(transaction, m_event))
        return transaction->Execute(new COpArpeggioProperty(this, value));
    SetSpread(value);
    return true;
}

void CArpeggioChunk::Connect(CArpeggioChunk* lower, bool both)
{
    if (lower == this)
        return;
    // Noted before any link moves, so that the refresh at the end still reaches the marks that
    // lose a partner.
    CArpeggioChunk* oldLower = m_lower;
    CArpeggioChunk* oldUpper = lower ? lower->m_upper : nullptr;
    // With `both`, former partners are unhooked if they still point back. Given a over b and c
    // over d, connecting a to d clears b's upper and c's lower and leaves a over d. Without
    // `both`, only this mark's own link changes; a null lower cuts it.
    if (both && m_lower && m_lower != lower && m_lower->m_upper == this)
        m_lower->m_upper = nullptr;
    m_lower = lower;
    if (both && lower) {
        if (lower->m_upper && lower->m_upper != this && lower->m_upper->m_lower == lower)
            lower->m_upper->m_lower = nullptr;
        lower->m_upper = this;
    }
    // A mark's range reaches to its partners: every mark whose partner changed takes its notes again.
    refreshMidiTwins({this, oldLower, lower, oldUpper});
}

void CArpeggioChunk::SetUpperPartner(CArpeggioChunk* upper, bool both)
{
    if (upper == this)
        return;
    // The same steps as Connect, seen from the lower mark: the old neighbours are noted, unhooked
    // where they point back, and refreshed at the end. A null upper with `both` parts the pair on
    // both sides.
    CArpeggioChunk* oldUpper = m_upper;
    CArpeggioChunk* oldLower = upper ? upper->m_lower : nullptr;
    if (both && m_upper && m_upper != upper && m_upper->m_lower == this)
        m_upper->m_lower = nullptr;
    m_upper = upper;
    if (both && upper) {
        if (upper->m_lower && upper->m_lower != this && upper->m_lower->m_upper == upper)
            upper->m_lower->m_upper = nullptr;
        upper->m_lower = this;
    }
    refreshMidiTwins({this, oldUpper, upper, oldLower});
}

bool CArpeggioChunk::ConnectTo(CUndoTransaction* transaction, CArpeggioChunk* lower)
{
    if (!lower || lower == this)
        return false;
    // Both marks' measures must record undo; if either does not, the link is made directly and
    // leaves no undo step.
    if (recordsUndo(transaction, m_event) && recordsUndo(transaction, lower->m_event))
        return transaction->Execute(new COpArpeggioConnect(this, lower, true));
    return COpArpeggioConnect::Apply(this, lower, true);
}

bool CArpeggioChunk::Disconnect(CUndoTransaction* transaction, CArpeggioChunk* partner)
{
    if (!partner || (partner != m_upper && partner != m_lower))
        return false;
    // The operation takes its marks as upper and lower, so the side on which the partner stands
    // decides the roles. For a over b, disconnecting b from a or a from b both give the pair (a,
    // b).
    CArpeggioChunk* upper = partner == m_upper ? partner : this;
    CArpeggioChunk* lower = partner == m_upper ? this : partner;
    if (recordsUndo(transaction, upper->m_event) && recordsUndo(transaction, lower->m_event))
        return transaction->Execute(new COpArpeggioConnect(upper, lower, false));
    return COpArpeggioConnect::Apply(upper, lower, false);
}

std::vector<CNoteChunk*> CArpeggioChunk::CollectNotes() const
{
    std::vector<CNoteChunk*> notes;
    if (!m_event)
        return notes;
    // An unset top means no upper limit. Otherwise the limits are cut down with kStepMask to be
    // comparable with a note's step.
    const std::int64_t top =
        m_top == kUnsetTop ? std::numeric_limits<std::int64_t>::max() : (m_top & vl::kStepMask);
    const std::int64_t bottom = m_bottom & vl::kStepMask;
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
        const auto* stem = dynamic_cast<const CStemChunk*>(m_event->GetVoiceElement(slot));
        if (!stem)
            continue;
        for (CNoteChunk* note : stem->GetNotes()) {
            const std::int64_t step = note->GetStep();
            // A side with a partner is open, since the arpeggio goes on there. With a range of 30
            // to 35 and a partner only below, a note at step 25 is taken and one at step 40 is
            // not.
            if ((step <= top || m_upper) && (step >= bottom || m_lower))
                notes.push_back(note);
        }
    }
    return notes;
}

LONG CArpeggioChunk::GetChainOffset(bool up, bool down) const
{
    // A mark's own offset is the widest accidental space among its voices plus 2. Taking the
    // largest over the chain keeps its marks in line: spaces of 3 and 6 give 5 and 8, and with
    // both directions asked for, each mark gets 8.
    const auto ownOffset = [](const CArpeggioChunk* a) {
        LONG space = 0;
        for (int slot = 0; a->m_event && slot < CVerticalEventChunk::kSlots; ++slot)
            if (const CDurationChunk* element = a->m_event->GetVoiceElement(slot))
                space = std::max(space, element->GetAccidentalSpace());
        return space + 2;
    };
    LONG offset = ownOffset(this);
    if (up)
        for (const CArpeggioChunk* a : above(this))
            offset = std::max(offset, ownOffset(a));
    if (down)
        for (const CArpeggioChunk* a : below(this))
            offset = std::max(offset, ownOffset(a));
    return offset;
}

void CArpeggioChunk::GetStepRange(std::int64_t& top, std::int64_t& bottom) const
{
    top = m_top;
    bottom = m_bottom;
    if (m_top != kUnsetTop)
        return;
    // Unset: over the chord's heads (their step words), or a staff's middle without heads.
    top = std::numeric_limits<std::int64_t>::min();
    bottom = std::numeric_limits<std::int64_t>::max();
    for (int slot = 0; m_event && slot < CVerticalEventChunk::kSlots; ++slot)
        if (const auto* stem = dynamic_cast<const CStemChunk*>(m_event->GetVoiceElement(slot)))
            for (const CNoteChunk* note : stem->GetNotes()) {
                top = std::max<std::int64_t>(top, note->GetPosition());
                bottom = std::min<std::int64_t>(bottom, note->GetPosition());
            }
    // The range starts out reversed, and a single head already makes top equal bottom, so a range
    // still reversed here means that no head was found.
    if (top < bottom)
        top = bottom = 0x88004;
}

RECT CArpeggioChunk::HitRect(LONG x, LONG unit) const
{
    // The area stands to the left of x. With a unit of 8 the width is 9, and an offset of 6 moves
    // it a further 6 * 9 / 4 = 13, so it runs from x - 22 to x - 13.
    const LONG w = 9 * unit / 8;
    const LONG shift = GetChainOffset(true, true) * w / 4;
    std::int64_t top = 0, bottom = 0;
    GetStepRange(top, bottom);
    const auto clampY = [](std::int64_t y) {
        return static_cast<LONG>(
            std::clamp<std::int64_t>(y, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
    };
    // A step is 256 high, and the range is widened by one step at either end, so one step alone
    // still has an area: step 10 gives 2304 to 2816. The rectangle's top field holds the lower
    // pitch and its bottom field the higher one.
    return RECT{x - w - shift, clampY(bottom * 256 - 256), x - shift, clampY((top + 1) * 256)};
}

void CArpeggioChunk::AddHitArea(CHitAreaPool& pool, LONG x, LONG unit, CLineStaff& row)
{
    const RECT r = HitRect(x, unit);
    const int index = pool.Allocate();
    if (CLayoutArea* area = pool.Get(index)) {
        area->Set(this, r.left, r.top, r.right, r.bottom, 0);
        area->m_words[0] = static_cast<std::uint32_t>(r.right);
        row.AddArea(index);
    }
}

void CArpeggioChunk::BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area)
{
    std::int64_t top = 0, bottom = 0;
    GetStepRange(top, bottom);
    const LONG x = (area.m_rect.left + area.m_rect.right) / 2;
    const auto place = [&](std::int64_t step, std::uint32_t handle) {
        const int index = pool.Allocate();
        if (CLayoutNode* node = pool.Get(index)) {
            node->Place(x, static_cast<LONG>(std::clamp<std::int64_t>(step * 256, INT32_MIN, INT32_MAX)), 1,
                        this, 0);
            // Move reads this word to tell which end is being dragged.
            node->m_words[0] = handle;
            row.AddHandle(index);
        }
    };
    // Only the outer ends of a chain can be dragged: a mark with partners on both sides gets no
    // handle at all.
    if (!m_upper)
        place(top, kTopHandle);
    if (!m_lower)
        place(bottom, kBottomHandle);
}

void CArpeggioChunk::Move(CLayoutNode& node, LONG, LONG y, CUndoTransaction* transaction)
{
    // Undoes the 256 per step used when the handle was placed; a height between steps falls to the
    // lower one, so 2700 gives step 10.
    const std::int32_t step = y >> 8;
    // An end dragged past the other pushes it along, which keeps top from falling below bottom:
    // with 30 to 35, dragging the top to 28 gives 28 to 28. Dragging the bottom while the top is
    // unset puts both at the new step.
    if (node.m_words[0] == kTopHandle)
        ChangePitches(transaction, step, std::min(m_bottom, step));
    else
        ChangePitches(transaction, std::max(m_top == kUnsetTop ? step : m_top, step), step);
}

bool CArpeggioChunk::Delete(CUndoTransaction* transaction, int)
{
    if (!m_event)
        return false;
    if (!recordsUndo(transaction, m_event)) {
        // GetChain returns a copy, so links that fall away during the loop do not cut it short.
        // This mark goes last.
        for (CArpeggioChunk* a : GetChain())
            if (a != this)
                COpArpeggioDel::Apply(a);
        return COpArpeggioDel::Apply(this);
    }
    transaction->Begin(kDeleteText);
    // The chain from the top down: each leaves its partners, gives back range and spread, then goes.
    const std::vector<CArpeggioChunk*> chain = GetChain();
    for (CArpeggioChunk* a : chain) {
        a->ChangePitches(transaction, a->m_top, a->m_bottom);
        a->ChangeProperty(transaction, kDefaultSpread);
    }
    // Cutting only the downward links takes each pair of neighbours once.
    for (CArpeggioChunk* a : chain)
        if (a->m_lower)
            a->Disconnect(transaction, a->m_lower);
    bool done = true;
    // Execute stands before `&& done` so that one failure does not keep the remaining marks from
    // being deleted.
    for (CArpeggioChunk* a : chain)
        done = transaction->Execute(new COpArpeggioDel(a)) && done;
    transaction->End();
    return done;
}

bool CArpeggioChunk::PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const
{
    // The rules are tried in turn and the first that holds lets the mark through. Mode bit 0x1
    // passes whatever the mask and tool are; the last rule needs both mask bits together with tool
    // 0.
    if (mode & 0x1)
        return true;
    if ((mask & 0x40) && (tool == kPaletteCommand || tool == 0))
        return true;
    if (mask & (0x100 | 0x100000))
        return true;
    return (mask & 0x10) && (mask & 0x10000) && tool == 0;
}

void CArpeggioChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    // The lowest mark draws the line for the whole chain, so a mark with a partner below draws
    // nothing.
    if (m_lower)
        return;
    if (!area)
        area = GetFirstLayoutArea();
    if (!area)
        return;
    // The line runs from the top of the topmost arpeggio's area (in its row) to the bottom of this one's.
    const CLayoutArea* top = area;
    if (m_upper) {
        const std::vector<CArpeggioChunk*> chain = GetChain();
        // The topmost mark's area counts only when it stands in a row; otherwise the line covers
        // this mark's own area.
        if (const CLayoutArea* first = chain.empty() ? nullptr : chain.front()->GetFirstLayoutArea();
            first && first->m_row)
            top = first;
    }
    vl::DrawMark(
        context, *this, area, flags,
        [&](const CLayoutArea& at) {
            // The upper end is read from the bottom field and the lower end from the top field, as
            // HitRect fills them.
            context.RenderArpeggio(vl::MarkReferenceX(at), top->m_row ? top->m_row : at.m_row,
                                   static_cast<int>(top->m_rect.bottom), at.m_row,
                                   static_cast<int>(at.m_rect.top), m_arrow);
        },
        m_upper ? CScoreDrawContext::kStateFullStrength : 0);
}

void CArpeggioChunk::MakeMidiTwin()
{
    if (!MidiTwinsEnabled)
        return;
    // Without an event or a played measure there is nothing to spread, and an earlier twin is
    // dropped rather than left with old notes.
    CMidiMeasure* measure = m_event ? GetMidiTwinOfMeasure(m_event->GetMeasure()) : nullptr;
    if (!measure) {
        DropMidiTwin();
        return;
    }
    // The twin is made once and kept; later calls only refill its notes, so calling this again
    // after each change is fine.
    if (!m_midiTwin) {
        m_midiTwin = std::make_unique<CMidiArpeggio>(CMidiObject::kNoId);
        m_midiTwin->LinkPeer(this);
    }
    const std::vector<CNoteChunk*> notes = CollectNotes();
    RefillMidiGroup(m_midiTwin.get(), std::vector<CNoteBaseChunk*>(notes.begin(), notes.end()));
}

void CArpeggioChunk::DropMidiTwin()
{
    if (!m_midiTwin)
        return;
    // The notes it spread play from their own times again.
    m_midiTwin->InvalidateMeasures();
    // Has to follow the invalidation, which works through the twin itself.
    m_midiTwin.reset();
}

void CArpeggioChunk::refreshMidiTwins(std::initializer_list<CArpeggioChunk*> marks)
{
    std::vector<CArpeggioChunk*> done;
    // Callers pass old and new partners unchecked, so null marks and repeats are skipped here. A
    // mark without a twin is skipped too and does not gain one by this call.
    for (CArpeggioChunk* mark : marks) {
        if (!mark || !mark->m_midiTwin || std::find(done.begin(), done.end(), mark) != done.end())
            continue;
        done.push_back(mark);
        mark->MakeMidiTwin();
    }
}
