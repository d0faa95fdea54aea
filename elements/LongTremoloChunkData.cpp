/*
 * Joins two stems into one tremolo and carries it from file to drawing. Read keeps only the stems'
 * ids; ResolveLinks later turns them into pointers, and from then on stem and tremolo point at
 * each other, so both sides have to change together. Rebuild makes the pieces for the measures
 * between the stems, Arrange stores the total length and the two stem tips, and each piece's Draw
 * works from those stored values, so a change of stems needs both steps before drawing.
 */
#include "elements/LongTremoloChunkData.h"

#include "elements/OpDurationChunk.h"
#include "elements/OpLongChunk.h"
#include "elements/OpLongChunkAssociate.h"
#include "elements/OpLongChunkValues.h"
#include "elements/StemChunk.h"
#include "elements/UndoTransaction.h"
#include "platform/core/Arithmetic.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"

#include <algorithm>

using vl::makeTag;

namespace {

// ResetLinkLists, Read and ResolveLinks all use this list number, so they have to agree on it.
constexpr int kLongTremoloChunkDataStemList = 2;
// The band of the staff a tremolo's hit area covers (packed positions).
constexpr LONG kLongTremoloAreaTop = 0x00800F00;
constexpr LONG kLongTremoloAreaBottom = 0x00801000;

} // namespace

CLongTremoloChunkData::CLongTremoloChunkData(std::uint32_t id) : CLongChunkData(makeTag("tre-"), id) {}

// Each stem holds a pointer back to the tremolo, which RemoveStem clears so that no stem is left
// pointing at a destroyed object.
CLongTremoloChunkData::~CLongTremoloChunkData()
{
    for (int index : {1, 0})
        if (m_stems[index])
            RemoveStem(m_stems[index]);
    // The pieces were made with pointers to this object and to m_pieces, so they go while both
    // still exist.
    DestroyPieces(m_pieces, nullptr);
}

void CLongTremoloChunkData::ResetLinkLists()
{
    CLongChunkData::ResetLinkLists();
    // Makes room for two ids, both 0, which Read then fills by position.
    m_linkIds.assign(kLongTremoloChunkDataStemList, 2, 0);
}

void CLongTremoloChunkData::Read(CScoreReadStream& stream)
{
    CLongChunkData::Read(stream);
    // The stems may not exist yet at this point, so only their ids are kept. The order has to
    // match WriteBody.
    m_linkIds.set(kLongTremoloChunkDataStemList, 0, stream.ReadU32());
    m_linkIds.set(kLongTremoloChunkDataStemList, 1, stream.ReadU32());
    m_strokes = stream.ReadU8();
}

void CLongTremoloChunkData::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CLongChunkData::WriteBody(stream, markedOnly);
    // A missing stem is written as id 0, so the record keeps its shape and Read finds the stroke
    // byte in the same place.
    stream.Write(m_stems[0] ? m_stems[0]->GetId() : 0u);
    stream.Write(m_stems[1] ? m_stems[1]->GetId() : 0u);
    stream.Write(static_cast<std::uint8_t>(m_strokes));
}

// Takes one object at a time and claims it if it is a stem whose id is in the list. The object
// must not be null.
void CLongTremoloChunkData::ResolveLinks(CScoreObject* object)
{
    CLongChunkData::ResolveLinks(object);
    auto* stem = object->GetTag() == makeTag("stem") ? dynamic_cast<CStemChunk*>(object) : nullptr;
    if (!stem)
        return;
    const auto ids = GetLinkList(kLongTremoloChunkDataStemList);
    for (size_t index = 0; index < ids.size() && index < 2; ++index) {
        // A stem that a damaged file puts in two tremolos stays with the first.
        if (ids[index] != object->GetId() || m_stems[index] ||
            (stem->GetTremolo() && stem->GetTremolo() != this))
            continue;
        // One stem cannot fill both slots: with the ids 7 and 7, stem 7 goes to slot 0 and slot 1
        // stays empty, which leaves the tremolo incomplete and hidden.
        if (m_stems[index == 0 ? 1 : 0] == stem)
            continue;
        m_stems[index] = stem;
        stem->SetTremolo(this);
    }
}

BOOL CLongTremoloChunkData::IsShownSelected() const
{
    return m_stems[0] && m_stems[1] && m_stems[0]->IsShownSelected() && m_stems[1]->IsShownSelected();
}

BOOL CLongTremoloChunkData::IsHidden() const
{
    return CLongChunkData::IsHidden() || !m_stems[0] || !m_stems[1] || m_stems[0]->IsHidden() ||
           m_stems[1]->IsHidden();
}

std::int32_t CLongTremoloChunkData::GetProperty(int index) const
{
    return index == kPropertyStrokes ? m_strokes : CLongChunkData::GetProperty(index);
}

void CLongTremoloChunkData::SetProperty(int index, std::int32_t value)
{
    // One byte in the file.
    if (index == kPropertyStrokes)
        m_strokes = value & 0xFF;
    else
        CLongChunkData::SetProperty(index, value);
}

// The first stem decides the voice, the second only when the first is missing; -1 when there is
// neither.
int CLongTremoloChunkData::GetVoice() const
{
    for (const CStemChunk* stem : m_stems)
        if (stem)
            return stem->GetVoice();
    return -1;
}

// Refuses a stem that already belongs to a tremolo, this one included, so a stem never enters both
// slots. The pieces are rebuilt because the measures they cover depend on both stems.
bool CLongTremoloChunkData::AddAssociated(CScoreObject* element)
{
    auto* stem = dynamic_cast<CStemChunk*>(element);
    if (!stem || (m_stems[0] && m_stems[1]) || stem == m_stems[0] || stem->GetTremolo())
        return false;
    AddStem(stem);
    Rebuild();
    return true;
}

bool CLongTremoloChunkData::RemoveAssociated(CScoreObject* element)
{
    auto* stem = dynamic_cast<CStemChunk*>(element);
    if (!stem || (m_stems[0] != stem && m_stems[1] != stem))
        return false;
    RemoveStem(stem);
    Rebuild();
    return true;
}

// Expects a free slot, which AddAssociated checks beforehand. Since slot 0 fills first, the order
// of the calls decides which stem is the first.
void CLongTremoloChunkData::AddStem(CStemChunk* stem)
{
    if (!stem)
        return;
    m_stems[m_stems[0] ? 1 : 0] = stem;
    stem->SetTremolo(this);
}

void CLongTremoloChunkData::RemoveStem(CStemChunk* stem)
{
    // The slot is taken by reference so that clearing it changes the member itself.
    for (CStemChunk*& slot : m_stems) {
        if (!stem || slot != stem)
            continue;
        slot = nullptr;
        // A stem that has since been given to another tremolo keeps that link.
        if (stem->GetTremolo() == this)
            stem->SetTremolo(nullptr);
    }
}

// Whatever is not the first stem gets the first stem back, even a stem of another tremolo, so pass
// one of the two.
CStemChunk* CLongTremoloChunkData::GetPartner(const CStemChunk* stem) const
{
    return stem == m_stems[0] ? m_stems[1] : m_stems[0];
}

bool CLongTremoloChunkData::IsFirstStemDown() const
{
    const CStemChunk* stem = m_stems[0] ? m_stems[0] : m_stems[1];
    return stem && stem->IsStemDown();
}

void CLongTremoloChunkData::Rebuild()
{
    // With a stem missing the span of measures is empty, so there is nothing for pieces to cover.
    // The callback lets the shared routine create pieces of this class, tied to this data and its
    // list.
    RebuildPiecesOver(
        m_stems[0] && m_stems[1] ? GetMeasuresBetween(m_stems[0]->GetMeasure(), m_stems[1]->GetMeasure())
                                 : std::span<CMeasure* const>{},
        m_pieces, [this](std::uint32_t id) { return new CLongTremoloChunk(id, this, &m_pieces); });
}

void CLongTremoloChunkData::Arrange()
{
    if (!m_stems[0] || !m_stems[1])
        DestroyPieces(m_pieces, nullptr);
    m_totalLength =
        ArrangePieces(m_pieces, m_stems[0] ? m_stems[0]->GetX() : 0, m_stems[1] ? m_stems[1]->GetX() : 0);
    // Alignment may move the stem tips, so it has to come before the tips are read and stored for
    // drawing.
    alignStemTips();
    const auto tip = [](const CStemChunk* stem) {
        return stem->IsStemDown() ? stem->GetBottomExtent() : stem->GetTopExtent();
    };
    // Without both stems the old tips stay stored, but IsHidden is then true and Draw does not use
    // them.
    if (m_stems[0] && m_stems[1]) {
        m_firstTip = tip(m_stems[0]);
        m_secondTip = tip(m_stems[1]);
    }
}

void CLongTremoloChunkData::alignStemTips()
{
    CStemChunk* first = m_stems[0];
    CStemChunk* second = m_stems[1];
    // Beamed stems, stems pointing opposite ways and notes with a duration code below 3, the half
    // note's code, keep their tips as they are.
    if (!first || !second || first->IsBeamed() || second->IsBeamed() || first->GetDurationCode() < 3 ||
        second->GetDurationCode() < 3 || first->IsStemDown() != second->IsStemDown())
        return;
    // The strokes read as a beam between the stems: like a beam's stems, the tips lie on a line that
    // slopes at most half a space, the stem whose own tip leaves a steeper line reaching further.
    constexpr std::int64_t kSlope = 256;
    const bool down = first->IsStemDown();
    std::int64_t a = first->GetStemTip(), b = second->GetStemTip();
    if (down) {
        // Positions grow upwards, so a smaller value makes a down stem longer. Down tips at 0 and
        // 1000 become 0 and 256; up tips at 1000 and 0 become 1000 and 744. Stems are only
        // lengthened, never shortened, and the sums use 64 bits so that they cannot overflow.
        b = std::min(b, a + kSlope);
        a = std::min(a, b + kSlope);
    } else {
        b = std::max(b, a - kSlope);
        a = std::max(a, b - kSlope);
    }
    first->SetStemTip(ClampToInt(a));
    second->SetStemTip(ClampToInt(b));
}

void CLongTremoloChunkData::CollectLinked(std::vector<CScoreObject*>& touched)
{
    touched.insert(touched.end(), m_pieces.begin(), m_pieces.end());
}

bool CLongTremoloChunkData::Delete(CUndoTransaction* transaction, int)
{
    if (!transaction || !transaction->KeepsUndo()) {
        Destroy(nullptr);
        return true;
    }
    // A new tremolo starts with one stroke and no stems. Returning to that state in recorded steps
    // before the deletion lets undo bring back the strokes and the stems one by one.
    ChangeProperty(transaction, kPropertyStrokes, 1);
    // The second stem goes first: undone in reverse, the first stem is then added before it and
    // lands in slot 0 again.
    for (int index : {1, 0})
        if (m_stems[index])
            transaction->Execute(new COpLongChunkDeassociate(this, m_stems[index]));
    return transaction->Execute(new COpLongChunkDel(this));
}

void CLongTremoloChunkData::MoveToAnchorStaff(CUndoTransaction* transaction)
{
    if (!m_stems[0] || !m_stems[1] || !m_stems[0]->GetMeasure() || !m_stems[1]->GetMeasure())
        return;
    CStaff* staff = m_stems[0]->GetMeasure()->GetStaff();
    // A tremolo cannot span two staves, so stems that ended up in different staves cost it its
    // existence.
    if (staff != m_stems[1]->GetMeasure()->GetStaff() || !staff) {
        Delete(transaction, 0);
        return;
    }
    if (staff != GetStaff())
        vl::RunOperation(transaction, new COpLongChunkChangeStaff(this, staff));
}

bool CLongTremoloChunkData::AssociateStem(CUndoTransaction* transaction, CStemChunk* stem)
{
    return AssociateChunk(transaction, stem);
}

CLongTremoloChunkData* CLongTremoloChunkData::CreateForStems(CUndoTransaction* transaction, CStemChunk* first,
                                                             CStemChunk* second)
{
    CMeasure* measure = first ? first->GetMeasure() : nullptr;
    CStaff* staff = measure ? measure->GetStaff() : nullptr;
    CSystemManager* grid = staff ? staff->GetSystemManager() : nullptr;
    if (!grid || !second)
        return nullptr;
    const std::uint32_t id = transaction ? transaction->NewObjectId() : grid->NewId();
    if (!vl::RunOperation(transaction, new COpLongChunkCreate(staff, makeTag("tre-"), id, 0)))
        return nullptr;
    // The operation reports only success, so the new object is looked up by the id it was given.
    auto* tremolo = dynamic_cast<CLongTremoloChunkData*>(staff->FindSpannerById(id));
    if (!tremolo)
        return nullptr;
    // The first stem has to be associated first, because AddStem fills slot 0 before slot 1.
    tremolo->AssociateStem(transaction, first);
    tremolo->AssociateStem(transaction, second);
    return tremolo;
}

CLongTremoloChunk::CLongTremoloChunk(std::uint32_t id, CLongTremoloChunkData* data,
                                     std::vector<CLongChunk*>* list)
    : CLineChunk(makeTag("tre~"), id, data, list)
{
}

void CLongTremoloChunk::CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG, CLineStaff& row)
{
    AddBandArea(pool, dx, row, kLongTremoloAreaTop, kLongTremoloAreaBottom);
}

void CLongTremoloChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    const auto* tremolo = static_cast<const CLongTremoloChunkData*>(GetData());
    if (!area)
        area = GetFirstLayoutArea();
    if (!area || !tremolo || tremolo->IsHidden())
        return;
    const std::int64_t rise = std::int64_t(tremolo->GetSecondTip()) - tremolo->GetFirstTip();
    const int state =
        static_cast<int>(flags) | (tremolo->IsSelected() ? CScoreDrawContext::kStateSelected : 0);
    const int dy = static_cast<int>(vl::clampToWord(rise));
    // Start of the whole tremolo, not of this piece: an area starting at 40 with 300 of length
    // before it gives -260. Each piece thus draws the same slanted strokes and cuts them to its
    // own left and right.
    const int x = static_cast<int>(vl::clampToWord(std::int64_t(area->m_rect.left) - GetLengthBefore()));
    const bool down = tremolo->IsFirstStemDown();
    context.PushElementColors(static_cast<signed char>(state), GetVoice(), 0);
    const CStemChunk* stem = tremolo->GetStem(0);
    if (stem && stem->GetDurationCode() == 3) {
        // Between the stems of half notes strokes joined at the tips would read as a beam: all of one
        // weight, they stand half a space clear of each stem and a space in from the tips, towards the heads.
        const LONG clear = area->GetRowLineSpacing() / 2;
        // Only an end that meets a stem is kept clear; where the tremolo goes on into another
        // measure the strokes run to the edge of the area.
        const LONG left = area->m_rect.left + (IsBegin() ? clear : 0);
        const LONG right = area->m_rect.right - (IsEnd() ? clear : 0);
        // The heads lie above the tip of a down stem and below that of an up stem: a down tip at
        // 1000 gives 1512, an up tip 488.
        const std::int64_t tip = std::int64_t(tremolo->GetFirstTip()) + (down ? 512 : -512);
        context.RenderBeams(tremolo->GetStrokes(), static_cast<int>(tremolo->GetTotalLength()), dy, x,
                            static_cast<int>(left), static_cast<int>(right),
                            static_cast<int>(vl::clampToWord(tip)), down, false);
    } else {
        context.RenderTremoloBeams(tremolo->GetStrokes(), static_cast<int>(tremolo->GetTotalLength()), dy, x,
                                   static_cast<int>(area->m_rect.left), static_cast<int>(area->m_rect.right),
                                   tremolo->GetFirstTip(), down);
    }
    // Matches the push above; the early returns come before it, so the colours stay balanced.
    context.PopElementColors(1);
}
