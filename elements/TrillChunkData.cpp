/*
 * Keeps a trill line's voice, value and accidental, and links the trill with the stems it covers.
 * Relink rebuilds that link from the anchors and the voice: it takes the trill off its old stems,
 * then hands it to each matching stem between the anchors. Highlighting and the begin and end
 * tests work on the resulting stem list. The Change methods run operations through a transaction,
 * while the plain setters record nothing. The drawable pieces hold no trill values of their own:
 * they paint from the shared data and pass edits on to it.
 */
#include "elements/TrillChunkData.h"

#include "elements/LongChunkEnd.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpLineValues.h"
#include "elements/OpLongChunk.h"
#include "elements/StemChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <cstdlib>

using vl::makeTag;

namespace {

constexpr UINT kDeleteTrillText = 44077;
constexpr UINT kChangeAccidentalText = 44078;
constexpr UINT kTrillPropertiesText = 44107;
constexpr std::uint16_t kAccidentalVersion = 520;
constexpr std::uint16_t kTrillChunkDataVoiceVersion = 529;

// The file holds the value in 16 bits, so it must stay in that range: 70000 becomes 65535 here,
// where WriteBody's cast alone would turn it into 4464.
std::int32_t clampValueInTrillChunkData(std::int32_t value)
{
    return std::clamp<std::int32_t>(value, 0, CTrillChunkData::kMaxValue);
}

} // namespace

CTrillChunkData::CTrillChunkData(std::uint32_t id)
    : CLineChunkData(makeTag("tri-"), id),
      m_value(clampValueInTrillChunkData(vl::programSettingInt(kValueSetting, kDefaultValue)))
{
}

CTrillChunkData::~CTrillChunkData()
{
    ReleaseStems();
}

// The order is fixed and each field has its own version test. A version 525 stream, for example,
// holds the value and the accidental but neither voice nor base pitch, which then keep the values
// they were constructed with.
void CTrillChunkData::Read(CScoreReadStream& stream)
{
    CLongChunkData::Read(stream);
    if (stream.GetVersion() >= kTrillChunkDataVoiceVersion)
        m_voice = vl::voiceFromFile(stream.ReadU8());
    m_value = stream.ReadU16();
    if (stream.GetVersion() >= kAccidentalVersion)
        m_accidental = stream.ReadU8();
    if (stream.GetVersion() >= kTrillChunkDataVoiceVersion)
        SetBasePitchEx(stream.ReadU32());
}

// Same field order as Read, but without version tests: all four fields are written each time. A
// voice of -1 goes out as the byte 0xFF.
void CTrillChunkData::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CLongChunkData::WriteBody(stream, markedOnly);
    stream.Write(static_cast<std::int8_t>(m_voice));
    stream.Write(static_cast<std::uint16_t>(m_value));
    stream.Write(m_accidental);
    stream.Write(GetBasePitchEx());
}

CLongChunk* CTrillChunkData::MakePiece(std::uint32_t id)
{
    return new CTrillChunk(id, this, &m_pieces);
}

void CTrillChunkData::SetValue(std::int32_t value)
{
    m_value = clampValueInTrillChunkData(value);
}

void CTrillChunkData::ChangeValue(CUndoTransaction* transaction, std::int32_t value)
{
    if (transaction)
        transaction->Begin(kTrillPropertiesText);
    // The operation is run with or without a transaction; only the group around it depends on
    // having one.
    vl::RunOperation(transaction, new COpTrillChangeValue(this, value));
    if (transaction)
        transaction->End();
}

void CTrillChunkData::ChangeAccidental(CUndoTransaction* transaction, std::uint8_t accidental)
{
    if (transaction)
        transaction->Begin(kChangeAccidentalText);
    vl::RunOperation(transaction, new COpTrillChangeAccdt(this, accidental));
    if (transaction)
        transaction->End();
}

void CTrillChunkData::HighlightElements(bool on)
{
    for (CStemChunk* stem : m_stems)
        on ? stem->Highlight() : stem->Unhighlight();
}

void CTrillChunkData::ReleaseStems()
{
    // Walks a copy, because RemoveTrill can come back through RemoveStem and erase from m_stems
    // during the loop.
    for (CStemChunk* stem : std::vector<CStemChunk*>(m_stems))
        stem->RemoveTrill(this);
    m_stems.clear();
}

// Must run again whenever the anchors or the voice change. Releasing first lets stems that are no
// longer covered drop the trill. Voice -1 takes the stems of all slots, and the cast skips empty
// slots and elements that are not stems.
void CTrillChunkData::Relink()
{
    ReleaseStems();
    for (const CVerticalEventChunk* event : GetEventsBetweenAnchors(m_pieces))
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (m_voice == -1 || slot == m_voice)
                if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceElement(slot)))
                    stem->AddTrill(this);
}

void CTrillChunkData::AddStem(CStemChunk* stem)
{
    if (stem && std::find(m_stems.begin(), m_stems.end(), stem) == m_stems.end())
        m_stems.push_back(stem);
}

void CTrillChunkData::RemoveStem(CStemChunk* stem)
{
    std::erase(m_stems, stem);
}

// Relies on m_stems being in event order, which Relink provides by walking the events from begin
// to end. A trill without stems begins and ends nowhere.
bool CTrillChunkData::BeginsAtEvent(const CVerticalEventChunk* event) const
{
    return !m_stems.empty() && m_stems.front()->GetVerticalEvent() == event;
}

bool CTrillChunkData::EndsAtEvent(const CVerticalEventChunk* event) const
{
    return !m_stems.empty() && m_stems.back()->GetVerticalEvent() == event;
}

void CTrillChunkData::SnapToEvent()
{
    CLongChunkEnd* begin = GetBeginAnchor();
    CMeasure* measure = begin ? begin->GetMeasure() : nullptr;
    if (!measure)
        return;
    const CVerticalEventChunk* event = measure->FindNearestVerticalEvent(begin->GetPosition(), 0);
    if (!event)
        return;
    // Positions are unsigned, so the difference is taken in 64 bits: an event left of the anchor
    // would otherwise wrap to a huge distance.
    const std::int64_t distance =
        std::abs(std::int64_t(event->GetPosition()) - std::int64_t(begin->GetPosition()));
    if (distance > measure->GetSpacingUnitPos())
        return;
    // Anchors stay within the measure: an event at 0 or at the end keeps them there.
    const std::uint32_t at = event->GetPosition();
    // With the event at 4096 the begin anchor goes to 4095 and an end anchor in this measure to
    // 4097, so the event lies strictly between them.
    begin->SetPosition(at > 0 ? at - 1 : 0);
    CLongChunkEnd* end = GetEndAnchor();
    if (end && end->GetMeasure() == measure)
        end->SetPosition(std::min<std::uint32_t>(at + 1, CMeasureChunk::kMeasureEnd));
    measure->SortChunks();
}

bool CTrillChunkData::Delete(CUndoTransaction* transaction, int)
{
    if (!transaction || !transaction->KeepsUndo()) {
        DestroyWithAnchors();
        return true;
    }
    transaction->Begin(kDeleteTrillText);
    // A re-created trill has the defaults: recording the values now gives them back on undo.
    ChangeAccidental(transaction, 0);
    ChangeVoice(transaction, -1);
    ChangeVisibility(transaction, false);
    ChangeBasePitchEx(transaction, kDefaultBasePitch);
    DeleteAnchors(transaction);
    // Passes m_value and not GetValue(), which keeps only the low six bits: a stored 69 would be
    // recorded as 5.
    transaction->Execute(new COpTrillChangeValue(this, m_value));
    const bool done = transaction->Execute(new COpLongChunkDel(this));
    transaction->End();
    return done;
}

void CTrillChunkData::CopyFrom(CUndoTransaction* transaction, const CLongChunkData& source)
{
    const auto* trill = dynamic_cast<const CTrillChunkData*>(&source);
    if (!trill)
        return;
    vl::RunOperation(transaction, new COpLongChunkVoice(this, trill->GetVoice()));
    vl::RunOperation(transaction, new COpTrillChangeValue(this, trill->GetValue()));
    // The accidental goes with the copy: without it the trill's upper note would change.
    vl::RunOperation(transaction,
                     new COpTrillChangeAccdt(this, static_cast<std::uint8_t>(trill->GetAccidental())));
}

CTrillChunkData* CTrillChunkData::CreateInStaff(CUndoTransaction* transaction, CMeasure* beginMeasure,
                                                std::uint32_t beginPosition, CMeasure* endMeasure,
                                                std::uint32_t endPosition)
{
    // The cast yields null both when nothing was created and when the result is not a trill.
    return dynamic_cast<CTrillChunkData*>(CreateAnchoredInStaff(transaction, makeTag("tri-"), 0, beginMeasure,
                                                                beginPosition, endMeasure, endPosition));
}

CTrillChunk::CTrillChunk(std::uint32_t id, CTrillChunkData* data, std::vector<CLongChunk*>* list)
    : CLineChunk(makeTag("tri~"), id, data, list)
{
}

void CTrillChunk::Paint(CScoreDrawContext& context, const Span& span) const
{
    const auto* trill = static_cast<const CTrillChunkData*>(GetData());
    context.RenderTrill(IsBegin(), span.start, span.clipLeft, span.clipRight, span.end,
                        static_cast<int>(trill->GetBasePitchEx()), trill->GetAccidental());
}

// The accidental belongs to the whole trill, so changing it from one piece changes it for all of
// them.
void CTrillChunk::ChangeAccidental(CUndoTransaction* transaction, std::uint8_t accidental)
{
    if (auto* trill = dynamic_cast<CTrillChunkData*>(GetData()))
        trill->ChangeAccidental(transaction, accidental);
}
