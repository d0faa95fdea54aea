/*
 * Builds, draws, edits and plays pedal lines from one sorted list of steps held by the line's
 * data. The order of that list carries the meaning: its front is the press, its back the release,
 * and whatever lies between is a re-pedal point, so the list is sorted before its ends are used
 * for layout. Rebuild makes the pieces for the measures between the two ends, and Arrange then
 * hands each piece the steps of its own measure for notches and drag handles. Steps work out their
 * controller events on request from their place in the list, and visiting copies in other staves
 * pass such requests on to their step.
 */
#include "elements/LongPedalChunkData.h"

#include "elements/HitAreaPool.h"
#include "elements/MarkDrawing.h"
#include "elements/OpLongChunk.h"
#include "elements/OpLongChunkAssociate.h"
#include "elements/OpMeasureChunk.h"
#include "elements/PedalChunk.h"
#include "elements/TempoChange.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <cstdint>

using vl::makeTag;

namespace {

constexpr int kVoices = CStaff::kVoices;
// Controller 64 is the sustain pedal in MIDI.
constexpr int kSustainController = 64;

// The sustain events of a step: its count and, by index, voice and value.
int stepEventCount(const CLongPedalStepChunk& step)
{
    if (!step.GetPedalData())
        return 0;
    // The only step of a line is both first and last; testing for the first one here makes it a
    // press.
    if (step.IsFirstStep())
        return 2 * kVoices;
    if (step.IsLastStep())
        return kVoices;
    return 3 * kVoices;
}

// The count alone tells how events are grouped by voice. In a press indexes 0 and 1 belong to
// voice 0 and 2 and 3 to voice 1; at a re-pedal point 0 to 2 belong to voice 0, so index 5 belongs
// to voice 1. In a release the index is the voice. A count of 0 turns every index into -1.
int stepVoice(int count, int index)
{
    if (index < 0 || index >= count)
        return -1;
    return (count == 2 * kVoices ? index / 2 : count == 3 * kVoices ? index / 3 : index) % kVoices;
}

// Uses the same grouping as stepVoice. A press runs 0, 127, 0, 127 and so on, a re-pedal point 0,
// 0, 127 for each voice, so its index 5 (5 % 3 == 2) gives 127. A release has only zeros.
int stepValue(int count, int index)
{
    if (index < 0 || index >= count)
        return 0;
    if (count == 2 * kVoices)
        return index % 2 == 1 ? 127 : 0;
    if (count == 3 * kVoices)
        return index % 3 == 2 ? 127 : 0;
    return 0;
}

} // namespace

CLongPedalChunkData::CLongPedalChunkData(std::uint32_t id, std::int32_t kind)
    : CLongChunkData(makeTag("ped-"), id), m_kind(kind == kLine ? kLine : kBracket)
{
}

CLongPedalChunkData::~CLongPedalChunkData()
{
    DestroyPieces(m_pieces, nullptr);
    // The list is moved into a local before any step goes, so that nothing a dying step does to
    // m_steps can disturb the loop.
    const auto steps = std::move(m_steps);
    m_steps.clear();
    // Steps in a measure go with the line; one outside any measure belongs to whoever holds it (a list
    // of loaded objects).
    for (CLongPedalStepChunk* step : steps) {
        // With the back pointer cleared first, the step's destructor no longer finds this
        // half-destroyed line and does not call RemoveStep on it.
        step->SetData(nullptr);
        if (CMeasure* measure = step->GetMeasure())
            step->DetachFromMeasure(measure, true, nullptr);
    }
}

// Both measures must belong to the same staff, and a transaction is needed in any case, since it
// hands out the ids. With undo the data and both steps form one group; without it the same
// operations are applied directly.
CLongPedalChunkData* CLongPedalChunkData::Create(CUndoTransaction* transaction, std::int32_t kind,
                                                 CMeasure* firstMeasure, std::uint32_t firstPosition,
                                                 CMeasure* lastMeasure, std::uint32_t lastPosition)
{
    CStaff* staff = firstMeasure ? firstMeasure->GetStaff() : nullptr;
    if (!transaction || !staff || !lastMeasure || lastMeasure->GetStaff() != staff)
        return nullptr;
    const std::uint32_t id = transaction->NewObjectId();
    const std::uint32_t tag = makeTag("ped-");
    const bool undo = firstMeasure->RecordsUndo(transaction);
    if (undo)
        transaction->Begin(kInsertText);
    const bool made = undo ? transaction->Execute(new COpLongChunkCreate(staff, tag, id, kind))
                           : COpLongChunkCreate::Apply(staff, tag, id, kind);
    // The operation reports only success, so the new object is looked up by its id.
    auto* data = made ? dynamic_cast<CLongPedalChunkData*>(staff->FindSpannerById(id)) : nullptr;
    if (data) {
        CLongPedalStepChunk::Create(transaction, firstMeasure, firstPosition, data);
        CLongPedalStepChunk::Create(transaction, lastMeasure, lastPosition, data);
    }
    // Reached after a failed creation too, so that the group opened above is closed on every path.
    if (undo)
        transaction->End();
    return data;
}

void CLongPedalChunkData::Read(CScoreReadStream& stream)
{
    CLongChunkData::Read(stream);
    // Any stored kind other than kLine is read as kBracket, as in the constructor and SetVariant.
    m_kind = stream.ReadU16() == kLine ? kLine : kBracket;
    m_base = stream.ReadU32();
    // The height is signed but travels as 32 unsigned bits: -1 is written as 0xFFFFFFFF and comes
    // back as -1.
    m_height = static_cast<std::int32_t>(stream.ReadU32());
    std::vector<std::uint32_t> ids;
    stream.ReadU32Vector(ids);
    // The steps may not have been loaded yet, so only their ids are kept; ResolveLinks matches
    // them as the objects come by.
    for (std::uint32_t stepId : ids)
        AddLinkId2(stepId);
}

void CLongPedalChunkData::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CLongChunkData::WriteBody(stream, markedOnly);
    stream.Write(static_cast<std::uint16_t>(m_kind));
    stream.Write(m_base);
    stream.Write(static_cast<std::uint32_t>(m_height));
    // More steps than a count can say cannot fit a record either: EndRecord refuses it.
    stream.Write(static_cast<std::uint16_t>(m_steps.size()));
    for (const CLongPedalStepChunk* step : m_steps)
        stream.Write(step->GetId());
}

// Here the data takes its steps, unlike in CLongChunkEnd, where the anchor attaches itself:
// AttachAnchor does nothing for a pedal line. A step that already has data is left where it is.
// Pieces are not made here but by a later Rebuild.
void CLongPedalChunkData::ResolveLinks(CScoreObject* object)
{
    if (object->GetTag() == makeTag("ped^")) {
        // Only steps named in the list; a list that names other kinds links nothing.
        if (HasLinkId(2, object->GetId()))
            if (auto* step = dynamic_cast<CLongPedalStepChunk*>(object); step && !step->GetData())
                AddStep(step);
        return;
    }
    CLongChunkData::ResolveLinks(object);
}

void CLongPedalChunkData::SortSteps()
{
    // The sort is stable, so steps with equal keys keep their order and the press and release do
    // not change places from one sort to the next.
    std::stable_sort(m_steps.begin(), m_steps.end(),
                     [](const CLongPedalStepChunk* a, const CLongPedalStepChunk* b) {
                         return a->GetOrderKey() < b->GetOrderKey();
                     });
}

// Sorting comes first because the front and back steps decide which measures are crossed. If there
// is no staff or no step, or an end step is outside any measure, the line cannot be laid out and
// its pieces are destroyed.
void CLongPedalChunkData::Rebuild()
{
    SortSteps();
    if (!GetStaff() || m_steps.empty() || !m_steps.front()->GetMeasure() || !m_steps.back()->GetMeasure()) {
        DestroyPieces(m_pieces, nullptr);
        return;
    }
    const std::span<CMeasure* const> crossed =
        GetMeasuresBetween(m_steps.front()->GetMeasure(), m_steps.back()->GetMeasure());
    RebuildPiecesOver(crossed, m_pieces, [this](std::uint32_t id) -> CLongChunk* {
        return new CLongPedalChunk(id, this, &m_pieces);
    });
    Arrange();
}

// Sorts again because steps can have moved since the last Rebuild. Each piece's step list is
// emptied and refilled; it holds plain pointers that the piece does not own, so it is valid only
// until the steps change.
void CLongPedalChunkData::Arrange()
{
    SortSteps();
    if (m_pieces.empty() || m_steps.empty())
        return;
    m_totalLength = ArrangePieces(m_pieces, m_steps.front()->GetX(), m_steps.back()->GetX());
    for (CLongChunk* piece : m_pieces) {
        // The cast holds because Rebuild fills m_pieces with CLongPedalChunk objects only.
        auto* pedal = static_cast<CLongPedalChunk*>(piece);
        pedal->m_steps.clear();
        for (CLongPedalStepChunk* step : m_steps)
            if (step->GetMeasure() == piece->GetMeasure())
                pedal->m_steps.push_back(step);
    }
}

void CLongPedalChunkData::DetachAnchor(CLongChunkEnd* anchor)
{
    // A step being destroyed leaves the list (by address: its own part may be gone already); the pieces
    // are rebuilt by whoever changes the score.
    if (!anchor)
        return;
    // The list's entries are converted up to the anchor type; a dynamic_cast of the anchor down to
    // a step would fail once the step's own part is destroyed.
    std::erase_if(m_steps, [anchor](const CLongPedalStepChunk* step) {
        return static_cast<const CLongChunkEnd*>(step) == anchor;
    });
    if (anchor->GetData() == this)
        anchor->SetData(nullptr);
}

bool CLongPedalChunkData::Delete(CUndoTransaction* transaction, int)
{
    const bool undo = transaction && transaction->KeepsUndo();
    if (transaction)
        transaction->Begin(kDeleteText);
    if (undo) {
        // Passing the present values through the change calls puts base and height into the undo
        // group ahead of the steps.
        ChangeBasePitchEx(transaction, m_base);
        ChangeProperty0(transaction, m_height);
    }
    // Each pass deletes one step; a step that refuses ends the loop.
    while (!m_steps.empty()) {
        // The size is compared as well as the result, since a step that reports success but stays
        // in the list would keep the loop running forever.
        const std::size_t before = m_steps.size();
        CLongPedalStepChunk* step = m_steps.front();
        if (!step->Delete(transaction, 0) || m_steps.size() >= before)
            break;
    }
    bool done = true;
    if (undo)
        done = transaction->Execute(new COpLongChunkDel(this));
    else
        Destroy(nullptr);
    // From here on only locals are used, so it does not matter whether this object still exists.
    if (transaction)
        transaction->End();
    return done;
}

void CLongPedalChunkData::CollectLinked(std::vector<CScoreObject*>& touched)
{
    touched.insert(touched.end(), m_pieces.begin(), m_pieces.end());
}

// Takes over base and height but not the kind or the steps.
void CLongPedalChunkData::CopyFrom(CUndoTransaction* transaction, const CLongChunkData& source)
{
    ChangeBasePitchEx(transaction, source.GetBasePitchEx());
    ChangeProperty0(transaction, source.GetProperty0());
}

// A step of another line is refused. One that is already in this line is not added twice, but the
// pieces are still rebuilt and the result is true.
bool CLongPedalChunkData::AddAssociated(CScoreObject* element)
{
    auto* step = dynamic_cast<CLongPedalStepChunk*>(element);
    if (!step || (step->GetData() && step->GetData() != this))
        return false;
    AddStep(step);
    Rebuild();
    return true;
}

bool CLongPedalChunkData::RemoveAssociated(CScoreObject* element)
{
    auto* step = dynamic_cast<CLongPedalStepChunk*>(element);
    if (!step || std::find(m_steps.begin(), m_steps.end(), step) == m_steps.end())
        return false;
    RemoveStep(step);
    // Taking away an end step shortens the line and makes its neighbour the new press or release,
    // so the pieces have to be made again.
    Rebuild();
    return true;
}

// Without a transaction, or with one that keeps no undo, the operation is applied at once instead
// of being recorded. DeassociateStep follows the same rule.
bool CLongPedalChunkData::AssociateStep(CUndoTransaction* transaction, CLongPedalStepChunk* step)
{
    if (!step)
        return false;
    if (transaction && transaction->KeepsUndo())
        return transaction->Execute(new COpLongChunkAssociate(this, step));
    return COpLongChunkAssociate::Apply(this, step);
}

bool CLongPedalChunkData::DeassociateStep(CUndoTransaction* transaction, CLongPedalStepChunk* step)
{
    if (!step)
        return false;
    if (transaction && transaction->KeepsUndo())
        return transaction->Execute(new COpLongChunkDeassociate(this, step));
    return COpLongChunkDeassociate::Apply(this, step);
}

void CLongPedalChunkData::AddStep(CLongPedalStepChunk* step)
{
    if (!step || std::find(m_steps.begin(), m_steps.end(), step) != m_steps.end())
        return;
    m_steps.push_back(step);
    SortSteps();
    step->SetData(this);
}

// The back pointer is cleared only if it names this line, so a step of another line keeps its
// data, and erasing it here finds nothing.
void CLongPedalChunkData::RemoveStep(CLongPedalStepChunk* step)
{
    if (step && step->GetData() == this)
        step->SetData(nullptr);
    std::erase(m_steps, step);
}

CLongPedalChunk::CLongPedalChunk(std::uint32_t id, CLongPedalChunkData* data, std::vector<CLongChunk*>* list)
    : CLineChunk(makeTag("ped~"), id, data, list)
{
}

void CLongPedalChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    const auto* data = static_cast<const CLongPedalChunkData*>(GetData());
    if (!data)
        return;
    const int base = static_cast<int>(data->GetBasePitchEx());
    const int top = base + data->GetProperty0();
    vl::DrawMark(context, *this, area, flags, [&](const CLayoutArea& drawn) {
        // The piece's extent is measured from its measure; the area carries the measure's place in the row.
        const int start = static_cast<int>(drawn.m_rect.left);
        const int end = static_cast<int>(drawn.m_rect.right);
        // The renderer names run opposite to the kinds: kLine goes to RenderPedalBracket, without
        // notches, and kBracket to RenderPedalLine, with them.
        if (data->GetKind() == CLongPedalChunkData::kLine) {
            context.RenderPedalBracket(start, start, end, end, base, top);
            return;
        }
        // Release notches are given from the piece's left end.
        std::vector<int> notches;
        // The ends are skipped because only re-pedal points make notches. With the piece beginning
        // at 40, a step at 100 gives a notch at 60.
        for (const CLongPedalStepChunk* step : m_steps)
            if (!step->IsFirstStep() && !step->IsLastStep())
                notches.push_back(static_cast<int>(step->GetX() - GetExtentBegin()));
        context.RenderPedalLine(start, start, end, end, base, top, notches);
    });
}

UINT CLongPedalChunk::GetPaletteId(const CLayoutArea*) const
{
    const auto* data = static_cast<const CLongPedalChunkData*>(GetData());
    return data && data->GetKind() == CLongPedalChunkData::kLine ? CLongPedalChunkData::kLineCommand
                                                                 : CLongPedalChunkData::kBracketCommand;
}

// The tests run in order and the first that applies decides. With mask 0x110 and tool
// kBracketCommand a kLine piece is refused by the 0x10 test, although 0x100 further down would
// have let it pass.
bool CLongPedalChunk::PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const
{
    const auto* data = static_cast<const CLongPedalChunkData*>(GetData());
    if (mode & 0x1)
        return true;
    if ((mask & 0x40) && (tool == CLongPedalChunkData::kBracketCommand ||
                          tool == CLongPedalChunkData::kLineCommand || tool == 0))
        return true;
    if ((mask & 0x10) && tool == CLongPedalChunkData::kBracketCommand)
        return data && data->GetKind() == CLongPedalChunkData::kBracket;
    if (mask & 0x100)
        return true;
    return (mask & 0x10) && (mask & 0x10000) && tool == 0;
}

std::uint32_t CLongPedalChunk::GetVerticalPosition() const
{
    return GetData() ? GetData()->GetBasePitchEx() : 0;
}

void CLongPedalChunk::CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG, CLineStaff& row)
{
    const auto* data = static_cast<const CLongPedalChunkData*>(GetData());
    if (!data)
        return;
    // The sum is formed in 64 bits so that it cannot overflow before clamping. A negative height
    // puts the top below the base in value, hence min and max: base 1000 and height -300 give 700
    // to 1000.
    const std::int64_t base = static_cast<LONG>(data->GetBasePitchEx());
    const std::int64_t top = base + data->GetProperty0();
    const LONG left = dx + GetExtentBegin();
    // The right edge is never left of the left one, so the area's width cannot become negative.
    const LONG right = std::max(left, dx + GetExtentEnd());
    const int index = pool.Allocate();
    if (CLayoutArea* area = pool.Get(index)) {
        area->Set(this, left, vl::clampToWord(std::min(base, top)), right, vl::clampToWord(std::max(base, top)),
                  left);
        row.AddArea(index);
    }
}

// Reverses the offset that CreateHitAreas added: an area starting at 340 for a piece beginning at
// 40 gives dx 300, and a step at 100 gets its handles at 400.
void CLongPedalChunk::BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area)
{
    // The area starts at the piece's begin: what lies before it in the row is the system's offset.
    const LONG dx = area.m_rect.left - GetExtentBegin();
    for (CLongPedalStepChunk* step : m_steps)
        step->LayOut(pool, row, dx + step->GetX());
}

CLongPedalStepChunk::CLongPedalStepChunk(std::uint32_t id) : CLongChunkEnd(id, makeTag("ped^")) {}

CLongPedalStepChunk::~CLongPedalStepChunk()
{
    // The visitors go while the step is still whole, since they answer through it. RemoveStep then
    // clears the data pointer, so the base destructor has no line left to detach from.
    vl::DestroyVisitors(m_visitors);
    ForgetControlEvents();
    if (CLongPedalChunkData* data = GetPedalData())
        data->RemoveStep(this);
}

CLongPedalStepChunk* CLongPedalStepChunk::Create(CUndoTransaction* transaction, CMeasure* measure,
                                                 std::uint32_t position, CLongPedalChunkData* data)
{
    if (!transaction || !measure || !data)
        return nullptr;
    const std::uint32_t id = transaction->NewObjectId();
    const std::uint32_t tag = makeTag("ped^");
    const bool done = measure->RecordsUndo(transaction)
                          ? transaction->Execute(new COpMeasureChunkIns(measure, tag, position, id, 0))
                          : COpMeasureChunkIns::Apply(tag, id, measure, position, 0);
    auto* step = done ? dynamic_cast<CLongPedalStepChunk*>(measure->FindChunkById(id)) : nullptr;
    if (step)
        data->AssociateStep(transaction, step);
    return step;
}

void CLongPedalStepChunk::AfterLoad()
{
    CLongChunkEnd::AfterLoad();
    RefreshVisitors();
}

bool CLongPedalStepChunk::Delete(CUndoTransaction* transaction, int flags)
{
    if (CLongPedalChunkData* data = GetPedalData())
        data->DeassociateStep(transaction, this);
    // Goes past CLongChunkEnd::Delete on purpose: that one would delete the whole line instead of
    // this step.
    return CMeasureChunk::Delete(transaction, flags);
}

bool CLongPedalStepChunk::AttachToMeasure(CMeasure* measure, Join join)
{
    if (!CLongChunkEnd::AttachToMeasure(measure, join))
        return false;
    // Only after a successful join does the step have the measure and staff that the visitors
    // depend on.
    RefreshVisitors();
    return true;
}

bool CLongPedalStepChunk::DetachFromMeasure(CMeasure* measure, bool deleteIt, CScoreObjectList* removed)
{
    // Done before the base call, which may destroy this step when deleteIt is set. A measure that
    // is not the step's own leaves the visitors alone.
    if (measure && GetMeasure() == measure)
        vl::DestroyVisitors(m_visitors);
    return CLongChunkEnd::DetachFromMeasure(measure, deleteIt, removed);
}

void CLongPedalStepChunk::SetPosition(std::uint32_t position)
{
    CLongChunkEnd::SetPosition(position);
    RefreshVisitors();
}

void CLongPedalStepChunk::LayOut(CLayoutNodePool& pool, CLineStaff& row, LONG x)
{
    const CLongPedalChunkData* data = GetPedalData();
    if (!data)
        return;
    const std::int64_t base = static_cast<LONG>(data->GetBasePitchEx());
    const auto top =
        static_cast<LONG>(std::clamp<std::int64_t>(base + data->GetProperty0(), INT32_MIN, INT32_MAX));
    const auto place = [&](LONG y, std::int32_t flags) {
        const int index = pool.Allocate();
        CLayoutNode* node = pool.Get(index);
        // When the pool gives no node the handle is left out and the others are still tried.
        if (!node)
            return;
        node->Place(x, y, 3, this, flags);
        node->m_words[0] = 0;
        node->m_words[2] += CLayoutNode::kOwnerMoves;
        row.AddHandle(index);
    };
    if (IsFirstStep() || IsLastStep())
        place(static_cast<LONG>(base), kDragsAlong | kDragsBase);
    place(top, kDragsAlong | kDragsTop);
}

// Moving the base leaves the height alone, so the top goes with it: at height 2304, a base dragged
// from 1000 to 1200 takes the top from 3304 to 3504. Moving the top changes the height only: y
// 3500 over base 1000 gives 2500. The base is handled first, so a height is always measured from
// the current base.
void CLongPedalStepChunk::Move(CLayoutNode& node, LONG x, LONG y, CUndoTransaction* transaction)
{
    CLongPedalChunkData* data = GetPedalData();
    if (!data)
        return;
    if (node.m_handle & kDragsBase)
        data->ChangeBasePitchEx(transaction, static_cast<std::uint32_t>(y));
    if (node.m_handle & kDragsTop)
        data->ChangeProperty0(transaction, static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                               std::int64_t(y) - static_cast<LONG>(data->GetBasePitchEx()),
                                               INT32_MIN, INT32_MAX)));
    if (node.m_handle & kDragsAlong)
        DragTo(x - static_cast<LONG>(node.m_words[0]), node.m_row, transaction);
}

CLongPedalChunkData* CLongPedalStepChunk::GetPedalData() const
{
    return dynamic_cast<CLongPedalChunkData*>(GetData());
}

// The role is read from the list and not stored, so a step placed before the press turns the old
// press into a re-pedal point.
bool CLongPedalStepChunk::IsFirstStep() const
{
    const CLongPedalChunkData* data = GetPedalData();
    return data && !data->GetSteps().empty() && data->GetSteps().front() == this;
}

bool CLongPedalStepChunk::IsLastStep() const
{
    const CLongPedalChunkData* data = GetPedalData();
    return data && !data->GetSteps().empty() && data->GetSteps().back() == this;
}

int CLongPedalStepChunk::GetEventCount() const
{
    return stepEventCount(*this);
}

// This overload hides the GetVoice without an index inherited from CLongChunkEnd, which gives the
// voice of the line and not of an event.
int CLongPedalStepChunk::GetVoice(int index) const
{
    return stepVoice(GetEventCount(), index);
}

int CLongPedalStepChunk::GetController(int index) const
{
    return IsValidIndex(index) ? kSustainController : 0;
}

int CLongPedalStepChunk::GetValue(int index) const
{
    return stepValue(GetEventCount(), index);
}

std::int32_t CLongPedalStepChunk::GetTimePosition(int index) const
{
    // All events of a step share its time, so only their index puts the 0 before the 127.
    return IsValidIndex(index) ? CMeasureChunk::GetTimePosition() : 0;
}

bool CLongPedalStepChunk::MoveTo(CUndoTransaction* transaction, CMidiSystem* system, int index,
                                 std::int32_t time)
{
    // Any valid index moves the step itself and with it all its events.
    return IsValidIndex(index) && vl::MoveTempoElement(*this, transaction, system, time);
}

void CLongPedalStepChunk::RefreshVisitors()
{
    // Without a staff there is no grid to give out ids, and the callback below then makes no
    // visitor.
    CSystemManager* grid = GetStaff() ? GetStaff()->GetSystemManager() : nullptr;
    vl::RefreshVisitors(*this, m_visitors, [&]() -> CLongPedalStepVisitingChunk* {
        return grid ? new CLongPedalStepVisitingChunk(grid->NewIdDuringEdit(), this) : nullptr;
    });
}

void CLongPedalStepChunk::ForgetVisitor(const CLongPedalStepVisitingChunk* visitor)
{
    // The visitor calls this from its destructor, so the pointer is only compared, not followed.
    std::erase_if(m_visitors, [visitor](const CLongPedalStepVisitingChunk* v) { return v == visitor; });
}

CLongPedalStepVisitingChunk::CLongPedalStepVisitingChunk(std::uint32_t id, CLongPedalStepChunk* owner)
    : CMeasureChunk(makeTag("lpv~"), id), m_owner(owner)
{
}

CLongPedalStepVisitingChunk::~CLongPedalStepVisitingChunk()
{
    // After ClearOwner there is no owner to tell, and its list is left untouched.
    if (m_owner)
        m_owner->ForgetVisitor(this);
}

void CLongPedalStepVisitingChunk::PlaceAt(std::uint32_t position)
{
    CMeasureChunk::SetPosition(position);
    // The new position can change the visitor's place among the measure's chunks, so they are
    // sorted again.
    if (CMeasure* measure = GetMeasure())
        measure->SortChunks();
}

// The visitor keeps no events of its own and asks its step each time, so it follows a change of
// role at once. Without an owner the answers match those for a bad index: no events, voice -1 and
// zeros.
int CLongPedalStepVisitingChunk::GetEventCount() const
{
    return m_owner ? m_owner->GetEventCount() : 0;
}

int CLongPedalStepVisitingChunk::GetVoice(int index) const
{
    return m_owner ? m_owner->GetVoice(index) : -1;
}

int CLongPedalStepVisitingChunk::GetController(int index) const
{
    return m_owner ? m_owner->GetController(index) : 0;
}

int CLongPedalStepVisitingChunk::GetValue(int index) const
{
    return m_owner ? m_owner->GetValue(index) : 0;
}

bool CLongPedalStepVisitingChunk::SetValue(CUndoTransaction* transaction, int index, int value)
{
    // The step's own SetValue refuses every change, so this gives false with or without an owner.
    return m_owner && m_owner->SetValue(transaction, index, value);
}

std::int32_t CLongPedalStepVisitingChunk::GetTimePosition(int index) const
{
    return m_owner ? m_owner->GetTimePosition(index) : 0;
}

bool CLongPedalStepVisitingChunk::MoveTo(CUndoTransaction* transaction, CMidiSystem* system, int index,
                                         std::int32_t time)
{
    // It is the owning step that is moved, not this copy.
    return m_owner && m_owner->MoveTo(transaction, system, index, time);
}
