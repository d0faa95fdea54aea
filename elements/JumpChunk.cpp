/*
 * Implements a jump symbol (segno, coda, "D.C." and the like) that belongs to a barline. The link
 * runs both ways, through m_barline here and the barline's own list, and the attach, detach and
 * destructor paths keep both ends in step. On loading, Read stores the barline's id, ResolveLinks
 * turns it into a pointer and AfterLoad drops it if the barline does not list the symbol. Edits
 * run as operations when the barline records undo, otherwise directly. PlaceHitArea must run
 * before BuildLayout, which takes its x from the placed area.
 */
#include "elements/JumpChunk.h"

#include "elements/BarlineChunk.h"
#include "elements/HitAreaPool.h"
#include "elements/MarkDrawing.h"
#include "elements/OpJumpSymbol.h"
#include "elements/UndoTransaction.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"

namespace {

constexpr int kBarlineList = 0;
// Indexed by kind, so the order must follow the kind values; unknown kinds use entry 0.
constexpr UINT kPaletteCommands[CJumpChunk::kKindCount] = {16467, 16462, 16464, 16463, 16465, 16466, 16467,
                                                           16470, 16471, 16472, 16473, 16559, 16560};
// Same index as above; null marks a kind without text.
constexpr const char* kTexts[CJumpChunk::kKindCount] = {
    nullptr,        "d.c. al coda", "d.s. al coda", "d.c. al fine", "d.c. al segno", "Fine", nullptr,
    "d.s. al fine", nullptr,        nullptr,        nullptr,        "D.C.",          "D.S."};

} // namespace

CJumpChunk::CJumpChunk(std::uint32_t id, std::int32_t kind) : CChunk(vl::makeTag("repe"), id), m_kind(kind) {}

// Leaves the barline's list first, so that the barline keeps no pointer to a destroyed symbol.
CJumpChunk::~CJumpChunk()
{
    if (m_barline)
        m_barline->RemoveJump(this);
    m_barline = nullptr;
}

UINT CJumpChunk::PaletteCommandOf(std::int32_t kind)
{
    return kPaletteCommands[IsKnownKind(kind) ? kind : 0];
}

const char* CJumpChunk::TextOf(std::int32_t kind)
{
    return IsKnownKind(kind) ? kTexts[kind] : nullptr;
}

void CJumpChunk::ResetLinkLists()
{
    CChunk::ResetLinkLists();
    m_linkIds.assign(kBarlineList, 1, 0);
}

void CJumpChunk::SetBarlineLinkId(std::uint32_t id)
{
    // The lists must exist before the id is stored; a rebuild clears the old ids, so it comes
    // first.
    if (GetLinkListCount() != 3)
        ResetLinkLists();
    m_linkIds.assign(kBarlineList, 1, id);
}

// The field order and widths must match WriteBody: kind as one byte, barline id, offset, position
// word, hidden flag.
void CJumpChunk::Read(CScoreReadStream& stream)
{
    CChunk::Read(stream);
    m_kind = stream.ReadU8();
    SetBarlineLinkId(stream.ReadU32());
    m_offset = static_cast<std::int32_t>(stream.ReadU32());
    m_positionWord = stream.ReadU32();
    SetHidden(stream.ReadBool());
}

void CJumpChunk::ResolveLinks(CScoreObject* object)
{
    // The barline takes the symbol into its list in its own resolution; only the back link is set here.
    if (object->GetTag() == vl::makeTag("brln") && !m_barline && HasLinkId(kBarlineList, object->GetId()))
        m_barline = dynamic_cast<CBarlineChunk*>(object);
}

// A link that the barline does not confirm is dropped; the symbol then counts as unattached.
void CJumpChunk::AfterLoad()
{
    if (m_barline && !m_barline->FindJumpById(GetId()))
        m_barline = nullptr;
}

// An unattached symbol writes nothing yet reports success, so saving goes on.
bool CJumpChunk::WriteRecord(CScoreWriteStream& stream, bool markedOnly)
{
    return !m_barline || CChunk::WriteRecord(stream, markedOnly);
}

void CJumpChunk::WriteBody(CScoreWriteStream& stream, bool) const
{
    stream.Write(static_cast<std::uint8_t>(m_kind));
    stream.Write(m_barline ? m_barline->GetId() : 0u);
    stream.Write(static_cast<std::uint32_t>(m_offset));
    stream.Write(m_positionWord);
    stream.Write(static_cast<std::uint8_t>(IsHidden() ? 1 : 0));
}

// Attaching to the present barline does nothing, which avoids a second entry in its list.
void CJumpChunk::AttachToBarline(CBarlineChunk* barline)
{
    if (!barline || barline == m_barline)
        return;
    if (m_barline)
        m_barline->RemoveJump(this);
    m_barline = barline;
    barline->AddJump(this);
}

void CJumpChunk::DetachFromBarline(bool destroy)
{
    if (m_barline)
        m_barline->RemoveJump(this);
    // Cleared before the delete, so the destructor does not remove the symbol a second time.
    m_barline = nullptr;
    if (destroy)
        delete this;
}

CPart* CJumpChunk::FindPart() const
{
    return m_barline ? m_barline->FindPart() : nullptr;
}

bool CJumpChunk::ChangeVisibility(CUndoTransaction* transaction, bool hidden)
{
    if (!m_barline || !m_barline->RecordsUndo(transaction)) {
        SetHidden(hidden);
        return true;
    }
    transaction->Begin(kVisibilityText);
    const bool done = transaction->Execute(new COpHideJumpSymbol(this, hidden));
    transaction->End();
    return done;
}

// Records a single operation without opening a group; a caller that combines edits opens its own,
// as Delete does.
bool CJumpChunk::SetPosition(CUndoTransaction* transaction, std::uint32_t word, std::int32_t offset)
{
    if (!m_barline || !m_barline->RecordsUndo(transaction)) {
        SetPositionDirect(word, offset);
        return true;
    }
    return transaction->Execute(new COpJumpSymbolPos(this, JumpPosition{word, offset}));
}

// Only the kind and the hidden state carry over. Both branches create the symbol under the same
// new id, by which it is then found; the result is null if creation failed.
CJumpChunk* CJumpChunk::CopyToBarline(CBarlineChunk* barline, CUndoTransaction* transaction) const
{
    if (!barline || !transaction)
        return nullptr;
    const std::uint32_t id = transaction->NewObjectId();
    transaction->Begin(kInsertText);
    const bool done = barline->RecordsUndo(transaction)
                          ? transaction->Execute(new COpJumpSymbolIns(barline, id, m_kind))
                          : COpJumpSymbolIns::Apply(barline, id, m_kind);
    auto* copy = done ? dynamic_cast<CJumpChunk*>(barline->FindJumpById(id)) : nullptr;
    if (copy && IsHidden())
        copy->ChangeVisibility(transaction, true);
    transaction->End();
    return copy;
}

void CJumpChunk::Move(CLayoutNode& node, LONG x, LONG y, CUndoTransaction* transaction)
{
    // The drag distance is added to the offset, while y replaces the position word. With the node
    // at 500, a drop at 530 turns offset 20 into 50.
    SetPosition(transaction, static_cast<std::uint32_t>(y), m_offset + (x - node.m_x));
}

void CJumpChunk::BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area)
{
    const int index = pool.Allocate();
    CLayoutNode* node = pool.Get(index);
    if (!node)
        return;
    node->Place(static_cast<LONG>(area.m_words[0]), static_cast<LONG>(m_positionWord), 3, this, 0);
    node->m_words[2] = CLayoutNode::kOwnerMoves;
    row.AddHandle(index);
}

bool CJumpChunk::Delete(CUndoTransaction* transaction, int)
{
    if (!m_barline)
        return false;
    if (!m_barline->RecordsUndo(transaction))
        return COpJumpSymbolDel::Apply(this);
    transaction->Begin(kDeleteText);
    // Sets the position to its present value and shows the symbol, so the group holds both
    // operations ahead of the deletion. They must stay before it, while the symbol is still
    // attached.
    SetPosition(transaction, m_positionWord, m_offset);
    ChangeVisibility(transaction, false);
    const bool done = transaction->Execute(new COpJumpSymbolDel(this));
    transaction->End();
    return done;
}

bool CJumpChunk::PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const
{
    if (mode & 0x1)
        return true;
    const bool jumpTool = tool == 0 || (tool >= 16462 && tool <= 16467) || (tool >= 16470 && tool <= 16472) ||
                          tool == 16559 || tool == 16560;
    if ((mask & 0x40) && jumpTool)
        return true;
    return (mask & 0x10) && (mask & 0x10000) && tool == 0;
}

// Returns false and leaves rect untouched where the symbol has no place: instructions at a line's
// start, segno and coda at its end. With barline 300, offset 5 and unit 10, "d.c. al coda" spans
// 215 to 315.
bool CJumpChunk::HitRect(std::int32_t kind, LONG barlineX, std::int32_t offset, std::uint32_t word, LONG unit,
                         bool startsLine, bool endsLine, RECT& rect)
{
    const bool instruction = (kind >= kDaCapoAlCoda && kind <= kFine) || kind == kDalSegnoAlFine ||
                             kind == kToCoda || kind == kDaCapo || kind == kDalSegno;
    if (startsLine && instruction)
        return false;
    if (endsLine && (kind == kSegno || kind == kCoda))
        return false;
    const LONG reference = barlineX + offset;
    LONG before = unit, after = unit;
    switch (kind) {
    case kDaCapoAlCoda:
    case kDalSegnoAlCoda:
    case kDaCapoAlFine:
    case kDaCapoAlSegno:
    case kDalSegnoAlFine:
        before = 9 * unit;
        break;
    case kFine:
    case kDaCapo:
    case kDalSegno:
        before = after = 2 * unit;
        break;
    case kToCoda:
        before = 7 * unit;
        after = 3 * unit;
        break;
    default:
        break;
    }
    // Signed 64-bit arithmetic lets a word below 256 give a negative top: 100 gives -156 to 1124.
    const std::int64_t y = word;
    rect =
        RECT{reference - before, static_cast<LONG>(y - 256), reference + after, static_cast<LONG>(y + 1024)};
    return true;
}

void CJumpChunk::PlaceHitArea(CHitAreaPool& pool, LONG x, CLineStaff& row, LONG unit, bool startsLine,
                              bool endsLine)
{
    RECT r;
    if (!HitRect(m_kind, x, m_offset, m_positionWord, unit, startsLine, endsLine, r))
        return;
    const int index = pool.Allocate();
    if (CLayoutArea* area = pool.Get(index)) {
        area->Set(this, r.left, r.top, r.right, r.bottom, 0);
        // The anchor is stored separately because many rectangles are lopsided, so it cannot be
        // taken from their middle.
        area->m_words[0] = static_cast<std::uint32_t>(x + m_offset);
        row.AddArea(index);
    }
}

void CJumpChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    vl::DrawMark(context, *this, area, flags, [&](const CLayoutArea& at) {
        // x comes from the area, y from the symbol's current position word.
        context.RenderJump(vl::MarkReferenceX(at), static_cast<int>(m_positionWord), m_kind);
    });
}
