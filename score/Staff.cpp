/*
 * Holds one staff's row of measure slots, its spanners, its voices' instruments and its name,
 * grouping and template values, and keeps the links between them. Loading takes three steps: Read
 * takes the values and makes an empty slot for each measure id, ResolveLinks or ResolveLinkAt
 * fills the slots and attaches spanners as the objects turn up, and AfterLoad rebuilds the
 * spanners and derives the clef, key and dynamics links. Those links come from walks in slot order
 * that carry the mark in force along. A slot may be null, so the walks test for it.
 */
#include "score/Staff.h"

#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/DynamicsChunkData.h"
#include "elements/KeySignatureChunk.h"
#include "elements/OpStaffBracketing.h"
#include "elements/OpStaffValues.h"
#include "elements/SlurChunkData.h"
#include "elements/TempoChunkData.h"
#include "elements/TrillChunkData.h"
#include "elements/TupletChunkData.h"
#include "elements/UndoTransaction.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiInstrumentList.h"
#include "platform/core/ExactCast.h"
#include "platform/core/Log.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/SpannerRebuildHold.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <utility>

using vl::makeTag;

namespace {

// Indexes of the lists in m_linkIds; Read and SizePendingLists make room for exactly these three,
// so a new list means changing the count there too.
enum StaffPendingList { kPartList = 0, kMeasureList = 1, kSpannerList = 2 };

bool validVoiceInStaff(int voice)
{
    return voice >= 0 && voice < CStaff::kVoices;
}

} // namespace

CStaff::CStaff(std::uint32_t id) : CScoreObject(makeTag("staf"), id) {}

// Measures and instruments are only unlinked, while the spanners are deleted with the staff. The
// tests on GetStaff leave alone whatever has been linked to another staff in the meantime.
CStaff::~CStaff()
{
    // The instruments stay in their list, playing no staff.
    for (CMidiInstrument* instrument : m_voices)
        if (instrument && instrument->GetStaff() == this)
            instrument->LinkStaffVoice(nullptr, -1);
    for (CMeasure* measure : m_measures)
        if (measure && measure->GetStaff() == this)
            measure->SetStaff(nullptr);
    // Each data leaves the list as it goes.
    while (!m_spanners.empty()) {
        CLongChunkData* data = m_spanners.back();
        data->SetStaff(nullptr);
        delete data;
    }
}

void CStaff::Init(CSystemManager* manager, int index, int measureCount)
{
    // The manager is set first because GetVoiceInstrument reaches the score's instrument list
    // through it. The slots are all null at that point, so the staff does not count as percussion
    // and each voice is asked for an instrument of its own.
    m_manager = manager;
    m_index = index;
    m_measures.assign(static_cast<size_t>(std::max(measureCount, 0)), nullptr);
    for (int voice = 0; voice < kVoices; ++voice)
        GetVoiceInstrument(voice);
}

int CStaff::GetIndex() const
{
    return m_manager ? m_manager->IndexOfStaff(this) : kNotFound;
}

int CStaff::GetMainStaffIndex() const
{
    if (m_ossiaKind != 0)
        return -1;
    return m_manager ? m_manager->MainIndexOfStaff(this) : kNotFound;
}

CStaff* CStaff::GetNextStaff() const
{
    const int index = GetIndex();
    // The test for kNotFound also guards m_manager: GetIndex gives kNotFound when there is no
    // manager.
    return index == kNotFound ? nullptr : m_manager->GetStaff(index + 1);
}

CStaff* CStaff::GetPreviousStaff() const
{
    const int index = GetIndex();
    return index == kNotFound ? nullptr : m_manager->GetStaff(index - 1);
}

CMeasure* CStaff::GetMeasureAt(int index) const
{
    return index >= 0 && index < GetMeasureCount() ? m_measures[static_cast<size_t>(index)] : nullptr;
}

// The range is not clamped: with 8 measures, 2 to 4 gives three slots, while 2 to 8 gives an empty
// span. The span looks straight into m_measures, so it must not be kept across a call that adds or
// removes slots. The slots in it may be null.
std::span<CMeasure* const> CStaff::GetMeasureSlots(int first, int last) const
{
    if (first < 0 || last < first || last >= GetMeasureCount())
        return {};
    return std::span<CMeasure* const>(m_measures)
        .subspan(static_cast<size_t>(first), static_cast<size_t>(last - first + 1));
}

void CStaff::SetMeasureAt(int index, CMeasure* measure)
{
    if (index < 0)
        return;
    // Grows the row when needed: with 3 slots, index 5 resizes it to 6 and leaves slots 3 and 4
    // null. A negative index is ignored.
    if (index >= GetMeasureCount())
        m_measures.resize(static_cast<size_t>(index) + 1, nullptr);
    m_measures[static_cast<size_t>(index)] = measure;
    if (measure)
        measure->SetStaff(this);
}

void CStaff::InsertMeasure(int index, CMeasure* measure)
{
    if (measure)
        measure->SetStaff(this);
    // An index past the end appends and a negative one inserts at the front. The measure may be
    // null, which opens an empty slot and moves the later ones up by one.
    index = std::clamp(index, 0, GetMeasureCount());
    m_measures.insert(m_measures.begin() + index, measure);
}

CMeasure* CStaff::RemoveMeasure(int index, bool keepSlot)
{
    if (index < 0 || index >= GetMeasureCount())
        return nullptr;
    CMeasure* measure = std::exchange(m_measures[static_cast<size_t>(index)], nullptr);
    if (!keepSlot)
        std::erase(m_measures, nullptr);
    return measure;
}

void CStaff::RemoveMeasureSlot(int index)
{
    if (index >= 0 && index < GetMeasureCount())
        m_measures.erase(m_measures.begin() + index);
}

// Empties the slot but keeps it, so the later measures keep their indexes. The const_cast is there
// because the row holds non-const pointers; the measure is only compared, not changed.
void CStaff::ForgetMeasure(const CMeasure* measure)
{
    std::replace(m_measures.begin(), m_measures.end(), const_cast<CMeasure*>(measure),
                 static_cast<CMeasure*>(nullptr));
}

int CStaff::IndexOfMeasure(const CMeasure* measure) const
{
    if (!measure)
        return -1;
    // Spanners ask for their measures' places many times over; a staff lists each measure once, so the
    // place it last had is the answer while it still holds it there.
    const int hint = measure->GetStaffSlotHint();
    // The hint is checked against the row before it is trusted, so nobody has to update it when
    // slots move. If a measure goes from slot 4 to 5 because one was inserted before it, slot 4 no
    // longer holds it, the search finds 5 and stores that as the new hint.
    if (hint >= 0 && hint < GetMeasureCount() && m_measures[static_cast<size_t>(hint)] == measure)
        return hint;
    auto found = std::find(m_measures.begin(), m_measures.end(), measure);
    if (found == m_measures.end())
        return -1;
    const int slot = static_cast<int>(found - m_measures.begin());
    measure->SetStaffSlotHint(slot);
    return slot;
}

// A null or unlisted measure has index -1, so the answer is then whatever slot 0 holds. After the
// last measure, or before an empty slot, it is null.
CMeasure* CStaff::GetNextMeasure(const CMeasure* measure) const
{
    return GetMeasureAt(IndexOfMeasure(measure) + 1);
}

CMeasure* CStaff::FindMeasureById(std::uint32_t id) const
{
    for (CMeasure* measure : m_measures)
        if (measure && measure->GetId() == id)
            return measure;
    return nullptr;
}

// Judged by the start clef of the first measure alone. The answer is false while slot 0 is empty
// or its clef link is cleared, so it is only meaningful once the clef links have been derived.
bool CStaff::IsPercussionStaff() const
{
    const CMeasure* first = GetMeasureAt(0);
    return first && first->GetStartClef() && first->GetStartClef()->GetKind() == CClefChunk::kPercussion;
}

bool CStaff::IsTablatureStaff() const
{
    const CMeasure* first = GetMeasureAt(0);
    return first && first->GetStartClef() && first->GetStartClef()->GetKind() == CClefChunk::kTablature;
}

CString CStaff::GetName() const
{
    if (m_ossiaKind != 0) {
        CString text;
        text.LoadString(m_ossiaKind == 1 ? kOssiaTopText : kOssiaBottomText);
        return text;
    }
    // The instrument template table comes with the score; without it the template's name is empty.
    return m_name;
}

CString CStaff::GetAbbreviation() const
{
    return m_ossiaKind != 0 ? CString() : m_abbreviation;
}

// Walks from this staff towards the other one and stops where the group ends. With staff 1 marked
// kGrandBegin, 2 kGrand and 3 kGrandEnd, going from 1 to 3 passes 2, which is inside and closes
// nothing, and reaches 3: true. Without kGrand on staff 2 the walk would stop there with false.
bool CStaff::IsInSameGrandStaff(const CStaff* other) const
{
    if (!(m_grouping & (kGrand | kGrandBegin | kGrandEnd)) || !other)
        return false;
    if (other == this)
        return (m_grouping & kGrand) != 0;
    const int mine = GetIndex();
    const int theirs = other->GetIndex();
    if (mine == kNotFound || theirs == kNotFound)
        return false;
    const bool down = theirs > mine;
    const std::uint32_t boundary = down ? kGrandEnd : kGrandBegin;
    // A staff that closes the group in the direction of the walk has nothing of its group beyond
    // it.
    if (m_grouping & boundary)
        return false;
    for (int i = down ? mine + 1 : mine - 1; down ? i < m_manager->GetStaffCount() : i >= 0;
         i += down ? 1 : -1) {
        const CStaff* staff = m_manager->GetStaff(i);
        // The other staff is compared before its flags are read, because the staff that carries
        // the closing flag still belongs to the group.
        if (staff == other)
            return true;
        if ((staff->m_grouping & boundary) || !(staff->m_grouping & kGrand))
            return false;
    }
    return false;
}

void CStaff::ChangeBracketing(CUndoTransaction* transaction, std::uint32_t flags)
{
    if (transaction && transaction->KeepsUndo() && m_manager)
        transaction->Execute(new COpStaffBracketing(this, flags));
    else
        m_grouping = flags;
}

namespace {

// An operation is recorded only for a staff that hangs in a part through its manager. For any
// other staff, such as one still being built, the callers apply the value directly.
bool recordsUndo(const CUndoTransaction* transaction, const CStaff& staff)
{
    return transaction && transaction->KeepsUndo() && staff.GetSystemManager() &&
           staff.GetSystemManager()->GetPart();
}

} // namespace

void CStaff::ChangeNameAndAbbreviation(CUndoTransaction* transaction, const CString& name,
                                       const CString& abbreviation, bool existingTrackNameOnly)
{
    if (recordsUndo(transaction, *this))
        transaction->Execute(new COpStaffNameAbbr(this, name, abbreviation));
    else
        COpStaffNameAbbr::Apply(this, 0, {name, abbreviation});
    // With existingTrackNameOnly the sync is left out for a staff that has no track name event
    // yet. It comes after the change, so that the new name is already in place.
    if (!existingTrackNameOnly || GetTrackNameEvent())
        SyncTrackNameEvent(transaction);
}

void CStaff::ChangeTemplate(CUndoTransaction* transaction, std::int32_t templateIndex,
                            bool existingTrackNameOnly)
{
    if (recordsUndo(transaction, *this))
        transaction->Execute(new COpStaffTemplate(this, templateIndex));
    else
        COpStaffTemplate::Apply(this, 0, templateIndex);
    if (!existingTrackNameOnly || GetTrackNameEvent())
        SyncTrackNameEvent(transaction);
}

void CStaff::ChangeVoiceInstrument(CUndoTransaction* transaction, int voice, std::uint8_t program)
{
    if (recordsUndo(transaction, *this))
        transaction->Execute(new COpStaffVoiceInstr(this, voice, program));
    else
        COpStaffVoiceInstr::Apply(this, voice, program);
}

void CStaff::ChangeDrumSet(CUndoTransaction* transaction, const CDrumSetMap& map)
{
    if (recordsUndo(transaction, *this))
        transaction->Execute(new COpStaffDrumSet(this, map));
    else
        COpStaffDrumSet::Apply(this, 0, map);
}

// Null as soon as one link from the staff through manager and part to the score is missing.
// GetVoiceInstrument then lets the staff own the instruments it makes.
CMidiInstrumentList* CStaff::instrumentList() const
{
    const CPart* part = m_manager ? m_manager->GetPart() : nullptr;
    const CScore* score = part ? part->GetScore() : nullptr;
    return score ? score->GetInstrumentList() : nullptr;
}

const CInstrumentTemplate* CStaff::GetInstrumentTemplate() const
{
    const CPart* part = m_manager ? m_manager->GetPart() : nullptr;
    const CScore* score = part ? part->GetScore() : nullptr;
    if (!score)
        return nullptr;
    const CInstrumentTemplateTable& table = score->GetInstrumentTemplates();
    // Read takes the index from the file as it stands, so the range is tested here on each use,
    // and callers must be ready for null.
    if (m_templateIndex < 0 || m_templateIndex >= table.GetCount())
        return nullptr;
    return &table.GetAt(m_templateIndex);
}

// Reads the slot as it is: unlike GetVoiceInstrument it creates nothing, hands nothing to the list
// and does not turn to the percussion instrument.
CMidiInstrument* CStaff::GetVoiceSlot(int voice) const
{
    return validVoiceInStaff(voice) ? m_voices[static_cast<size_t>(voice)] : nullptr;
}

// Hands an instrument the staff made for itself to the score's list once there is one. Only the
// ownership moves: m_voices keeps pointing at the same object, so the voice needs no new link.
// Without a list the staff goes on owning it.
void CStaff::adoptVoiceInstrument(int voice)
{
    auto& own = m_ownVoices[static_cast<size_t>(voice)];
    if (!own)
        return;
    if (CMidiInstrumentList* list = instrumentList())
        list->AddInstrument(own.release());
}

void CStaff::AttachVoiceInstrument(CMidiInstrument* instrument, int voice)
{
    if (!validVoiceInStaff(voice))
        return;
    CMidiInstrument*& slot = m_voices[static_cast<size_t>(voice)];
    if (slot != instrument) {
        CMidiInstrument* old = slot;
        slot = instrument;
        // The old instrument is unlinked only when it still names this staff; one that has been
        // given to another staff keeps that link. A null instrument passed in just empties the
        // slot.
        if (old && old->GetStaff() == this)
            old->LinkStaffVoice(nullptr, -1);
    }
    if (instrument)
        instrument->LinkStaffVoice(this, voice);
}

CMidiInstrument* CStaff::GetVoiceInstrument(int voice, bool create)
{
    if (!validVoiceInStaff(voice))
        return nullptr;
    CMidiInstrumentList* list = instrumentList();
    // On a percussion staff every voice plays the document's percussion instrument, which needs a document.
    if (IsPercussionStaff())
        return list && create ? list->GetPercussionInstrument() : nullptr;
    // A staff may have been read or set up before it was joined to a score, so each request first
    // hands over what the staff still owns for this voice.
    adoptVoiceInstrument(voice);
    CMidiInstrument* instrument = m_voices[static_cast<size_t>(voice)];
    if (!instrument && create) {
        if (list) {
            instrument = list->CreateInstrument();
        } else {
            // With no list to own the instrument, m_ownVoices keeps it alive until
            // adoptVoiceInstrument passes it on; the voice slot itself is a plain pointer and owns
            // nothing.
            m_ownVoices[static_cast<size_t>(voice)] = std::make_unique<CMidiInstrument>();
            instrument = m_ownVoices[static_cast<size_t>(voice)].get();
        }
        AttachVoiceInstrument(instrument, voice);
    }
    return instrument;
}

std::uint8_t CStaff::GetVoiceProgram(int voice)
{
    // A percussion staff's voices play the shared percussion instrument, whose program is not theirs.
    CMidiInstrument* instrument = IsPercussionStaff() ? nullptr : GetVoiceInstrument(voice);
    return instrument ? instrument->GetOwnProgram() : CMidiInstrument::kTemplateProgram;
}

// Also true for a percussion staff and for a voice out of range, since GetVoiceProgram answers
// kTemplateProgram for both.
bool CStaff::HasTemplateProgram(int voice)
{
    return GetVoiceProgram(voice) == CMidiInstrument::kTemplateProgram;
}

// Does nothing on a percussion staff: its voices share the document's percussion instrument, and
// setting a program there would change it for the other percussion staves too.
void CStaff::SetVoiceProgram(int voice, std::uint8_t program)
{
    if (CMidiInstrument* instrument = IsPercussionStaff() ? nullptr : GetVoiceInstrument(voice))
        instrument->SetProgram(program);
}

void CStaff::AddSpanner(CLongChunkData* data)
{
    if (std::find(m_spanners.begin(), m_spanners.end(), data) != m_spanners.end())
        return;
    // The data is listed before SetStaff is called, so that if the call leads back here, the
    // search above finds it and returns.
    m_spanners.push_back(data);
    data->SetStaff(this);
}

void CStaff::RemoveSpanner(CLongChunkData* data)
{
    // The list holds each data once, and a closing staff takes them from the back: no search for those.
    if (!m_spanners.empty() && m_spanners.back() == data)
        m_spanners.pop_back();
    else
        std::erase(m_spanners, data);
}

CLongChunkData* CStaff::FindSpannerById(std::uint32_t id) const
{
    // Newest first: whoever just made a spanner (appended) looks it up by its id.
    auto found =
        std::find_if(m_spanners.rbegin(), m_spanners.rend(), [&](auto* d) { return d->GetId() == id; });
    return found != m_spanners.rend() ? *found : nullptr;
}

void CStaff::RebuildSpanners()
{
    if (CSpannerRebuildHold::Defer(this))
        return;
    // Walks a copy, so that the loop stays valid if a Rebuild adds spanners to m_spanners or takes
    // some out.
    for (CLongChunkData* data : std::vector<CLongChunkData*>(m_spanners))
        data->Rebuild();
}

namespace {

// The spanners of one class in list order; a copy, as a change may rebuild the list.
template <class T> std::vector<T*> spannersOf(const std::vector<CLongChunkData*>& spanners)
{
    std::vector<T*> found;
    for (CLongChunkData* data : spanners)
        if (auto* spanner = dynamic_cast<T*>(data))
            found.push_back(spanner);
    return found;
}

bool isDirection(std::int32_t kind)
{
    return kind == CDynamicsChunkData::kCrescendo || kind == CDynamicsChunkData::kDecrescendo;
}

} // namespace

// Reaches the CHairpinChunkData spanners, while ChangeHairpinVelocities reaches the
// CCrescendoChunkData ones, so look at the class and not the method name when choosing. In both, a
// kind that is neither crescendo nor decrescendo changes nothing.
void CStaff::ChangeDynamicsVelocities(CUndoTransaction* transaction, std::int32_t kind, std::int32_t begin,
                                      std::int32_t end)
{
    if (!isDirection(kind))
        return;
    for (CHairpinChunkData* hairpin : spannersOf<CHairpinChunkData>(m_spanners))
        if (hairpin->GetVariant() == kind)
            hairpin->ChangeVelocities(transaction, begin, end);
}

void CStaff::ChangeHairpinVelocities(CUndoTransaction* transaction, std::int32_t kind, std::int32_t begin,
                                     std::int32_t end)
{
    if (!isDirection(kind))
        return;
    for (CCrescendoChunkData* line : spannersOf<CCrescendoChunkData>(m_spanners))
        if (line->GetVariant() == kind)
            line->ChangeVelocities(transaction, begin, end);
}

void CStaff::ChangeTrillValue(CUndoTransaction* transaction, std::int32_t value)
{
    for (CTrillChunkData* trill : spannersOf<CTrillChunkData>(m_spanners))
        trill->ChangeValue(transaction, value);
}

void CStaff::ChangeAccelerandoTempi(CUndoTransaction* transaction, std::int32_t kind, std::int32_t begin,
                                    std::int32_t end)
{
    for (CAccelerandoChunkData* tempo : spannersOf<CAccelerandoChunkData>(m_spanners))
        if (tempo->GetVariant() == kind)
            tempo->ChangeTempi(transaction, begin, end);
}

bool CStaff::CompressTempos(CUndoTransaction* transaction, double factor)
{
    bool changed = false;
    // There is no early exit: every measure is compressed, and the result only tells whether at
    // least one of them changed. DeleteUnsetTempoMarks below works the same way.
    for (CMeasure* measure : m_measures)
        if (measure && measure->CompressTempos(transaction, factor))
            changed = true;
    return changed;
}

bool CStaff::DeleteUnsetTempoMarks(CUndoTransaction* transaction)
{
    bool deleted = false;
    for (CMeasure* measure : m_measures)
        if (measure && measure->DeleteUnsetTempoMarks(transaction))
            deleted = true;
    return deleted;
}

void CStaff::ChangeDynamicsVolume(CUndoTransaction* transaction, std::int32_t volume, std::int32_t kind)
{
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->ChangeDynamicsVolume(transaction, volume, kind);
}

void CStaff::ChangeTempoSymbols(CUndoTransaction* transaction, std::int32_t tempo, std::int32_t kind)
{
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->ChangeTempoSymbols(transaction, tempo, kind);
}

void CStaff::ChangeArpeggios(CUndoTransaction* transaction, std::int32_t value)
{
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->ChangeArpeggios(transaction, value);
}

void CStaff::RefreshTrillsAndTuplets()
{
    for (CLongChunkData* data : std::vector<CLongChunkData*>(m_spanners)) {
        if (auto* trill = dynamic_cast<CTrillChunkData*>(data))
            trill->SnapToEvent();
        else if (auto* tuplet = dynamic_cast<CTupletChunkData*>(data))
            tuplet->CollectElements();
    }
}

BOOL CStaff::SetShownSelected(BOOL shown)
{
    CScoreObject::SetShownSelected(shown);
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->SetShownSelected(shown);
    for (CLongChunkData* data : m_spanners)
        data->SetShownSelected(shown);
    return IsShownSelected();
}

// The reverse of SetShownSelected: the staff's state is worked out from its measures and spanners
// instead of being pushed down to them. The measures are only read, so theirs must be up to date
// before the call, while the spanners are updated here; that is why the loop does not stop at the
// first one shown.
BOOL CStaff::UpdateShownSelected()
{
    bool shown = false;
    for (CMeasure* measure : m_measures)
        if (measure && measure->IsShownSelected())
            shown = true;
    for (CLongChunkData* data : m_spanners)
        if (data->UpdateShownSelected())
            shown = true;
    // The base class's method is called by name, since the staff's own would overwrite the state
    // of every measure and spanner with the result.
    return CScoreObject::SetShownSelected(shown);
}

void CStaff::SizePendingLists()
{
    // Resets the lists only while they have not been sized yet, so the ids added by earlier calls
    // survive. The part list starts with a single 0.
    if (m_linkIds.count() != 3) {
        m_linkIds.reset(3);
        m_linkIds.assign(kPartList, 1, 0);
    }
}

// The fields must be read in the order WriteRecord puts them. The version tests cover older
// records that lack some of them: a read too many or too few would shift everything after it.
void CStaff::Read(CScoreReadStream& stream)
{
    m_linkIds.reset(3);
    const std::uint16_t version = stream.GetVersion();
    m_linkIds.assign(kPartList, 1, stream.ReadU32());
    m_index = static_cast<int>(stream.ReadU32());
    m_name = stream.ReadString();
    m_abbreviation = stream.ReadString();
    m_grouping = stream.ReadU32();
    m_templateIndex = static_cast<std::int32_t>(stream.ReadU32());
    m_ossiaKind = stream.ReadU8();
    if (m_ossiaKind > 2) {
        VL_LOG_WARNING("staff %u: ossia kind %d read as a normal staff", GetId(), m_ossiaKind);
        m_ossiaKind = 0;
    }
    if (version >= 521) {
        for (int voice = 0; voice < kVoices; ++voice) {
            const std::uint32_t port = stream.ReadU32();
            std::uint8_t channel = stream.ReadU8();
            const bool fixed = stream.ReadBool();
            const auto transposition = static_cast<std::int32_t>(stream.ReadU32());
            const std::uint8_t program = stream.ReadU8();
            // A channel selects one of 16.
            if (channel > 15) {
                VL_LOG_WARNING("staff %u: MIDI channel %d of voice %d taken as 0", GetId(), channel, voice);
                channel = 0;
            }
            CMidiInstrument* instrument = m_voices[static_cast<size_t>(voice)];
            // The slot is used directly, not through GetVoiceInstrument, which may answer with the
            // shared percussion instrument. An instrument made here belongs to the staff until
            // adoptVoiceInstrument hands it over.
            if (!instrument) {
                m_ownVoices[static_cast<size_t>(voice)] = std::make_unique<CMidiInstrument>();
                instrument = m_ownVoices[static_cast<size_t>(voice)].get();
                AttachVoiceInstrument(instrument, voice);
            }
            instrument->SetPort(port);
            instrument->SetChannel(channel);
            instrument->SetChannelFixed(fixed);
            // The template values mean that the voice has no setting of its own, so they are not
            // passed on and the instrument keeps what it has.
            if (transposition != CMidiInstrument::kTemplateTransposition)
                instrument->SetOwnTransposition(transposition);
            if (program != CMidiInstrument::kTemplateProgram)
                instrument->SetProgram(program);
            if (version < 527)
                continue;
            // Records from 527 up to 529 have no flags byte and hold both volume and pan, hence 3.
            // From 530 on a byte is present only when its bit is set: flags of 2 mean that no
            // volume byte follows and the next one is the pan.
            const std::uint8_t flags = version >= 530 ? stream.ReadU8() : 3;
            if (flags & 1)
                instrument->SetVolume(stream.ReadU8());
            if (flags & 2)
                instrument->SetPan(stream.ReadU8());
            instrument->SetOwnMute(stream.ReadBool());
            instrument->SetSolo(stream.ReadBool());
        }
    }
    if (version >= 576)
        m_drumSet.Read(stream);
    else
        m_drumSet = stream.GetDrumSetMap();
    std::vector<std::uint32_t> ids;
    stream.ReadU32Vector(ids);
    // One null slot for each id, so that position i of the id list and slot i belong together;
    // both ResolveLinks and ResolveLinkAt rely on that.
    m_measures.assign(ids.size(), nullptr);
    m_linkIds.appendAll(kMeasureList, ids);
    stream.ReadU32List(m_linkIds, kSpannerList);
}

void CStaff::SetPendingPartId(std::uint32_t id)
{
    SizePendingLists();
    m_linkIds.assign(kPartList, 1, id);
}

void CStaff::AddPendingMeasureId(std::uint32_t id)
{
    // The id and its empty slot are appended together, which keeps the id list and the row in
    // step.
    SizePendingLists();
    m_linkIds.append(kMeasureList, id);
    m_measures.push_back(nullptr);
}

void CStaff::AddPendingSpannerId(std::uint32_t id)
{
    SizePendingLists();
    m_linkIds.append(kSpannerList, id);
}

bool CStaff::MayTakeLoadedMeasure(const CMeasure& measure) const
{
    // A staff that lists a measure is the measure's staff (placing it in a slot sets both sides), so only
    // a measure that names this staff may be listed here already: the list is not searched for the others.
    if (measure.GetStaff() == this && IndexOfMeasure(&measure) >= 0)
        return false;
    // A measure that names another staff stays with it: no two rows ever list one measure.
    if (measure.GetStaff() && measure.GetStaff() != this) {
        VL_LOG_WARNING("staff %u: measure %u belongs to staff %u", GetId(), measure.GetId(),
                       measure.GetStaff()->GetId());
        return false;
    }
    return true;
}

void CStaff::ResolveLinks(CScoreObject* object)
{
    const std::uint32_t tag = object->GetTag();
    if (tag == makeTag("meas")) {
        auto* measure = dynamic_cast<CMeasure*>(object);
        if (!measure || !MayTakeLoadedMeasure(*measure))
            return;
        const auto ids = GetLinkList(kMeasureList);
        // The first empty slot with this id takes the measure. For ids 7, 9, 9, measure 9 goes to
        // slot 1 and slot 2 stays null: on a second call MayTakeLoadedMeasure refuses a measure
        // that is already listed.
        for (size_t i = 0; i < ids.size() && i < m_measures.size(); ++i) {
            if (ids[i] == object->GetId() && !m_measures[i]) {
                SetMeasureAt(static_cast<int>(i), measure);
                return;
            }
        }
    } else if (CLongChunkData::IsDataTag(tag) && HasLinkId(kSpannerList, object->GetId())) {
        if (auto* data = dynamic_cast<CLongChunkData*>(object))
            data->SetStaff(this);
    }
}

void CStaff::ResolveLinkAt(int list, size_t index, CScoreObject* object)
{
    // The place in the list is known, so neither list is searched for the id: an id listed twice was met
    // first at its earlier place, which took the measure.
    const std::uint32_t tag = object->GetTag();
    if (list == kMeasureList && tag == makeTag("meas")) {
        auto* measure = vl::exactCast<CMeasure>(object);
        // An index past the row or a slot already filled leaves the staff as it is.
        if (measure && MayTakeLoadedMeasure(*measure) && index < m_measures.size() && !m_measures[index])
            SetMeasureAt(static_cast<int>(index), measure);
    } else if (list == kSpannerList && CLongChunkData::IsDataTag(tag)) {
        if (auto* data = vl::likelyCast<CLongChunkData, CBeamChunkData, CSlurChunkData>(object))
            data->SetStaff(this);
    } else {
        ResolveLinks(object);
    }
}

void CStaff::AfterLoad()
{
    // All spanners are rebuilt before the first one is arranged, the same order as in
    // CSpannerRebuildHold::Release. On a held staff this call only notes that a rebuild is owed.
    RebuildSpanners();
    for (CLongChunkData* data : std::vector<CLongChunkData*>(m_spanners))
        data->Arrange();
    // The chains walk each measure's elements in position order, which their own finishing step may not
    // have restored yet.
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->SortChunks();
    RefreshPedals();
    RelinkKeySignatures();
    if (m_clefPropagation)
        UpdateClefLinks();
    RelinkDynamics();
}

void CStaff::AppendToList(CScoreObjectList& list)
{
    for (CLongChunkData* data : m_spanners)
        data->AppendToList(list);
    CScoreObject::AppendToList(list);
}

bool CStaff::WriteRecord(CScoreWriteStream& stream, bool selectedOnly)
{
    // The spanners are chosen once, up front, so that the count, the ids in the staff's record and
    // the records written after it all speak of the same set.
    std::vector<CLongChunkData*> spanners;
    for (CLongChunkData* data : m_spanners)
        if (!selectedOnly || data->IsShownSelected())
            spanners.push_back(data);

    stream.BeginRecord(GetTag(), GetId());
    stream.Write(m_manager ? m_manager->GetPartId() : 0u);
    const int index = GetIndex();
    // The place in the manager is preferred; the stored m_index serves only a staff its manager
    // does not list.
    stream.Write(static_cast<std::uint32_t>(index == kNotFound ? m_index : index));
    stream.WriteString(m_name);
    stream.WriteString(m_abbreviation);
    stream.Write(m_grouping);
    stream.Write(static_cast<std::uint32_t>(m_templateIndex));
    stream.Write(static_cast<std::uint8_t>(m_ossiaKind));
    for (int voice = 0; voice < kVoices; ++voice) {
        static const CMidiInstrument kDefault;
        // Each voice has a fixed place in the record, so an empty slot is written with the values
        // of a default instrument instead of being left out.
        const CMidiInstrument* instrument = m_voices[static_cast<size_t>(voice)];
        if (!instrument)
            instrument = &kDefault;
        stream.Write(instrument->GetPort());
        stream.Write(instrument->GetChannel());
        stream.Write(std::uint8_t(instrument->IsChannelFixed() ? 1 : 0));
        stream.Write(static_cast<std::uint32_t>(instrument->GetOwnTransposition()));
        stream.Write(instrument->GetOwnProgram());
        // Bit 1 announces a volume byte and bit 2 a pan byte. An instrument with a pan but no
        // volume writes 2 and then only the pan, which is what Read expects from these bits.
        stream.Write(std::uint8_t((instrument->HasVolume() ? 1 : 0) | (instrument->HasPan() ? 2 : 0)));
        if (instrument->HasVolume())
            stream.Write(static_cast<std::uint8_t>(instrument->GetVolume()));
        if (instrument->HasPan())
            stream.Write(static_cast<std::uint8_t>(instrument->GetPan()));
        stream.Write(std::uint8_t(instrument->GetOwnMute() ? 1 : 0));
        stream.Write(std::uint8_t(instrument->IsSoloInstrument() ? 1 : 0));
    }
    m_drumSet.Write(stream);
    stream.Write(static_cast<std::uint16_t>(m_measures.size()));
    // An empty slot is written as id 0, so that the measures after it come back at the same index.
    for (const CMeasure* measure : m_measures)
        stream.Write(measure ? measure->GetId() : 0u);
    stream.Write(static_cast<std::uint16_t>(spanners.size()));
    for (const CLongChunkData* data : spanners)
        stream.Write(data->GetId());
    if (!stream.EndRecord())
        return false;
    // The spanners' own records follow the staff's, and only once that one has been closed
    // successfully; the first failure ends the writing.
    for (CLongChunkData* data : spanners)
        if (!data->WriteRecord(stream))
            return false;
    return true;
}

// True as well for a staff without measures or with empty slots only. The spanners are not looked
// at.
bool CStaff::IsEmpty() const
{
    return std::all_of(m_measures.begin(), m_measures.end(),
                       [](const CMeasure* measure) { return !measure || measure->HoldsNoMusic(); });
}

bool CStaff::HasAnyShownMeasure() const
{
    return std::any_of(m_measures.begin(), m_measures.end(),
                       [](const CMeasure* measure) { return measure && measure->IsShown(); });
}

// A voice counts as shown when some measure in the range shows it, or when no measure there holds
// it at all. If measures 2 and 3 hold the voice and both hide it, the answer is false; if neither
// holds it, true. The range is clamped to the row, and an empty one gives true.
bool CStaff::IsVoiceShown(int voice, int first, int last) const
{
    if (voice < 0 || voice >= kVoices)
        return false;
    bool held = false;
    first = std::max(first, 0);
    last = std::min(last, GetMeasureCount() - 1);
    for (int y = first; y <= last; ++y) {
        const CMeasure* measure = m_measures[static_cast<size_t>(y)];
        if (!measure)
            continue;
        bool holds[kVoices], shown[kVoices];
        measure->GetVoiceVisibility(holds, shown);
        if (shown[voice])
            return true;
        held = held || holds[voice];
    }
    return !held;
}

// Takes the staff apart and removes it. With a removed list the spanners and the staff are
// appended to it and stay alive; without one they are deleted, and the caller must not touch the
// staff again.
void CStaff::DeleteContents(CScoreObjectList* removed)
{
    // Works on a copy of the row, so that a measure leaving the grid may change m_measures during
    // the loop.
    for (CMeasure* measure : std::vector<CMeasure*>(m_measures)) {
        if (!measure)
            continue;
        measure->ClearDirect(removed, false);
        measure->DetachFromGrid(removed);
    }
    // The loop counts on SetStaff(nullptr) taking the data off m_spanners: with a removed list
    // nothing is deleted here, and the list has to empty for the loop to end.
    while (!m_spanners.empty()) {
        CLongChunkData* data = m_spanners.back();
        data->SetStaff(nullptr);
        if (removed)
            removed->Append(data);
        else
            delete data;
    }
    if (m_manager)
        m_manager->TakeStaff(this);
    if (removed)
        removed->Append(this);
    else
        delete this;
}

// The staff may be gone when this returns, just as after DeleteContents.
void CStaff::DeleteIfEmpty(CScoreObjectList* removed)
{
    if (IsEmpty())
        DeleteContents(removed);
}

// Moves the measures' chunks as well as the spanners. Measures are paired by index, so what slot 4
// holds goes to slot 4 of the other staff.
void CStaff::MoveSpannersTo(CStaff* other)
{
    if (!other || other == this)
        return;
    // Changing a spanner's staff may alter m_spanners, so the loop runs over a copy; the clear
    // afterwards makes sure this staff lists none of them any more.
    for (CLongChunkData* data : std::vector<CLongChunkData*>(m_spanners))
        data->SetStaff(other);
    m_spanners.clear();
    for (int i = 0; i < GetMeasureCount(); ++i)
        if (CMeasure* measure = GetMeasureAt(i))
            measure->MoveAllChunksTo(other->GetMeasureAt(i));
}

// The value lives in each measure as parameter 0, with 1 and 2 used by the two setters below. The
// staff keeps no copy, so a measure added later does not get it from here.
void CStaff::SetSpaceAbove(std::int32_t value)
{
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->SetParam(0, value);
}

void CStaff::SetSpaceBelow(std::int32_t value)
{
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->SetParam(1, value);
}

void CStaff::SetLineDistance(std::int32_t value)
{
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->SetParam(2, value);
}

void CStaff::EnableClefPropagation()
{
    // The flag has to be set before DeriveClefLinks, which does nothing without it.
    m_clefPropagation = true;
    ClearClefLinks();
    DeriveClefLinks();
}

void CStaff::ClearClefLinks()
{
    for (CMeasure* measure : m_measures) {
        if (measure) {
            measure->SetStartClef(nullptr);
            measure->SetEndClef(nullptr);
        }
    }
}

void CStaff::DeriveClefLinks()
{
    if (!m_clefPropagation)
        return;
    // Each measure receives the clef in force and returns the one to carry to the next. An empty
    // slot is passed over and the clef carries on beyond it.
    CClefChunk* inForce = nullptr;
    for (CMeasure* measure : m_measures)
        if (measure)
            inForce = measure->RelinkClefs(inForce);
}

void CStaff::UpdateClefLinks()
{
    // Deriving sets every listed measure's links (one that stays is not touched), so nothing is cleared
    // first: a clef's lists change only where a measure's clef did, and a load that relinks its staves
    // twice does not take every measure out of its clef's lists and put it back.
    DeriveClefLinks();
}

// Chains the key signatures in measure order and gives the measures between them to the one
// before. With keys owned by measures 0 and 3, measures 1 and 2 join the first key, the two keys
// name each other as previous and next, and the second ends the chain. Measures ahead of the first
// owned key stay as they are.
void CStaff::RelinkKeySignatures()
{
    CKeySignatureChunk* previous = nullptr;
    for (CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        CKeySignatureChunk* key = measure->GetKeySignature();
        if (key && key->IsOwnedBy(measure)) {
            key->SetPrevious(previous);
            if (previous)
                previous->SetNext(key);
            previous = key;
        } else if (previous && key != previous) {
            previous->AddMeasure(measure);
        }
    }
    // The last key's next link is cleared, as it may still name a key that used to follow.
    if (previous)
        previous->SetNext(nullptr);
}

void CStaff::ClearDynamicsLinks()
{
    for (CMeasure* measure : m_measures) {
        if (measure) {
            measure->SetStartDynamics(nullptr);
            measure->SetEndDynamics(nullptr);
        }
    }
}

void CStaff::DeriveDynamicsLinks()
{
    CDynaSymbolChunk* inForce = nullptr;
    for (CMeasure* measure : m_measures)
        if (measure)
            inForce = measure->RelinkDynamics(inForce);
}

void CStaff::RelinkDynamics()
{
    // Every mark relinks the whole staff: an importer holding the staff relinks it once at the end.
    if (CSpannerRebuildHold::DeferDynamics(this))
        return;
    // Unlike UpdateClefLinks, this clears the links of every measure before deriving them again.
    ClearDynamicsLinks();
    DeriveDynamicsLinks();
}

void CStaff::RemoveRedundantKeySignatures()
{
    // Stays at the first key of a run of equal ones. For counts 2, 2, 2, 3 of one kind, the second
    // and third key are repeats that merge into the first, and the fourth becomes the key in
    // force.
    CKeySignatureChunk* inForce = nullptr;
    for (CMeasure* measure : std::vector<CMeasure*>(m_measures)) {
        CKeySignatureChunk* key = measure ? measure->GetKeySignature() : nullptr;
        // A measure that merely shares a key is skipped: each key is judged once, at the measure
        // that owns it.
        if (!key || !key->IsOwnedBy(measure))
            continue;
        if (!inForce || inForce->GetCount() != key->GetCount() || inForce->GetKind() != key->GetKind()) {
            inForce = key;
            continue;
        }
        // The repeat's measures go to the key in force; the last one out deletes the repeat.
        for (CMeasure* governed : std::vector<CMeasure*>(key->GetMeasures().measures())) {
            // The measure leaves the repeat before it joins the key in force. The loop runs over a
            // copy of the repeat's measures, since the list shrinks with each removal and goes
            // with the repeat at the end.
            key->RemoveMeasure(governed, true, nullptr);
            inForce->AddMeasure(governed);
        }
    }
    // The chain is linked anew because the remaining keys may still name deleted repeats as their
    // neighbours.
    RelinkKeySignatures();
}

void CStaff::RemoveRedundantClefs(CUndoTransaction* transaction)
{
    // While the flag is off DeriveClefLinks returns at once, so the links are not derived again
    // for each clef that goes.
    m_clefPropagation = false;
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->RemoveRedundantClefs(transaction);
    // Propagation is on afterwards, whatever it was before the call. The links must be derived
    // here, ahead of the loop below, because the pitches depend on the start clefs.
    EnableClefPropagation();
    // The clefs' deletions ran the pitch passes while the links were off: the columns read a missing
    // start clef as treble and entered their accidentals on the wrong steps.
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->RecomputePitches();
}
