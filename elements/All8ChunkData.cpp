/*
 * Keeps an ottava line and the stems under it in step, since both sides hold the relation: the
 * line lists its stems, and each stem is told by AddOttava or RemoveOttava which line covers it.
 * Relink rebuilds the relation from the events between the anchors, then refreshes playback in the
 * measures of the stems that were or are now covered. Deletion, voice changes and destruction all
 * have to release or relink the stems, or their octave shift would no longer match the line.
 */
#include "elements/All8ChunkData.h"

#include "elements/OpDurationChunk.h"
#include "elements/OpLongChunk.h"
#include "elements/OpLongChunkValues.h"
#include "elements/StemChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "midi/MidiElementTwins.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"

#include <algorithm>

using vl::makeTag;

namespace {

constexpr UINT kDeleteAltaText = 44073;
constexpr UINT kDeleteBassaText = 44075;

// Only kBassa has a height of its own; every other kind starts at the default of plain lines.
std::uint32_t basePitchFor(std::int32_t kind)
{
    return kind == CAll8ChunkData::kBassa ? CAll8ChunkData::kBassaBasePitch
                                          : CLineChunkData::kDefaultBasePitch;
}

} // namespace

CAll8ChunkData::CAll8ChunkData(std::uint32_t id, std::int32_t kind)
    : CLineChunkData(makeTag("al8-"), id, basePitchFor(kind)), m_kind(kind)
{
}

CAll8ChunkData::~CAll8ChunkData()
{
    // Without this, covered stems would go on counting a line that no longer exists.
    ReleaseStems();
}

void CAll8ChunkData::SetVariant(std::int32_t kind)
{
    // The base pitch is overwritten on each call, so a height set earlier is lost.
    m_kind = kind;
    SetBasePitchEx(basePitchFor(kind));
}

void CAll8ChunkData::Read(CScoreReadStream& stream)
{
    CLongChunkData::Read(stream);
    // The kind goes straight into m_kind, without SetVariant, because the stored base pitch
    // follows and is the one to keep. Field order and widths must match WriteBody.
    m_kind = stream.ReadU16();
    m_voice = vl::voiceFromFile(stream.ReadU8());
    SetBasePitchEx(stream.ReadU32());
}

void CAll8ChunkData::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CLongChunkData::WriteBody(stream, markedOnly);
    stream.Write(static_cast<std::uint16_t>(m_kind));
    // A voice of -1 (all voices) is written as the byte 0xFF; Read passes the byte through
    // voiceFromFile to get a voice again.
    stream.Write(static_cast<std::int8_t>(m_voice));
    stream.Write(GetBasePitchEx());
}

CLongChunk* CAll8ChunkData::MakePiece(std::uint32_t id)
{
    return new CAll8Chunk(id, this, &m_pieces);
}

void CAll8ChunkData::HighlightElements(bool on)
{
    for (CStemChunk* stem : m_stems)
        on ? stem->Highlight() : stem->Unhighlight();
}

void CAll8ChunkData::ReleaseStems()
{
    // Walks a copy, so a stem that takes itself off m_stems through RemoveStem during the call
    // cannot upset the loop.
    for (CStemChunk* stem : std::vector<CStemChunk*>(m_stems))
        stem->RemoveOttava(this);
    m_stems.clear();
}

void CAll8ChunkData::Relink()
{
    // The old list is kept for the comparison below. This method adds nothing to m_stems itself:
    // entries arrive through AddStem. Voice 2 looks at slot 2 only, voice -1 at every slot.
    std::vector<CStemChunk*> touched = m_stems;
    ReleaseStems();
    for (const CVerticalEventChunk* event : GetEventsBetweenAnchors(m_pieces))
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (m_voice == -1 || slot == m_voice)
                if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceElement(slot)))
                    stem->AddOttava(this);
    if (touched != m_stems) {
        // Stems that dropped out lose the octave just as new ones gain it, so both lists are
        // refreshed; a stem in both does no harm, as measures are gathered once.
        touched.insert(touched.end(), m_stems.begin(), m_stems.end());
        RefreshPlayedPitches(touched);
    }
}

void CAll8ChunkData::OnDestroy()
{
    // The heads' played notes lose the octave the line gave them.
    const std::vector<CStemChunk*> released = m_stems;
    // The copy above has to come first, because releasing empties the list that leads to the
    // measures.
    ReleaseStems();
    RefreshPlayedPitches(released);
}

void CAll8ChunkData::RefreshPlayedPitches(const std::vector<CStemChunk*>& stems)
{
    // Twins are refreshed by whole measure, so each measure is taken once however many of its
    // stems are given. Stems without a measure and measures without a peer are passed over.
    std::vector<CMeasure*> measures;
    for (const CStemChunk* stem : stems)
        if (CMeasure* measure = stem->GetMeasure();
            measure && std::find(measures.begin(), measures.end(), measure) == measures.end())
            measures.push_back(measure);
    for (CMeasure* measure : measures)
        if (measure->GetPeer())
            RefreshMidiTwinsOfMeasure(*measure);
}

void CAll8ChunkData::AddStem(CStemChunk* stem)
{
    // Null and repeated stems are ignored. The order of adding is kept, and BeginsAtEvent and
    // EndsAtEvent take the first and last entries as the ends of the line.
    if (stem && std::find(m_stems.begin(), m_stems.end(), stem) == m_stems.end())
        m_stems.push_back(stem);
}

void CAll8ChunkData::RemoveStem(CStemChunk* stem)
{
    std::erase(m_stems, stem);
}

bool CAll8ChunkData::BeginsAtEvent(const CVerticalEventChunk* event) const
{
    return !m_stems.empty() && m_stems.front()->GetVerticalEvent() == event;
}

bool CAll8ChunkData::EndsAtEvent(const CVerticalEventChunk* event) const
{
    return !m_stems.empty() && m_stems.back()->GetVerticalEvent() == event;
}

bool CAll8ChunkData::Delete(CUndoTransaction* transaction, int)
{
    if (!transaction || !transaction->KeepsUndo()) {
        DestroyWithAnchors();
        return true;
    }
    transaction->Begin(IsAlta() ? kDeleteAltaText : kDeleteBassaText);
    // The properties are reset as steps of their own ahead of the deletion, so undoing the group
    // in reverse brings the object back before its former values.
    ChangeVoice(transaction, -1);
    ChangeVisibility(transaction, false);
    ChangeBasePitchEx(transaction, kDefaultBasePitch);
    DeleteAnchors(transaction);
    // Only this step decides the result; the outcome of the reset steps is not looked at.
    const bool done = transaction->Execute(new COpLongChunkDel(this));
    transaction->End();
    return done;
}

void CAll8ChunkData::CopyFrom(CUndoTransaction* transaction, const CLongChunkData& source)
{
    // A source of another type is ignored without a report.
    if (dynamic_cast<const CAll8ChunkData*>(&source))
        vl::RunOperation(transaction, new COpLongChunkVoice(this, source.GetVoice()));
}

CAll8ChunkData* CAll8ChunkData::CreateInStaff(CUndoTransaction* transaction, CMeasure* beginMeasure,
                                              std::uint32_t beginPosition, CMeasure* endMeasure,
                                              std::uint32_t endPosition, std::int32_t kind)
{
    // A failed creation comes back as null through the cast.
    return dynamic_cast<CAll8ChunkData*>(CreateAnchoredInStaff(
        transaction, makeTag("al8-"), kind, beginMeasure, beginPosition, endMeasure, endPosition));
}

CAll8Chunk::CAll8Chunk(std::uint32_t id, CAll8ChunkData* data, std::vector<CLongChunk*>* list)
    : CLineChunk(makeTag("al8~"), id, data, list)
{
}

void CAll8Chunk::Paint(CScoreDrawContext& context, const Span& span) const
{
    const auto* line = static_cast<const CAll8ChunkData*>(GetData());
    context.RenderOctaveLine(IsBegin(), span.start, span.clipLeft, span.clipRight, span.end, line->IsAlta() ? 1 : 0,
                             static_cast<int>(line->GetBasePitchEx()));
}
