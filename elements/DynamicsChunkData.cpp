/*
 * Implements two kinds of gradual dynamics, a hairpin and a line with a word or text, over a
 * common base that holds direction, voice and the velocities at both ends. The data object makes
 * the pieces, and these read their values back from it when they paint or place handles. Relink
 * ties the data to the stems between its anchors, and must drop the old ties first because both
 * sides keep them. Edits run as operations that a transaction can record. Deletion with undo
 * records the current values before it removes the object.
 */
#include "elements/DynamicsChunkData.h"

#include "elements/LongChunkEnd.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpLineValues.h"
#include "elements/OpLongChunk.h"
#include "elements/StemChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "render/ScoreDrawContext.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using vl::makeTag;

namespace {

constexpr UINT kDeleteCrescendoText = 44063;
constexpr UINT kDeleteDecrescendoText = 44065;
constexpr UINT kDynamicsPropertiesText = 44104;
// The versions at which fields joined the file format: the voice byte is read from 524 on, the
// text of a crescendo line from 577 on. Older files leave those members as they were.
constexpr std::uint16_t kVoiceVersion = 524;
constexpr std::uint16_t kTextVersion = 577;

std::int32_t clampVelocity(std::int32_t value)
{
    return std::clamp<std::int32_t>(value, 0, CDynamicsChunkData::kMaxVelocity);
}

} // namespace

// ApplyKind sets the direction and both velocities together, so a new object has a matching set
// before anything is read or changed.
CDynamicsChunkData::CDynamicsChunkData(std::uint32_t tag, std::uint32_t id, std::int32_t kind,
                                       std::uint32_t basePitch)
    : CLineChunkData(tag, id, basePitch)
{
    ApplyKind(kind);
}

// The stems hold a reference to this object and must drop it before the memory goes.
CDynamicsChunkData::~CDynamicsChunkData()
{
    ReleaseStems();
}

// Sets the direction and replaces both velocities. An unknown kind becomes a crescendo with the
// built-in defaults and does not consult the settings. For a known kind the two settings are
// swapped by direction: with soft 50 and loud 90, a crescendo runs from 50 to 90 and a decrescendo
// from 90 to 50.
void CDynamicsChunkData::ApplyKind(std::int32_t kind)
{
    if (kind != kCrescendo && kind != kDecrescendo) {
        m_kind = kCrescendo;
        m_beginVelocity = kDefaultSoft;
        m_endVelocity = kDefaultLoud;
        return;
    }
    m_kind = kind;
    const std::int32_t soft = clampVelocity(vl::programSettingInt(kSoftSetting, kDefaultSoft));
    const std::int32_t loud = clampVelocity(vl::programSettingInt(kLoudSetting, kDefaultLoud));
    m_beginVelocity = kind == kCrescendo ? soft : loud;
    m_endVelocity = kind == kCrescendo ? loud : soft;
}

// Velocities set earlier are lost here, so custom ones have to be set after the variant.
void CDynamicsChunkData::SetVariant(std::int32_t kind)
{
    ApplyKind(kind);
}

// The fields follow the file's order of voice, kind, base pitch, begin velocity and end velocity.
// A change here needs the same change in WriteBody, or later fields are read from the wrong place.
void CDynamicsChunkData::Read(CScoreReadStream& stream)
{
    CLongChunkData::Read(stream);
    if (stream.GetVersion() >= kVoiceVersion)
        m_voice = vl::voiceFromFile(stream.ReadU8());
    const auto kind = static_cast<std::int32_t>(stream.ReadU32());
    // Any value but kDecrescendo reads as a crescendo, so the direction is one of the two whatever
    // the file holds.
    m_kind = kind == kDecrescendo ? kDecrescendo : kCrescendo;
    SetBasePitchEx(stream.ReadU32());
    m_beginVelocity = stream.ReadU8();
    m_endVelocity = stream.ReadU8();
}

void CDynamicsChunkData::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CLongChunkData::WriteBody(stream, markedOnly);
    // A voice of -1 goes out as the byte 255, and vl::voiceFromFile receives that byte when it is
    // read back.
    stream.Write(static_cast<std::int8_t>(m_voice));
    stream.Write(static_cast<std::uint32_t>(m_kind));
    stream.Write(GetBasePitchEx());
    stream.Write(static_cast<std::uint8_t>(m_beginVelocity));
    stream.Write(static_cast<std::uint8_t>(m_endVelocity));
}

void CDynamicsChunkData::SetBeginVelocity(std::int32_t value)
{
    m_beginVelocity = clampVelocity(value);
}

void CDynamicsChunkData::SetEndVelocity(std::int32_t value)
{
    m_endVelocity = clampVelocity(value);
}

// Both ends change in one operation, so a single undo step restores the pair. The change is also
// made without a transaction, in which case no undo step is opened.
void CDynamicsChunkData::ChangeVelocities(CUndoTransaction* transaction, std::int32_t begin, std::int32_t end)
{
    if (transaction)
        transaction->Begin(kDynamicsPropertiesText);
    vl::RunOperation(transaction, new COpDynamicsBeginEndVelocity(this, begin, end));
    if (transaction)
        transaction->End();
}

void CDynamicsChunkData::HighlightElements(bool on)
{
    for (CStemChunk* stem : m_stems)
        on ? stem->Highlight() : stem->Unhighlight();
}

// Walks a copy because RemoveDynamics can call back into RemoveStem and shorten the list. The
// final clear drops whatever is still listed.
void CDynamicsChunkData::ReleaseStems()
{
    for (CStemChunk* stem : std::vector<CStemChunk*>(m_stems))
        stem->RemoveDynamics(this);
    m_stems.clear();
}

// Rebuilds the ties after anchors, voice or events have changed. Releasing first drops stems that
// no longer lie in the range. A voice of -1 takes in all slots of an event, while a voice of 1
// takes slot 1 alone; slots that are empty or hold something other than a stem are skipped.
void CDynamicsChunkData::Relink()
{
    ReleaseStems();
    for (const CVerticalEventChunk* event : GetEventsBetweenAnchors(m_pieces))
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (m_voice == -1 || slot == m_voice)
                if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceElement(slot)))
                    stem->AddDynamics(this);
}

// Ignores null and stems already listed, so adding twice does no harm.
void CDynamicsChunkData::AddStem(CStemChunk* stem)
{
    if (stem && std::find(m_stems.begin(), m_stems.end(), stem) == m_stems.end())
        m_stems.push_back(stem);
}

void CDynamicsChunkData::RemoveStem(CStemChunk* stem)
{
    std::erase(m_stems, stem);
}

// Compares with the first stem in the list, so the answer depends on the order Relink visits the
// events in. Without stems the line begins nowhere and the result is false.
bool CDynamicsChunkData::BeginsAtEvent(const CVerticalEventChunk* event) const
{
    return !m_stems.empty() && m_stems.front()->GetVerticalEvent() == event;
}

bool CDynamicsChunkData::EndsAtEvent(const CVerticalEventChunk* event) const
{
    return !m_stems.empty() && m_stems.back()->GetVerticalEvent() == event;
}

CHairpinChunkData::CHairpinChunkData(std::uint32_t id, std::int32_t kind)
    : CDynamicsChunkData(makeTag("dyn-"), id, kind, kHairpinBasePitch)
{
}

// The opening follows the common fields, and WriteBody must keep it there.
void CHairpinChunkData::Read(CScoreReadStream& stream)
{
    CDynamicsChunkData::Read(stream);
    m_opening = static_cast<std::int32_t>(stream.ReadU32());
}

void CHairpinChunkData::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CDynamicsChunkData::WriteBody(stream, markedOnly);
    stream.Write(static_cast<std::uint32_t>(m_opening));
}

CLongChunk* CHairpinChunkData::MakePiece(std::uint32_t id)
{
    return new CHarpinChunk(id, this, &m_pieces);
}

// Without undo the object is destroyed at once, so the function returns without touching a member
// again. With undo the values are recorded first and the removal last: undoing runs backwards, so
// the hairpin exists again by the time its values are restored.
bool CHairpinChunkData::Delete(CUndoTransaction* transaction, int)
{
    if (!transaction || !transaction->KeepsUndo()) {
        DestroyWithAnchors();
        return true;
    }
    transaction->Begin(IsCrescendo() ? kDeleteCrescendoText : kDeleteDecrescendoText);
    // Resets the voice to -1, which Relink takes as all voices.
    ChangeVoice(transaction, -1);
    ChangeVisibility(transaction, false);
    DeleteAnchors(transaction);
    // A re-created hairpin has its kind's defaults: recording the values now gives them back on undo.
    transaction->Execute(new COpDynamicsBeginEndVelocity(this, GetBeginVelocity(), GetEndVelocity()));
    // Base pitch and opening are set to the values they already have, purely to get them into the
    // undo record.
    ChangeBasePitchEx(transaction, GetBasePitchEx());
    ChangeProperty0(transaction, m_opening);
    ChangeVisibility(transaction, false);
    const bool done = transaction->Execute(new COpLongChunkDel(this));
    transaction->End();
    return done;
}

// A source that is not a hairpin is ignored. The changes are not grouped here, so a caller that
// wants them undone together must open the transaction step itself.
void CHairpinChunkData::CopyFrom(CUndoTransaction* transaction, const CLongChunkData& source)
{
    const auto* hairpin = dynamic_cast<const CHairpinChunkData*>(&source);
    if (!hairpin)
        return;
    vl::RunOperation(transaction, new COpLongChunkBasePitchEx(this, hairpin->GetBasePitchEx()));
    ChangeProperty0(transaction, hairpin->GetProperty0());
    vl::RunOperation(transaction, new COpLongChunkVoice(this, hairpin->GetVoice()));
    vl::RunOperation(transaction, new COpDynamicsBeginEndVelocity(this, hairpin->GetBeginVelocity(),
                                                                  hairpin->GetEndVelocity()));
}

// The tag selects the class to create. The result is null if creation gives no hairpin.
CHairpinChunkData* CHairpinChunkData::CreateInStaff(CUndoTransaction* transaction, CMeasure* beginMeasure,
                                                    std::uint32_t beginPosition, CMeasure* endMeasure,
                                                    std::uint32_t endPosition, std::int32_t kind)
{
    return dynamic_cast<CHairpinChunkData*>(CreateAnchoredInStaff(
        transaction, makeTag("dyn-"), kind, beginMeasure, beginPosition, endMeasure, endPosition));
}

// An arm handle sets the opening to its vertical distance from the base pitch. The sign is
// dropped, so both arms act alike: with the base at 1000, dragging to 1300 or to 700 gives 300.
// Distances below kMinOpening are raised to it.
void CHairpinChunkData::MoveHandle(std::int32_t handle, LONG x, LONG y, const CLineStaff* row,
                                   CUndoTransaction* transaction)
{
    if (handle & kChangesOpening) {
        // In 64 bits: a base pitch read from a file may lie anywhere.
        const std::int64_t distance =
            std::abs(std::int64_t(y) - std::int64_t(static_cast<LONG>(GetBasePitchEx())));
        // Two 32-bit values can lie further apart than one can hold: 2000000000 and -2000000000
        // differ by 4000000000, which is cut to 2147483647.
        ChangeProperty0(transaction, static_cast<std::int32_t>(
                                         std::clamp<std::int64_t>(distance, kMinOpening, INT32_MAX)));
    }
    // The other movements coded in the handle are left to the base class, after the opening has
    // been measured against the base pitch as it stood.
    CLongChunkData::MoveHandle(handle, x, y, row, transaction);
}

CCrescendoChunkData::CCrescendoChunkData(std::uint32_t id, std::int32_t kind)
    : CDynamicsChunkData(makeTag("cre-"), id, kind, kDefaultBasePitch)
{
}

void CCrescendoChunkData::Read(CScoreReadStream& stream)
{
    CDynamicsChunkData::Read(stream);
    // A line from an older file keeps its text empty, and Paint then draws the standard word.
    if (stream.GetVersion() >= kTextVersion)
        m_text = stream.ReadString();
}

void CCrescendoChunkData::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CDynamicsChunkData::WriteBody(stream, markedOnly);
    stream.WriteString(m_text);
}

CLongChunk* CCrescendoChunkData::MakePiece(std::uint32_t id)
{
    return new CCrescendoChunk(id, this, &m_pieces);
}

// Follows the same plan as the hairpin's removal, with the text recorded in place of the opening.
bool CCrescendoChunkData::Delete(CUndoTransaction* transaction, int)
{
    if (!transaction || !transaction->KeepsUndo()) {
        DestroyWithAnchors();
        return true;
    }
    transaction->Begin(IsCrescendo() ? kDeleteCrescendoText : kDeleteDecrescendoText);
    ChangeVoice(transaction, -1);
    ChangeVisibility(transaction, false);
    ChangeBasePitchEx(transaction, GetBasePitchEx());
    // Emptying the text through an operation records the old text, which undo then brings back.
    ChangeUncommonName(transaction, CString());
    // The velocities too: a re-created line would take its kind's defaults from the settings.
    transaction->Execute(new COpDynamicsBeginEndVelocity(this, GetBeginVelocity(), GetEndVelocity()));
    DeleteAnchors(transaction);
    const bool done = transaction->Execute(new COpLongChunkDel(this));
    transaction->End();
    return done;
}

// A source of another class is ignored. The velocities go through ChangeVelocities, which opens a
// step of its own within the transaction.
void CCrescendoChunkData::CopyFrom(CUndoTransaction* transaction, const CLongChunkData& source)
{
    const auto* line = dynamic_cast<const CCrescendoChunkData*>(&source);
    if (!line)
        return;
    vl::RunOperation(transaction, new COpLongChunkBasePitchEx(this, line->GetBasePitchEx()));
    vl::RunOperation(transaction, new COpLongChunkVoice(this, line->GetVoice()));
    ChangeUncommonName(transaction, line->GetUncommonName());
    ChangeVelocities(transaction, line->GetBeginVelocity(), line->GetEndVelocity());
}

CCrescendoChunkData* CCrescendoChunkData::CreateInStaff(CUndoTransaction* transaction, CMeasure* beginMeasure,
                                                        std::uint32_t beginPosition, CMeasure* endMeasure,
                                                        std::uint32_t endPosition, std::int32_t kind)
{
    return dynamic_cast<CCrescendoChunkData*>(CreateAnchoredInStaff(
        transaction, makeTag("cre-"), kind, beginMeasure, beginPosition, endMeasure, endPosition));
}

CHarpinChunk::CHarpinChunk(std::uint32_t id, CHairpinChunkData* data, std::vector<CLongChunk*>* list)
    : CLineChunk(makeTag("dyn~"), id, data, list)
{
}

// The cast needs no check because the constructor accepts hairpin data alone. The upper edge is
// passed before the lower one, the reverse of the order in the extent, and both are limited to a
// word.
void CHarpinChunk::Paint(CScoreDrawContext& context, const Span& span) const
{
    const auto* hairpin = static_cast<const CHairpinChunkData*>(GetData());
    const auto [low, high] = hairpin->GetVerticalExtent();
    context.RenderHairpin(span.start, span.clipLeft, span.clipRight, span.end, hairpin->IsCrescendo(),
                          static_cast<int>(vl::clampToWord(high)), static_cast<int>(vl::clampToWord(low)));
}

// Places the drag handles of one piece. The closed end gets one handle on the base pitch, which
// moves the line; the open end gets two, at the tips of the arms, which change the opening. With
// base 1000 and opening 300 the tips lie at 1300 and 700. A piece that neither begins nor ends the
// hairpin gets no handles, and an undivided hairpin gets all three.
void CHarpinChunk::BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area)
{
    const auto* hairpin = dynamic_cast<const CHairpinChunkData*>(GetData());
    if (!hairpin)
        return;
    const auto base = static_cast<LONG>(hairpin->GetBasePitchEx());
    // The arms at base ± opening, kept within LONG whatever a file holds.
    const auto arm = [&](int sign) {
        return static_cast<LONG>(std::clamp<std::int64_t>(
            std::int64_t(base) + sign * std::int64_t(hairpin->GetProperty0()), INT32_MIN, INT32_MAX));
    };
    const int endOffset = hairpin->GetEndOffset(area.GetRowLineSpacing());
    // The kind stored in the node is a set of flags, among them the kChangesOpening bit that
    // MoveHandle tests. The row keeps the pool index, not the node pointer.
    const auto place = [&](LONG x, LONG y, std::int32_t kind, int offset) {
        const int index = pool.Allocate();
        CLayoutNode* node = pool.Get(index);
        node->Place(x, y, 3, this, kind);
        node->m_words[0] = static_cast<std::uint32_t>(offset);
        // Added rather than assigned, so that what the word already holds is kept.
        node->m_words[2] += CLayoutNode::kOwnerMoves;
        row.AddHandle(index);
    };
    using H = CHairpinChunkData;
    // A crescendo is closed at its beginning and open at its end; the other branch mirrors this.
    if (hairpin->IsCrescendo()) {
        if (IsBegin())
            place(area.m_rect.left, base, H::kMovesBegin | H::kMovesBasePitch, 0);
        if (IsEnd()) {
            place(area.m_rect.right, arm(1), H::kMovesEnd | H::kChangesOpening | H::kUpperArm, endOffset);
            place(area.m_rect.right, arm(-1), H::kMovesEnd | H::kChangesOpening | H::kLowerArm, endOffset);
        }
    } else {
        if (IsBegin()) {
            place(area.m_rect.left, arm(1), H::kMovesBegin | H::kChangesOpening | H::kUpperArm, 0);
            place(area.m_rect.left, arm(-1), H::kMovesBegin | H::kChangesOpening | H::kLowerArm, 0);
        }
        if (IsEnd())
            place(area.m_rect.right, base, H::kMovesEnd | H::kMovesBasePitch, endOffset);
    }
}

CCrescendoChunk::CCrescendoChunk(std::uint32_t id, CCrescendoChunkData* data, std::vector<CLongChunk*>* list)
    : CLineChunk(makeTag("cre~"), id, data, list)
{
}

// The line's own text replaces the standard word, which is chosen by direction with 1 for
// crescendo and 0 for decrescendo. Either way the drawing starts at the left clip edge, so a
// continued piece shows its text from there.
void CCrescendoChunk::Paint(CScoreDrawContext& context, const Span& span) const
{
    const auto* line = static_cast<const CCrescendoChunkData*>(GetData());
    const int base = static_cast<int>(line->GetBasePitchEx());
    const CString text = line->GetUncommonName();
    if (!text.IsEmpty())
        context.RenderCrescendoText(span.clipLeft, base, text, span.state, span.line, span.start, span.clipLeft,
                                    span.clipRight, span.end);
    else
        context.RenderCrescendoWord(span.clipLeft, base, line->IsCrescendo() ? 1 : 0, span.state, span.line,
                                    span.start, span.clipLeft, span.clipRight, span.end);
    // Comes last, so the frame is drawn over the text or word.
    PaintSelectionFrame(context, span);
}
