/*
 * Implements a dynamics mark whose kind selects a row of a fixed table with its letters, palette
 * command, hit width and factory volume. A new mark takes its volume from the program settings,
 * and a later change of volume is passed on to the columns of the linked vertical events. Measures
 * and events point at the mark while it lists them in return, so destruction has to clear both
 * sides. Edits run as operations on the transaction when the measure records undo, and are applied
 * directly otherwise.
 */
#include "elements/DynaSymbolChunk.h"

#include "elements/LineChunk.h"
#include "elements/MarkDrawing.h"
#include "elements/OpMarkValues.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "midi/MidiElementTwins.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"

#include <algorithm>

namespace {

struct DynamicsKind
{
    const char* letters;
    UINT palette;
    std::uint32_t width;
    int volume;
    UINT insertText;
};

// The index is the kind code kept in the mark, so rows must not be reordered. Loudness does not
// rise with the index: kind 3 (ppp) has volume 45, while kind 13 (pppp) has 35.
constexpr DynamicsKind kDynamicsKinds[16] = {
    {"", 16513, 0, 0, 0},         {"", 16513, 0, 0, 0},          {"", 16513, 0, 0, 0},
    {"ppp", 16508, 3, 45, 44018}, {"pp", 16509, 2, 55, 44019},   {"p", 16510, 1, 65, 44020},
    {"mp", 16511, 3, 75, 44021},  {"mf", 16512, 3, 85, 44023},   {"f", 16513, 1, 95, 44024},
    {"ff", 16514, 2, 105, 44025}, {"fff", 16514, 2, 115, 44026}, {"sf", 16513, 0, 110, 0},
    {"sfz", 16513, 0, 110, 0},    {"pppp", 16554, 4, 35, 44017}, {"ffff", 16555, 3, 125, 44027},
    {"fp", 16558, 2, 80, 44022},
};
// Volume settings are numbered by kind from here: kind 5 (p) uses setting 1036, with 65 as its
// fallback.
constexpr unsigned kFirstVolumeSetting = 1031;

// A kind read from a file may lie outside the table; it then behaves as kind 0.
const DynamicsKind& dynamicsKindOf(std::int32_t kind)
{
    return kDynamicsKinds[kind >= 0 && kind <= CDynaSymbolChunk::kMaxKind ? kind : 0];
}

} // namespace

CDynaSymbolChunk::CDynaSymbolChunk(std::uint32_t id, std::int32_t kind)
    : CSimpleMeasureChunk(vl::makeTag("dyns"), id, kDefaultPositionWord)
{
    // Too large a kind becomes the last one here, whereas the table lookup turns it into kind 0. A
    // kind of 20 thus gives a mark of kind 15 (fp).
    kind = std::clamp(kind, 0, kMaxKind);
    SetKindCode(static_cast<std::uint16_t>(kind));
    m_volume = DefaultVolumeOf(kind);
    // Needs the kind code set above, because the width of a mark without text comes from its kind.
    UpdateWidth();
}

// The loops walk copies of the lists, since clearing a reference can call back into
// RemoveMeasureRef or RemoveVerticalEvent and change the list being walked.
CDynaSymbolChunk::~CDynaSymbolChunk()
{
    for (CMeasure* measure : std::vector<CMeasure*>(m_started.measures()))
        measure->SetStartDynamics(nullptr);
    for (CMeasure* measure : std::vector<CMeasure*>(m_ended.measures()))
        measure->SetEndDynamics(nullptr);
    for (CVerticalEventChunk* event : std::vector<CVerticalEventChunk*>(m_events))
        event->SetDynamicSymbol(nullptr);
}

const char* CDynaSymbolChunk::LettersOf(std::int32_t kind)
{
    return dynamicsKindOf(kind).letters;
}

UINT CDynaSymbolChunk::PaletteCommandOf(std::int32_t kind)
{
    return dynamicsKindOf(kind).palette;
}

std::uint32_t CDynaSymbolChunk::WidthOf(std::int32_t kind)
{
    return dynamicsKindOf(kind).width;
}

UINT CDynaSymbolChunk::InsertTextOf(std::int32_t kind)
{
    return dynamicsKindOf(kind).insertText;
}

int CDynaSymbolChunk::DefaultVolumeOf(std::int32_t kind)
{
    // Keeps the setting number within 1031 to 1046, the range that belongs to the sixteen kinds.
    kind = std::clamp(kind, 0, kMaxKind);
    // A stored setting is kept to a MIDI velocity.
    return std::clamp(
        vl::programSettingInt(kFirstVolumeSetting + static_cast<unsigned>(kind), FactoryVolumeOf(kind)), 0,
        kMaxVolume);
}

int CDynaSymbolChunk::FactoryVolumeOf(std::int32_t kind)
{
    return dynamicsKindOf(kind).volume;
}

// Text takes precedence and counts one unit per character, so "dolce" gives 5. Without text the
// table decides, and a kind with width 0, such as sfz, leaves the present width alone.
void CDynaSymbolChunk::UpdateWidth()
{
    if (!m_text.IsEmpty())
        SetHitWidthFactor(static_cast<std::uint32_t>(m_text.GetLength()));
    else if (const std::uint32_t width = WidthOf(GetKind()))
        SetHitWidthFactor(width);
}

void CDynaSymbolChunk::Read(CScoreReadStream& stream)
{
    // The order of base record, volume and text must match WriteBody. The hit width is not updated
    // here but in FinishSymbol.
    CSimpleMeasureChunk::Read(stream);
    // The record holds 16 bits; what the program plays is a MIDI velocity.
    m_volume = std::min<std::int32_t>(stream.ReadU16(), kMaxVolume);
    m_text = stream.ReadString();
}

void CDynaSymbolChunk::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CSimpleMeasureChunk::WriteBody(stream, markedOnly);
    stream.Write(static_cast<std::uint16_t>(m_volume));
    stream.WriteString(m_text);
}

void CDynaSymbolChunk::SetName(const CString& text)
{
    m_text = text;
    UpdateWidth();
}

// The clamped kind travels as the last argument of InsertInto. The result is null if no dynamics
// mark comes back.
CDynaSymbolChunk* CDynaSymbolChunk::Create(CUndoTransaction* transaction, CMeasure* measure,
                                           std::int32_t kind, std::uint32_t position)
{
    return dynamic_cast<CDynaSymbolChunk*>(
        InsertInto(transaction, measure, vl::makeTag("dyns"), position,
                   static_cast<std::uint32_t>(std::clamp(kind, 0, kMaxKind))));
}

void CDynaSymbolChunk::SetVolume(std::int32_t volume)
{
    volume = std::clamp(volume, 0, kMaxVolume);
    // An unchanged volume stops here and spares the recalculation of the linked columns.
    if (volume == m_volume)
        return;
    m_volume = volume;
    // The notes it governs play at the new level.
    for (CVerticalEventChunk* event : m_events)
        UpdateMidiVelocitiesOfColumn(event);
}

// Returns true after a direct change; with undo recording the result is that of the operation.
bool CDynaSymbolChunk::ChangeVolume(CUndoTransaction* transaction, std::int32_t volume)
{
    const CMeasure* measure = GetMeasure();
    if (!measure || !measure->RecordsUndo(transaction)) {
        SetVolume(volume);
        return true;
    }
    transaction->Begin(kPropertiesText);
    const bool done = transaction->Execute(new COpDynamicsSymbolVolume(this, volume));
    transaction->End();
    return done;
}

bool CDynaSymbolChunk::Delete(CUndoTransaction* transaction, int flags)
{
    const CMeasure* measure = GetMeasure();
    if (!measure)
        return false;
    if (!measure->RecordsUndo(transaction))
        return CSimpleMeasureChunk::Delete(transaction, flags);
    transaction->Begin(kDeleteText);
    // The volume stays the same; running the operation puts the current value into the undo record
    // before the mark goes.
    ChangeVolume(transaction, m_volume);
    if (!m_text.IsEmpty())
        ChangeUncommonName(transaction, CString());
    const bool done = CSimpleMeasureChunk::Delete(transaction, flags);
    transaction->End();
    return done;
}

// Bit 0 of the mode lets the mark through whatever the mask. Otherwise a mask with 0x40 needs tool
// 0 or one of the dynamics tools: 16510 (p) passes by that test, 16520 does not.
bool CDynaSymbolChunk::PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const
{
    if (mode & 0x1)
        return true;
    const bool dynamicsTool =
        tool == 0 || (tool >= 16508 && tool <= 16515) || tool == 16554 || tool == 16555 || tool == 16558;
    if ((mask & (0x40 | 0x10)) && dynamicsTool)
        return true;
    if (mask & (0x100 | 0x100000))
        return true;
    return (mask & 0x10) && (mask & 0x10000) && tool == 0;
}

void CDynaSymbolChunk::AddMeasureRef(CMeasure* measure, int list)
{
    (list ? m_ended : m_started).add(measure);
}

void CDynaSymbolChunk::RemoveMeasureRef(CMeasure* measure, int list)
{
    (list ? m_ended : m_started).remove(measure);
}

// Null and repeated events are ignored, so SetVolume updates the column of a linked event once.
void CDynaSymbolChunk::AddVerticalEvent(CVerticalEventChunk* event)
{
    if (event && std::find(m_events.begin(), m_events.end(), event) == m_events.end())
        m_events.push_back(event);
}

void CDynaSymbolChunk::RemoveVerticalEvent(CVerticalEventChunk* event)
{
    std::erase(m_events, event);
}

void CDynaSymbolChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    vl::DrawMark(context, *this, area, flags, [&](const CLayoutArea& at) {
        const int x = vl::MarkReferenceX(at);
        // The row may have lowered it clear of the marks and lyrics under the staff (word 1 of its area).
        const int y = static_cast<int>(GetPositionWord() + at.m_words[1]);
        if (!m_text.IsEmpty())
            context.RenderDynamicsText(x, y, m_text);
        else if (GetKind() > 2)
            context.RenderDynamicsSymbol(x, y, GetKind());
    });
}
