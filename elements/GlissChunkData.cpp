/*
 * Ties two note heads together by a line and cuts that line into one piece per measure crossed.
 * The heads own the geometry: AddNote and RemoveNote keep the two slots and the heads' back links
 * in step, Rebuild makes the pieces from the measures of the heads' stems, and Arrange then gives
 * them their lengths and the insets at both ends. After loading, the heads are known only by id
 * until ResolveLinks has seen them. Each piece computes the whole line from head to head and draws
 * it within its own bounds.
 */
#include "elements/GlissChunkData.h"

#include "elements/NoteChunk.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpLongChunk.h"
#include "elements/OpLongChunkAssociate.h"
#include "elements/OpLongChunkValues.h"
#include "elements/StemChunk.h"
#include "elements/UndoTransaction.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"

#include <cmath>

using vl::makeTag;

namespace {

constexpr UINT kDeleteGlissandoText = 44080;
constexpr int kHeadList = 2;
// The band of the staff a glissando's hit area covers (packed positions).
constexpr LONG kGlissAreaTop = 0x801000;
constexpr LONG kGlissAreaBottom = 0x801100;

} // namespace

CGlissChunkData::CGlissChunkData(std::uint32_t id) : CLongChunkData(makeTag("gli-"), id) {}

CGlissChunkData::~CGlissChunkData()
{
    // The heads must let go before the object is gone, or their back links would point at freed
    // memory.
    for (int index : {1, 0})
        if (m_notes[index])
            RemoveNote(m_notes[index]);
    DestroyPieces(m_pieces, nullptr);
}

void CGlissChunkData::ResetLinkLists()
{
    CLongChunkData::ResetLinkLists();
    // Two zero entries have to exist before Read sets them by index.
    m_linkIds.assign(kHeadList, 2, 0);
}

void CGlissChunkData::Read(CScoreReadStream& stream)
{
    CLongChunkData::Read(stream);
    m_linkIds.set(kHeadList, 0, stream.ReadU32());
    m_linkIds.set(kHeadList, 1, stream.ReadU32());
}

void CGlissChunkData::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CLongChunkData::WriteBody(stream, markedOnly);
    stream.Write(m_notes[0] ? m_notes[0]->GetId() : 0u);
    stream.Write(m_notes[1] ? m_notes[1]->GetId() : 0u);
}

void CGlissChunkData::ResolveLinks(CScoreObject* object)
{
    CLongChunkData::ResolveLinks(object);
    // Called with one object at a time, so the two heads may arrive in separate calls and in
    // either order.
    auto* head = object->GetTag() == makeTag("note") ? dynamic_cast<CNoteChunk*>(object) : nullptr;
    if (!head)
        return;
    const auto ids = GetLinkList(kHeadList);
    for (size_t index = 0; index < ids.size() && index < 2; ++index) {
        if (ids[index] != object->GetId() || m_notes[index])
            continue;
        // A head that another glissando of a damaged file holds on the same side stays there.
        const bool asEnd = index == 1;
        // The head numbers its links the other way round: link 0 is the glissando that ends on it,
        // link 1 the one that starts there. For our second head (index 1) link 0 is therefore
        // asked.
        if (const CLongChunkData* held = head->GetGlissando(asEnd ? 0 : 1); held && held != this)
            continue;
        m_notes[index] = head;
        head->SetGlissando(this, asEnd);
    }
}

BOOL CGlissChunkData::IsShownSelected() const
{
    return m_notes[0] && m_notes[1] && m_notes[0]->IsShownSelected() && m_notes[1]->IsShownSelected();
}

BOOL CGlissChunkData::UpdateShownSelected()
{
    // The first head's selection decides: it marks the glissando and carries the mark over to the
    // second head. The result is read back from the heads, so it stays false while one of them is
    // missing.
    CLongChunkData::SetShownSelected(FALSE);
    if (m_notes[0] && m_notes[0]->IsSelected()) {
        m_notes[0]->SetShownSelected(TRUE);
        CLongChunkData::SetShownSelected(TRUE);
        if (m_notes[1]) {
            m_notes[1]->SetShownSelected(TRUE);
        }
    }
    return IsShownSelected();
}

bool CGlissChunkData::AddAssociated(CScoreObject* element)
{
    auto* head = dynamic_cast<CNoteChunk*>(element);
    if (!head)
        return false;
    AddNote(head);
    Rebuild();
    return true;
}

bool CGlissChunkData::RemoveAssociated(CScoreObject* element)
{
    auto* head = dynamic_cast<CNoteChunk*>(element);
    if (!head || (m_notes[0] != head && m_notes[1] != head))
        return false;
    RemoveNote(head);
    Rebuild();
    return true;
}

void CGlissChunkData::AddNote(CNoteChunk* head)
{
    if (!head)
        return;
    // Adding A, B and then C gives A-B and then A-C, with B released. If the first slot is empty
    // it is filled first, even when the second is taken.
    const int index = m_notes[0] ? 1 : 0;
    // The head it replaces no longer ends here.
    if (m_notes[index] && m_notes[index] != head)
        RemoveNote(m_notes[index]);
    m_notes[index] = head;
    head->SetGlissando(this, index == 1);
}

void CGlissChunkData::RemoveNote(CNoteChunk* head)
{
    // Both slots are looked at, since one head may stand in both.
    for (int index : {0, 1}) {
        if (!head || m_notes[index] != head)
            continue;
        const bool asEnd = index == 1;
        // The back link is cleared only while it still names this glissando, so a head that has
        // since been given to another one keeps its link.
        if (head->GetGlissando(asEnd ? 0 : 1) == this)
            head->SetGlissando(nullptr, asEnd);
        m_notes[index] = nullptr;
    }
}

void CGlissChunkData::Rebuild()
{
    const CStemChunk* first = m_notes[0] ? m_notes[0]->GetStem() : nullptr;
    const CStemChunk* second = m_notes[1] ? m_notes[1]->GetStem() : nullptr;
    // Without both heads, or with heads out of order or in another staff, no measure is crossed.
    RebuildPiecesOver(first && second ? GetMeasuresBetween(first->GetMeasure(), second->GetMeasure())
                                      : std::span<CMeasure* const>{},
                      m_pieces, [this](std::uint32_t id) { return new CGlissChunk(id, this, &m_pieces); });
    // Fresh pieces have no lengths yet, so arranging has to follow.
    Arrange();
}

void CGlissChunkData::Arrange()
{
    const CStemChunk* first = m_notes[0] ? m_notes[0]->GetStem() : nullptr;
    const CStemChunk* second = m_notes[1] ? m_notes[1]->GetStem() : nullptr;
    // With a head or stem missing the list is emptied first; ArrangePieces then runs on no pieces
    // and the insets keep their last values.
    if (!first || !second)
        DestroyPieces(m_pieces, nullptr);
    m_totalWidth = ArrangePieces(m_pieces, first ? first->GetX() : 0, second ? second->GetX() : 0);
    if (!first || !second)
        return;
    // A head right of its stem reaches towards the line at the start, so the line begins 1.3
    // spacings from the stem's x instead of 0.3. At the end it is the other way round: there a
    // head that is not on the right stands in the line's way.
    m_startInset = m_notes[0]->GetHeadSide() == CNoteChunk::kRightOfStem ? kFarInset : kNearInset;
    m_endInset = m_notes[1]->GetHeadSide() != CNoteChunk::kRightOfStem ? kFarInset : kNearInset;
}

void CGlissChunkData::CollectLinked(std::vector<CScoreObject*>& touched)
{
    touched.insert(touched.end(), m_pieces.begin(), m_pieces.end());
}

bool CGlissChunkData::Delete(CUndoTransaction* transaction, int)
{
    if (!transaction || !transaction->KeepsUndo()) {
        Destroy(nullptr);
        return true;
    }
    transaction->Begin(kDeleteGlissandoText);
    // The second head goes first. Undoing runs backwards and so returns the first head before the
    // second, the order in which AddNote fills the slots.
    for (int index : {1, 0})
        if (m_notes[index])
            transaction->Execute(new COpLongChunkDeassociate(this, m_notes[index]));
    const bool done = transaction->Execute(new COpLongChunkDel(this));
    transaction->End();
    return done;
}

void CGlissChunkData::MoveToAnchorStaff(CUndoTransaction* transaction)
{
    const CStemChunk* first = m_notes[0] ? m_notes[0]->GetStem() : nullptr;
    const CStemChunk* second = m_notes[1] ? m_notes[1]->GetStem() : nullptr;
    if (!first || !second || !first->GetMeasure() || !second->GetMeasure())
        return;
    CStaff* staff = first->GetMeasure()->GetStaff();
    // Heads without a common staff leave no staff to move to. Return right after Delete, as the
    // object may not outlive it.
    if (staff != second->GetMeasure()->GetStaff() || !staff) {
        Delete(transaction, 0);
        return;
    }
    if (staff != GetStaff())
        vl::RunOperation(transaction, new COpLongChunkChangeStaff(this, staff));
}

CGlissChunk::CGlissChunk(std::uint32_t id, CGlissChunkData* data, std::vector<CLongChunk*>* list)
    : CLineChunk(makeTag("gli~"), id, data, list)
{
}

void CGlissChunk::CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG, CLineStaff& row)
{
    AddBandArea(pool, dx, row, kGlissAreaTop, kGlissAreaBottom);
}

void CGlissChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    const auto* glissando = static_cast<const CGlissChunkData*>(GetData());
    if (!area)
        area = GetFirstLayoutArea();
    if (!area || !glissando || !glissando->IsComplete())
        return;
    // A row without a spacing yet would bring both insets down to zero.
    const double spacing =
        area->GetRowLineSpacing() > 0 ? area->GetRowLineSpacing() : CMeasure::kDefaultSpacing;
    const std::int64_t left = area->m_rect.left, right = area->m_rect.right;
    // The whole line runs from head to head across the pieces before and after this one.
    const std::int64_t x1 = left - GetLengthBefore() +
                            static_cast<std::int64_t>(std::trunc(glissando->GetStartInset() * spacing));
    const std::int64_t x2 =
        right + GetLengthAfter() - static_cast<std::int64_t>(std::trunc(glissando->GetEndInset() * spacing));
    const auto headY = [](const CNoteChunk* head) {
        // One position step is 256 units and the line sits one step under the head's own value:
        // position 10 gives 2560 - 256 = 2304.
        return static_cast<int>(static_cast<std::int32_t>(head->GetPosition() << 8) - 256);
    };
    const int state =
        static_cast<int>(flags) | (glissando->IsSelected() ? CScoreDrawContext::kStateSelected : 0);
    context.PushElementColors(static_cast<signed char>(state), GetVoice(), 0);
    // Each piece passes the same two end points and only its own left and right bounds, so the
    // slope carries on unbroken over the barlines.
    context.RenderGlissando(static_cast<int>(vl::clampToWord(x1)), headY(glissando->GetNote(0)),
                            static_cast<int>(vl::clampToWord(x2)), headY(glissando->GetNote(1)),
                            static_cast<int>(left), static_cast<int>(right));
    context.PopElementColors(1);
}
