/*
 * Keeps a barline between the system before it and the system after it, with its kind, its repeat
 * ending and the jump symbols it owns. Loading gathers ids in Read and turns them into pointers in
 * ResolveLinks, where the system has the last word on the links. Edits go through setters that
 * either record an undo step or apply directly, and the two ending setters then derive the kind
 * again. The ending searches hop from barline to barline through the systems, and Draw uses them
 * to size the brackets. ReleaseSystem gives the barline up once neither side is left.
 */
#include "elements/BarlineChunk.h"

#include "elements/HitAreaPool.h"
#include "elements/JumpChunk.h"

#include "elements/OpBarline.h"
#include "elements/UndoTransaction.h"
#include "host/settings/PropertiesOwner.h"
#include "render/ScoreDrawContext.h"
#include "score/Part.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/BarNumberBox.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <utility>

using vl::makeTag;

namespace {

// Indexes of the pending id lists. The system list has two fixed slots, 0 for the system before
// and 1 for the one after; the part list has one entry; the jump list grows as needed.
enum PendingList { kSystemList = 0, kPartList = 1, kJumpList = 2 };

// Walks along barlines never take more steps than a grid has systems; a damaged file may link a ring.
size_t walkLimit(const CSystem* system)
{
    const CSystemManager* manager = system ? system->GetManager() : nullptr;
    // A grid of 12 systems allows 13 steps. Without a system or its manager the limit is 1, so a
    // walk looks at one barline at most.
    return manager ? static_cast<size_t>(manager->GetSystemCount()) + 1 : 1;
}

} // namespace

CBarlineChunk::CBarlineChunk(std::uint32_t id) : CBarlineChunk(id, kSingle) {}

CBarlineChunk::CBarlineChunk(std::uint32_t id, std::int32_t kind) : CChunk(makeTag("brln"), id), m_kind(kind) {}

CBarlineChunk::~CBarlineChunk()
{
    // A system never keeps a pointer to a barline that is gone.
    for (CSystem* system : {std::exchange(m_before, nullptr), std::exchange(m_after, nullptr)}) {
        // Both members are already null when the loop body runs. A slot is cleared only while it
        // still names this barline, so another barline that has taken the slot stays linked.
        if (system && system->GetEndBarline() == this)
            system->LinkBarline(CSystem::kEndBarline, nullptr);
        if (system && system->GetStartBarline() == this)
            system->LinkBarline(CSystem::kStartBarline, nullptr);
    }
    // The list is emptied before the deletes, so a RemoveJump call made while a symbol goes away
    // finds nothing and cannot disturb the loop.
    const auto jumps = std::move(m_jumps);
    m_jumps.clear();
    for (CChunk* jump : jumps)
        delete jump;
}

// Sets this barline's own pointer only. The system's slot is left alone, so a caller that uses
// this directly has to keep the two sides in agreement.
void CBarlineChunk::LinkSystem(int side, CSystem* system)
{
    (side == kSystemBefore ? m_before : m_after) = system;
}

void CBarlineChunk::AttachToSystem(CSystem* system, int side)
{
    // The sides cross over: the system before this barline holds it as its end barline, the system
    // after it as its start barline.
    if (system)
        system->SetBarline(side == kSystemBefore ? CSystem::kEndBarline : CSystem::kStartBarline, this, nullptr);
}

// Unlinks one system in both directions. While the other side is still linked the barline stays;
// with the last side gone it is either deleted or handed to the list, so a caller that passes no
// list must not use the barline afterwards.
void CBarlineChunk::ReleaseSystem(CSystem* system, CScoreObjectList* released)
{
    if (!system)
        return;
    if (m_before == system) {
        m_before = nullptr;
        if (system->GetEndBarline() == this)
            system->LinkBarline(CSystem::kEndBarline, nullptr);
    }
    if (m_after == system) {
        m_after = nullptr;
        if (system->GetStartBarline() == this)
            system->LinkBarline(CSystem::kStartBarline, nullptr);
    }
    if (m_before || m_after)
        return;
    if (!released) {
        delete this;
        return;
    }
    // From here the list holds the barline and its symbols as separate entries. The barline's own
    // list is emptied, so its destructor does not delete symbols that the list now holds.
    released->Append(this);
    const auto jumps = std::move(m_jumps);
    m_jumps.clear();
    for (CChunk* jump : jumps) {
        // The list may free them in any order: no symbol keeps pointing at its barline.
        if (auto* symbol = dynamic_cast<CJumpChunk*>(jump))
            symbol->DetachFromBarline(false);
        released->Append(jump);
    }
}

// Fills the pending ids by hand, as Read does from a stream. A zero system id leaves its slot as
// it was, so the two sides can be given in separate calls; the part id is replaced each time.
void CBarlineChunk::SetLinkIds(std::uint32_t partId, std::uint32_t beforeId, std::uint32_t afterId)
{
    if (GetLinkListCount() != 3)
        ResetLinkLists();
    if (beforeId)
        m_linkIds.set(kSystemList, 0, beforeId);
    if (afterId)
        m_linkIds.set(kSystemList, 1, afterId);
    m_linkIds.assign(kPartList, 1, partId);
}

void CBarlineChunk::AddJumpLinkId(std::uint32_t id)
{
    if (GetLinkListCount() != 3)
        ResetLinkLists();
    m_linkIds.append(kJumpList, id);
}

bool CBarlineChunk::BeginsRepeat() const
{
    return m_kind == kLeftRepeat || m_kind == kDoubleRepeat || m_kind == kLeftRepeatDouble ||
           m_kind == kLeftRepeatFinal;
}

bool CBarlineChunk::EndsRepeat() const
{
    return m_kind == kRightRepeat || m_kind == kDoubleRepeat;
}

std::int32_t CBarlineChunk::GetParam(int index) const
{
    switch (index) {
    case kParamKind:
        return m_kind;
    case kParamHidden:
        return IsHidden() ? 1 : 0;
    case kParamPageLayout:
        return m_pageLayout;
    case kParamRepeatCount:
        return m_repeatCount;
    default:
        return 0;
    }
}

void CBarlineChunk::SetParamDirect(int index, std::int32_t value)
{
    switch (index) {
    case kParamKind:
        m_kind = value;
        break;
    case kParamHidden:
        SetHidden(value != 0);
        break;
    case kParamPageLayout:
        m_pageLayout = static_cast<std::uint8_t>(value);
        break;
    case kParamRepeatCount:
        // Only the low eight bits are kept: 258 is stored as 2.
        m_repeatCount = static_cast<std::uint8_t>(value);
        break;
    default:
        break;
    }
}

namespace {

bool recordsUndo(const CUndoTransaction* transaction, const CBarlineChunk& barline)
{
    // Without a transaction that keeps undo, or with no part reachable through a system, the
    // setters below change the barline directly and nothing is recorded.
    return transaction && transaction->KeepsUndo() && barline.FindPart();
}

} // namespace

void CBarlineChunk::SetParam(CUndoTransaction* transaction, int index, std::int32_t value)
{
    if (recordsUndo(transaction, *this))
        transaction->Execute(new COpBarlineParam(this, index, value));
    else
        SetParamDirect(index, value);
}

void CBarlineChunk::SetAltRepeatNum(CUndoTransaction* transaction, std::uint32_t mask)
{
    if (recordsUndo(transaction, *this))
        transaction->Execute(new COpBarlineAltRepeatNum(this, mask));
    else
        COpBarlineAltRepeatNum::Apply(this, 0, mask);
    // Has to come after the mask is stored, because the kind is derived from it. A changed kind
    // goes through the same transaction as a step of its own.
    UpdateKindFromEnding(transaction);
}

void CBarlineChunk::SetAltRepeatEnd(CUndoTransaction* transaction, bool end)
{
    if (recordsUndo(transaction, *this))
        transaction->Execute(new COpBarlineAltRepeatEnd(this, end));
    else
        COpBarlineAltRepeatEnd::Apply(this, 0, end);
    UpdateKindFromEnding(transaction);
}

void CBarlineChunk::UpdateKindFromEnding(CUndoTransaction* transaction)
{
    if (const std::int32_t kind = KindFromEnding(); kind != m_kind)
        SetParam(transaction, kParamKind, kind);
}

// The kind that fits the ending state. A kDouble barline given only the end flag becomes kFinal;
// with a mask of 1 as well it becomes kRightRepeat; if the end flag is then cleared, the mask
// alone gives kSingle. With neither mask nor flag the present kind stays.
std::int32_t CBarlineChunk::KindFromEnding() const
{
    if (m_endingMask != 0)
        return m_endingEnd ? kRightRepeat : kSingle;
    if (m_endingEnd && (m_kind == kSingle || m_kind == kDouble))
        return kFinal;
    return m_kind;
}

// Walks back from the start barline of the system before, so this barline itself is not examined.
// The nearest barline with a mask is the answer; one that only ends an ending stops the search
// with null.
CBarlineChunk* CBarlineChunk::FindEndingBeginBefore() const
{
    CBarlineChunk* barline = m_before ? m_before->GetStartBarline() : nullptr;
    for (size_t steps = walkLimit(m_before); barline && steps > 0; --steps) {
        // The mask is tested before the end flag: a barline that closes one ending and opens the
        // next counts as the beginning.
        if (barline->m_endingMask != 0)
            return barline;
        if (barline->m_endingEnd)
            return nullptr;
        barline = barline->m_before ? barline->m_before->GetStartBarline() : nullptr;
    }
    return nullptr;
}

// The mask of the ending that stops here, or 0 if this barline ends none or no beginning is found.
// The optional result is written in either case, with null when there is no beginning.
std::uint32_t CBarlineChunk::GetClosedEndingMask(CBarlineChunk** found) const
{
    CBarlineChunk* begin = m_endingEnd ? FindEndingBeginBefore() : nullptr;
    if (found)
        *found = begin;
    return begin ? begin->m_endingMask : 0;
}

// Answers only for a barline inside an ending: one that carries a mask or an end flag of its own
// gives null.
CBarlineChunk* CBarlineChunk::FindOpenEndingBefore() const
{
    return m_endingEnd || m_endingMask != 0 ? nullptr : FindEndingBeginBefore();
}

// The forward counterpart of FindEndingBeginBefore. An ending stops at the next barline with an
// end flag or at the one that opens another ending; null means that the systems run out first.
// FindEndingEnd accepts only the first of these two cases.
CBarlineChunk* CBarlineChunk::FindEndingStop() const
{
    if (m_endingMask == 0)
        return nullptr;
    CBarlineChunk* barline = m_after ? m_after->GetEndBarline() : nullptr;
    for (size_t steps = walkLimit(m_after); barline && steps > 0; --steps) {
        if (barline->m_endingEnd || barline->m_endingMask != 0)
            return barline;
        if (!barline->m_after)
            return nullptr;
        barline = barline->m_after->GetEndBarline();
    }
    return nullptr;
}

CBarlineChunk* CBarlineChunk::FindEndingEnd() const
{
    CBarlineChunk* stop = FindEndingStop();
    return stop && stop->m_endingEnd ? stop : nullptr;
}

// Takes over the other barline's ending, repeat count and symbols: masks 1 and 2 join to 3, counts
// 2 and 4 give 4. The kind is neither merged nor derived again here, and no undo is recorded.
void CBarlineChunk::MergeFrom(CBarlineChunk& other)
{
    if (&other == this)
        return;
    m_endingMask |= other.m_endingMask;
    m_repeatCount = std::max(m_repeatCount, other.m_repeatCount);
    m_endingEnd = m_endingEnd || other.m_endingEnd;
    // Taken out of the other barline first, so the loop runs over a list that attaching a symbol
    // elsewhere cannot change.
    const auto jumps = std::move(other.m_jumps);
    other.m_jumps.clear();
    for (CChunk* jump : jumps) {
        if (auto* symbol = dynamic_cast<CJumpChunk*>(jump))
            symbol->AttachToBarline(this);
        else
            AddJump(jump);
    }
}

void CBarlineChunk::AddJump(CChunk* jump)
{
    if (jump)
        m_jumps.push_back(jump);
}

void CBarlineChunk::RemoveJump(CChunk* jump)
{
    std::erase(m_jumps, jump);
}

CPart* CBarlineChunk::FindPart() const
{
    // One linked side is enough; the system before is preferred. A barline without systems has no
    // part and so records no undo.
    const CSystem* system = m_before ? m_before : m_after;
    return system && system->GetManager() ? system->GetManager()->GetPart() : nullptr;
}

bool CBarlineChunk::RecordsUndo(const CUndoTransaction* transaction) const
{
    return recordsUndo(transaction, *this);
}

CChunk* CBarlineChunk::FindJumpByKind(std::int32_t kind) const
{
    for (CChunk* jump : m_jumps)
        if (auto* symbol = dynamic_cast<CJumpChunk*>(jump); symbol && symbol->GetKind() == kind)
            return jump;
    return nullptr;
}

// Sets flags and clears none, so the caller provides an array of count entries in a known state.
// Kinds outside 0 to count - 1 are passed over.
void CBarlineChunk::MarkJumpKinds(BYTE* flags, int count) const
{
    for (const CChunk* jump : m_jumps)
        if (const auto* symbol = dynamic_cast<const CJumpChunk*>(jump);
            symbol && symbol->GetKind() >= 0 && symbol->GetKind() < count)
            flags[symbol->GetKind()] = 1;
}

void CBarlineChunk::PlaceJumps(CHitAreaPool& pool, LONG x, CLineStaff& row, LONG unit, bool startsLine,
                               bool endsLine)
{
    for (CChunk* jump : m_jumps)
        if (auto* symbol = dynamic_cast<CJumpChunk*>(jump))
            symbol->PlaceHitArea(pool, x, row, unit, startsLine, endsLine);
}

void CBarlineChunk::DeleteJumps(CUndoTransaction* transaction)
{
    // Runs over a copy, because deleting a symbol may take it out of m_jumps during the loop.
    for (CChunk* jump : std::vector<CChunk*>(m_jumps))
        jump->Delete(transaction, 0);
}

// Joins the two systems at this barline, and does nothing at either end of the grid. The symbols
// and the ending go first, while the barline still reaches its part through its systems and its
// changes can be recorded.
bool CBarlineChunk::MergeSystems(CUndoTransaction* transaction)
{
    CSystem* before = m_before;
    CSystem* after = m_after;
    if (!before || !after)
        return false;
    DeleteJumps(transaction);
    SetAltRepeatEnd(transaction, false);
    SetAltRepeatNum(transaction, 0);
    SetParam(transaction, kParamRepeatCount, 2);
    // Read before the merge, which may change either system. Widths of 300 and 200 make one system
    // of 500.
    const LONG width = before->GetNominalWidth() + after->GetNominalWidth();
    before->MergeFrom(after, transaction, false);
    before->Resize(transaction, width);
    after->Delete(transaction);
    return true;
}

void CBarlineChunk::CopyPropertiesTo(CBarlineChunk* other, CUndoTransaction* transaction) const
{
    if (!other || other == this)
        return;
    // The kind is set first; the two ending setters after it may derive another one from the
    // ending. Repeat count, hidden state and page layout are not copied.
    other->SetParam(transaction, kParamKind, m_kind);
    other->SetAltRepeatEnd(transaction, m_endingEnd);
    other->SetAltRepeatNum(transaction, m_endingMask);
    for (CChunk* jump : std::vector<CChunk*>(m_jumps))
        if (const auto* symbol = dynamic_cast<const CJumpChunk*>(jump))
            symbol->CopyToBarline(other, transaction);
}

void CBarlineChunk::ClearMarks()
{
    Unhighlight();
    for (CChunk* jump : m_jumps)
        jump->Unhighlight();
}

void CBarlineChunk::AfterLoad()
{
    // A damaged file may list a symbol under a barline that its record does not name.
    std::erase_if(m_jumps, [this](CChunk* jump) {
        const auto* symbol = dynamic_cast<const CJumpChunk*>(jump);
        // Entries that are not CJumpChunk objects have no barline to compare and stay in the list.
        return symbol && symbol->GetBarline() != this;
    });
}

CChunk* CBarlineChunk::FindJumpById(std::uint32_t id) const
{
    auto found = std::find_if(m_jumps.begin(), m_jumps.end(), [&](const CChunk* j) { return j->GetId() == id; });
    return found != m_jumps.end() ? *found : nullptr;
}

void CBarlineChunk::ResetLinkLists()
{
    // The fixed slots exist, filled with 0, as soon as the lists are reset, so set() can address
    // them and an id of 0 means no link.
    m_linkIds.reset(3);
    m_linkIds.assign(kSystemList, 2, 0);
    m_linkIds.assign(kPartList, 1, 0);
}

std::uint32_t CBarlineChunk::PendingId(int list, size_t index) const
{
    const auto ids = GetLinkList(list);
    return index < ids.size() ? ids[index] : 0;
}

// The order of the fields is the order WriteBody stores them in; change both together. Systems and
// symbols are only ids at this point, and ResolveLinks connects them as the objects turn up.
void CBarlineChunk::Read(CScoreReadStream& stream)
{
    ResetLinkLists();
    m_kind = static_cast<std::int32_t>(stream.ReadU32());
    m_linkIds.set(kSystemList, 0, stream.ReadU32());
    m_linkIds.set(kSystemList, 1, stream.ReadU32());
    m_linkIds.set(kPartList, 0, stream.ReadU32());
    std::vector<std::uint32_t> jumps;
    stream.ReadU32Vector(jumps);
    for (std::uint32_t id : jumps)
        m_linkIds.append(kJumpList, id);
    m_endingMask = stream.ReadU32();
    m_endingEnd = stream.ReadBool();
    // Older streams have no such byte. Reading it regardless would shift the page layout and
    // hidden fields that follow.
    m_repeatCount = stream.GetVersion() >= kRepeatCountVersion ? stream.ReadU8() : kDefaultRepeatCount;
    m_pageLayout = stream.ReadU8();
    SetHidden(stream.ReadBool());
}

void CBarlineChunk::ResolveLinks(CScoreObject* object)
{
    const std::uint32_t tag = object->GetTag();
    // The id must be among the pending ones and not yet attached, so an id listed twice or an
    // object offered again does not add a second entry.
    if (tag == makeTag("repe") && HasLinkId(kJumpList, object->GetId())) {
        auto* jump = dynamic_cast<CChunk*>(object);
        if (jump && !FindJumpById(jump->GetId()))
            AddJump(jump);
    } else if (tag == makeTag("syst")) {
        if (auto* system = dynamic_cast<CSystem*>(object))
            TakeLoadedSystem(system);
    }
    // The part of a barline is the part of its systems.
}

void CBarlineChunk::TakeLoadedSystem(CSystem* system)
{
    // The system's own record decides which barlines it has: it links both sides, and only into free
    // slots, so that a damaged file never makes a system and a barline disagree.
    if (system->GetId() == PendingId(kSystemList, 0) || system->GetId() == PendingId(kSystemList, 1))
        system->ResolveLinks(this);
}

void CBarlineChunk::AppendToList(CScoreObjectList& list)
{
    for (CChunk* jump : m_jumps)
        jump->AppendToList(list);
    list.Append(this);
}

void CBarlineChunk::WriteBody(CScoreWriteStream& stream, bool) const
{
    const CSystem* system = m_before ? m_before : m_after;
    const CSystemManager* manager = system ? system->GetManager() : nullptr;
    stream.Write(static_cast<std::uint32_t>(m_kind));
    stream.Write(m_before ? m_before->GetId() : 0u);
    stream.Write(m_after ? m_after->GetId() : 0u);
    // The part id comes from the linked system's manager, not from the pending id that was read. A
    // barline without systems stores 0.
    stream.Write(manager ? manager->GetPartId() : 0u);
    stream.Write(static_cast<std::uint16_t>(m_jumps.size()));
    for (const CChunk* jump : m_jumps)
        stream.Write(jump->GetId());
    stream.Write(m_endingMask);
    stream.Write(static_cast<std::uint8_t>(m_endingEnd ? 1 : 0));
    stream.Write(m_repeatCount);
    stream.Write(m_pageLayout);
    stream.Write(static_cast<std::uint8_t>(IsHidden() ? 1 : 0));
}

bool CBarlineChunk::WriteDependents(CScoreWriteStream& stream, bool markedOnly)
{
    // Stops at the first symbol that cannot be written and reports the failure to the caller.
    for (CChunk* jump : m_jumps)
        if (!jump->WriteRecord(stream, markedOnly))
            return false;
    return true;
}

// Decides whether a tool may pick this barline. Bit 0 of the mode accepts at once. Under mask 0x40
// the barline and ending tools get a final answer; any other tool goes on to the tests below.
bool CBarlineChunk::PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const
{
    const bool barlineTool = tool >= kBarlineTool && tool <= kLastBarlineTool;
    if (mode & 0x1)
        return true;
    if (mask & 0x40) {
        // Only a barline with a system on both sides qualifies, the same condition that
        // MergeSystems sets.
        if (tool == 0 || barlineTool)
            return m_before && m_after;
        if (tool == kEndingStartTool)
            return static_cast<std::int32_t>(m_endingMask) > 0;
        if (tool == kEndingEndTool)
            return m_endingEnd;
    }
    if ((mask & 0x10) && (barlineTool || (tool >= 16462 && tool <= 16472) || tool == 16559 || tool == 16560))
        return true;
    if (mask & (0x1000 | 0x2000 | 0x100000))
        return true;
    return (mask & 0x10) && (mask & 0x10000) && tool == 0;
}

UINT CBarlineChunk::GetPaletteId(const CLayoutArea*) const
{
    switch (m_kind) {
    case kDouble:
        return 16457;
    case kFinal:
        return 16458;
    case kLeftRepeat:
    case kLeftRepeatDouble:
    case kLeftRepeatFinal:
        return 16459;
    case kRightRepeat:
        return 16460;
    case kDoubleRepeat:
        return 16461;
    default:
        return kBarlineTool;
    }
}

namespace {

constexpr UINT kNumberFirstMeasureSetting = 8241;
constexpr UINT kMeasureNumbersSetting = 8243;

// Reads a document setting through the system's manager. The fallback applies whenever a link on
// the way is missing, the preferences themselves included.
int documentSetting(const CBarlineChunk& barline, UINT id, int fallback)
{
    const CSystem* system = barline.GetSystemBefore() ? barline.GetSystemBefore() : barline.GetSystemAfter();
    const CSystemManager* manager = system ? system->GetManager() : nullptr;
    const IPropertiesOwner* owner = manager ? manager->GetDocumentPreferences() : nullptr;
    return owner && owner->GetPreferences() ? owner->GetPrefInt(id) : fallback;
}

} // namespace

void CBarlineChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    if (!area || !area->m_row || !area->m_row->GetLine())
        return;
    const CLayoutLine* line = area->m_row->GetLine();
    // Only the area on the line's last staff row draws, so a barline that has an area on each row
    // appears once per line.
    if (area->m_row != line->GetLastStaffRow())
        return;
    const int state = static_cast<int>(flags) | 8 | (IsSelected() ? 1 : 0) | (IsHidden() ? 16 : 0);
    context.PushElementColors(static_cast<signed char>(state), -1, 0);
    context.SelectStaff(line->GetFirstStaffRow());
    context.UpdateStaffGeometry();
    context.PushX();
    context.SetCurrentX(context.GetCurrentX() + area->m_kind);
    // An area flagged as a repeat start draws just the left repeat sign and its ending. Bar number
    // and end flag are left to the barline's other area, so they do not appear twice.
    const bool repeatArea = (area->m_flags & kAreaRepeatStart) != 0;
    const bool startsLine = !repeatArea && (area->m_flags & kAreaStartsLine);
    const bool endsLine = (area->m_flags & kAreaEndsLine) != 0;
    context.RenderBarline(repeatArea ? kLeftRepeat : m_kind, startsLine, endsLine);
    if (!repeatArea) {
        const int numbers = documentSetting(*this, kMeasureNumbersSetting, 2);
        const bool first = m_before == nullptr;
        // A number needs a positive value, no ending mask and a place other than the line's end.
        // Setting 2 numbers every such barline, 1 only those that start a line. The very first
        // barline also needs its own setting, which falls back to 0 and so to no number.
        if (m_barNumber > 0 && line->GetFirstStaffRow() && !endsLine && m_endingMask == 0 &&
            (!first || documentSetting(*this, kNumberFirstMeasureSetting, 0) != 0) &&
            (numbers == 2 || (numbers == 1 && startsLine)))
            context.DrawBarNumber(
                m_barNumber, vl::barNumberBox(*line->GetFirstStaffRow(), area->m_kind, m_barNumber).lift);
    }
    const bool repeatKind = BeginsRepeat();
    // A line-starting repeat's ending starts from its repeat area after the clef and signatures.
    const DWORD mask = startsLine && repeatKind ? 0 : m_endingMask;
    // At a line's start an ending's bracket begins where the music does, after the clef and signatures; one
    // carried over from the line before runs on from there.
    const LONG lead = startsLine && m_after ? m_after->GetLeadingPart() : 0;
    // The lead is subtracted because the pen moves right by it below. With the area at 100, the
    // stop at 400 and a lead of 30, the bracket runs 270 from 130 and still ends at 400.
    const LONG width = mask != 0 && !endsLine ? EndingBracketWidth(*area, *this) - lead : 0;
    context.SetCurrentX(context.GetCurrentX() + lead);
    context.RenderBarlineChunk(startsLine, endsLine, mask, !repeatArea && m_endingEnd, width);
    // An ending opened on an earlier line is continued here. It is looked for only at a line's
    // start and only if no bracket of this barline has been drawn.
    if (const CBarlineChunk* open = startsLine && mask == 0 ? FindOpenEndingBefore() : nullptr)
        context.RenderEndingContinuation(EndingBracketWidth(*area, *open) - lead);
    context.PopX();
    context.PopElementColors(1);
}

// Distance from the area to where the ending stops on this line. The stop is sought from the
// barline that opens the ending, which may lie on an earlier line than the area. With the area at
// 100, a stop at 350 gives 250; if the stop is on a later line and this line ends at 500, the
// result is 400.
LONG CBarlineChunk::EndingBracketWidth(const CLayoutArea& area, const CBarlineChunk& begin)
{
    const CLineStaff* row = area.m_row;
    const CHitAreaPool* pool = row->GetAreaPool();
    const CBarlineChunk* stop = begin.FindEndingStop();
    // -1 marks a stop not found yet. The line end starts at the area itself, so the width is 0 if
    // nothing lies to the right.
    LONG to = -1, lineEnd = area.m_kind;
    for (int index : row->GetLineAreas()) {
        const CLayoutArea* other = pool ? pool->Get(index) : nullptr;
        if (!other || (other->m_flags & (kAreaRepeatStart | kAreaStartsLine)) || other->m_kind <= area.m_kind)
            continue;
        if (other->m_flags & kAreaEndsLine)
            lineEnd = other->m_kind;
        // The stop may have several areas on the row; the leftmost one beyond the start counts.
        if (other->m_owner == stop && (to < 0 || other->m_kind < to))
            to = other->m_kind;
    }
    return (to >= 0 ? to : lineEnd) - area.m_kind;
}
