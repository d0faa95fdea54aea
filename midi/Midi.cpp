/*
 * Holds a song as an ordered list of parts that it owns, and answers questions about tracks, time
 * and playback by walking that list. Measure and beat conversions go to the first part, which
 * stands for the whole song. Inserting or removing a part first stops a playback that is not
 * recording, then changes the list, renumbers the parts from there on and tells the document's
 * views. Playback goes through one run, either lent by a caller or made on demand by the
 * registered factory and then owned. Instruments, object ids, undo and view notices come from the
 * document host while one is bound.
 */
#include "midi/Midi.h"

#include "elements/OpMidiDivisionChg.h"
#include "elements/UndoTransaction.h"
#include "host/MidiChannelRouting.h"
#include "host/ScoreHost.h"
#include "host/SoundHost.h"
#include "midi/MetaEvent.h"
#include "midi/MidiHints.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSongHost.h"
#include "midi/MidiStyles.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTwinBuilder.h"
#include "midi/TrackEvent.h"
#include "score/Score.h"

#include <algorithm>

using namespace vl::midi;

namespace {
constexpr int kMaxTransposition = 24;
constexpr DWORD kFullVolume = 65535;
constexpr int kMaxTicksPerQuarter = 65535;
// Not owned here. While it is null, a song makes no run of its own and the start methods do
// nothing unless a run was lent to it.
IMidiPlayRunFactory* g_playRunFactory = nullptr;
} // namespace

namespace vl::midi {

IMidiPlayRunFactory* GetPlayRunFactory()
{
    return g_playRunFactory;
}

void SetPlayRunFactory(IMidiPlayRunFactory* factory)
{
    g_playRunFactory = factory;
}

} // namespace vl::midi

CMidi::CMidi()
{
    // The volume arrays are the members without a default initializer, so they must be filled here
    // before anyone reads them.
    m_volumeLeft.fill(kFullVolume);
    m_volumeRight.fill(kFullVolume);
}

CMidi::~CMidi()
{
    // The run stops (or leaves the playback window) before anything it walks goes away.
    DeletePlayRun();
    // A preview can use the song without being its run, so it is ended separately, while the parts
    // still exist.
    if (g_playRunFactory)
        g_playRunFactory->EndPreviewOfSong(this);
    // The events go before the instruments they play.
    deleteAllParts();
    delete m_tempoEvent;
    m_tempoEvent = nullptr;
    // The list may have been bound to another song since, and that newer binding must survive this
    // destructor.
    if (m_boundList && m_boundList->GetSong() == this)
        m_boundList->SetOwnSong(nullptr);
}

void CMidi::SetDocument(IMidiSongHost* host)
{
    StopUnlessRecording();
    // The host changes before the parts go, so the removal notices and the id of a newly made
    // tempo event go through the new document.
    m_host = host;
    if (CMidiInstrumentList* list = host ? host->GetInstrumentList() : nullptr) {
        list->SetOwnSong(this);
        // Remembered so that the destructor can take the song's pointer out of the list.
        m_boundList = list;
    }
    RemoveAllParts();
    // Set directly rather than through ApplyTicksPerQuarter, because no part is left whose events
    // would need redistributing.
    m_ticksPerQuarter = kDefaultTicksPerQuarter;
}

void CMidi::AttachScore(CScore* score)
{
    if (m_playControl && m_playControl->IsPlaying() && !m_playControl->IsRecording())
        m_playControl->StopAndRewind();
    if (score == GetScore())
        return;
    // The link comes before SetDocument: that call ends in EnsureTempoEvent, which reads the
    // default tempo from the linked score when it has to create the event.
    LinkPeer(score);
    // A null score ends here, before SetDocument, so detaching does not clear the parts or change
    // the resolution.
    if (!score)
        return;
    SetDocument(score->GetDocument() ? score->GetDocument()->GetMidiSongHost() : nullptr);
    score->ApplyOutputVolumes(*this);
    MidiTwinsEnabled = true;
    BuildMidiSong(*score, *this);
    // The plug-ins are set up per channel: while they play, channels stay where they are.
    SetChannelsLocked(vl::sound::IsNativeSoundsPlayerCurrent());
}

CScore* CMidi::GetScore() const
{
    // The cast gives null both without a peer and for a peer that is not a score.
    return dynamic_cast<CScore*>(GetPeer());
}

CUndoTransaction* CMidi::GetUndoTransaction() const
{
    return m_host ? m_host->GetUndoTransaction() : nullptr;
}

std::uint32_t* CMidi::GetNextIdCounter() const
{
    return m_host ? m_host->GetNextIdCounter() : nullptr;
}

std::uint32_t CMidi::AllocateObjectId()
{
    std::uint32_t* counter = GetNextIdCounter();
    // The counter holds the last id handed out: a counter at 7 becomes 8 and 8 is returned. The 0
    // returned without a document is therefore not unique.
    return counter ? ++*counter : 0;
}

CMidiPart* CMidi::GetPart(int index) const
{
    return index >= 0 && index < GetPartCount() ? m_parts[static_cast<size_t>(index)] : nullptr;
}

int CMidi::IndexOfPart(const CMidiPart* part) const
{
    auto at = std::find(m_parts.begin(), m_parts.end(), part);
    // Null and unknown parts both give -1, which the callers use as their membership test.
    return part && at != m_parts.end() ? static_cast<int>(at - m_parts.begin()) : -1;
}

CMidiPart* CMidi::FindPartById(std::uint32_t id) const
{
    for (CMidiPart* part : m_parts)
        if (part && part->GetId() == id)
            return part;
    return nullptr;
}

CMidiPart* CMidi::GetPrevPart(const CMidiPart* part) const
{
    // Null means "before the beginning" of a backward walk, so it yields the last part;
    // GetNextPart mirrors this with the first.
    if (!part)
        return GetPart(GetPartCount() - 1);
    const int index = IndexOfPart(part);
    return index > 0 ? GetPart(index - 1) : nullptr;
}

CMidiPart* CMidi::GetNextPart(const CMidiPart* part) const
{
    if (!part)
        return GetPart(0);
    const int index = IndexOfPart(part);
    // An unknown part has index -1, and without the check -1 + 1 would restart the walk at part 0.
    return index >= 0 ? GetPart(index + 1) : nullptr;
}

CMidiTrack* CMidi::GetFirstTrack() const
{
    CMidiPart* first = GetPart(0);
    return first ? first->GetFirstTrack() : nullptr;
}

CMidiTrack* CMidi::GetPrevTrack(const CMidiTrack* track) const
{
    // Steps back within the track's own part first, then through earlier parts, skipping those
    // without tracks. Null starts at the song's last track. A track that has no part, or that its
    // part does not list, ends the walk with null.
    CMidiPart* part = nullptr;
    if (track) {
        part = track->GetPart();
        const int index = part ? part->IndexOfTrack(track) : -1;
        if (index < 0)
            return nullptr;
        if (index > 0)
            return part->GetTrack(index - 1);
    }
    // With part still null, the first GetPrevPart call yields the last part. Later the loop stops
    // on null before it could pass null again and wrap round.
    for (part = GetPrevPart(part); part; part = GetPrevPart(part))
        if (part->GetTrackCount() > 0)
            return part->GetTrack(part->GetTrackCount() - 1);
    return nullptr;
}

CMidiTrack* CMidi::GetNextTrack(const CMidiTrack* track) const
{
    CMidiPart* part = nullptr;
    if (track) {
        part = track->GetPart();
        const int index = part ? part->IndexOfTrack(track) : -1;
        if (index < 0)
            return nullptr;
        if (index + 1 < part->GetTrackCount())
            return part->GetTrack(index + 1);
    }
    // Reached from the last track of a part, or from null to begin at the first part. Empty parts
    // are passed over, so a walk that starts with null and feeds back each result visits the
    // tracks in song order.
    for (part = GetNextPart(part); part; part = GetNextPart(part))
        if (part->GetTrackCount() > 0)
            return part->GetFirstTrack();
    return nullptr;
}

void CMidi::RenumberTracksFrom(int partIndex)
{
    partIndex = std::max(partIndex, 0);
    for (int i = partIndex; i < GetPartCount(); ++i) {
        CMidiPart* part = m_parts[static_cast<size_t>(i)];
        CMidiPart* prev = GetPart(i - 1);
        part->m_index = i;
        // Each number builds on the part before, so parts of 2, 3 and 1 tracks start at 0, 2 and
        // 5. The parts before partIndex must already be right, so start at the earliest part that
        // changed.
        if (prev)
            part->m_firstTrackNumber = prev->m_firstTrackNumber + prev->GetTrackCount();
        else
            part->m_firstTrackNumber = 0;
    }
}

bool CMidi::InsertPart(int index, CMidiPart* part)
{
    // A part may be listed once only, since the song deletes every entry. On false the caller
    // still owns the part; on true the song does.
    if (!part || IndexOfPart(part) >= 0)
        return false;
    StopUnlessRecording();
    index = std::clamp(index, 0, GetPartCount());
    m_parts.insert(m_parts.begin() + index, part);
    // The numbers are put right before the views are told, so a view that reacts at once reads
    // valid ones.
    RenumberTracksFrom(index);
    CMidiPartInsertHint hint(part);
    NotifyViews(kPartInserted, &hint);
    return true;
}

CMidiPart* CMidi::CreatePart(int index)
{
    auto* part = new CMidiPart(AllocateObjectId(), this);
    if (!InsertPart(index, part)) {
        delete part;
        return nullptr;
    }
    // Runs after the insertion, when the part already has its place and track numbers in the song
    // and the views know of it.
    part->Reset();
    return part;
}

void CMidi::RemovePart(CMidiPart* part, bool destroy)
{
    const int index = IndexOfPart(part);
    if (index < 0)
        return;
    StopUnlessRecording();
    const std::uint32_t id = part->GetId();
    {
        // The first notice goes out while the part is still listed and numbered. The second
        // follows the erasure and renumbering but precedes the delete, so the pointer in its hint
        // is still valid.
        CMidiPartRemoveHint hint(kPartRemoving, part, id);
        NotifyViews(kPartRemoving, &hint);
    }
    m_parts.erase(m_parts.begin() + index);
    RenumberTracksFrom(index);
    {
        CMidiPartRemoveHint hint(kPartRemoved, part, id);
        NotifyViews(kPartRemoved, &hint);
    }
    // With destroy false the part passes to the caller, who must delete it or insert it again.
    if (destroy)
        delete part;
}

void CMidi::RemoveAllParts()
{
    while (!m_parts.empty())
        RemovePart(m_parts.front(), true);
    // If the tempo event was forgotten along with its measure, a new one is made here, so the song
    // keeps a tempo even without parts.
    EnsureTempoEvent();
}

void CMidi::deleteAllParts()
{
    while (!m_parts.empty()) {
        CMidiPart* part = m_parts.back();
        // Taken off the list before the delete, so nothing called from the part's destructor finds
        // a dying part there. Unlike RemovePart, this sends no notices and renumbers nothing.
        m_parts.pop_back();
        delete part;
    }
}

void CMidi::SetTicksPerQuarter(CUndoTransaction* undo, int ticksPerQuarter)
{
    // A resolution of 0 would make every bar empty; beyond 16 bits no MIDI file can carry it.
    if (ticksPerQuarter < 1 || ticksPerQuarter > kMaxTicksPerQuarter || ticksPerQuarter == m_ticksPerQuarter)
        return;
    StopUnlessRecording();
    if (!GetPeer()) {
        // No event may fall beyond the last system under the new bar lengths.
        for (CMidiPart* part : m_parts) {
            // The end time stays in ticks while the systems change length. If four systems shrink
            // from 480 to 240 ticks each, an end at 1920 leaves 1920 - 960 = 960 ticks uncovered,
            // and four more systems of 240 are appended. If they grow, the remainder is not
            // positive and none are added.
            long long left = part->GetEndTime();
            CMidiSystem* last = nullptr;
            for (CMidiSystem* system = part->GetFirstSystem(); system; system = system->GetNext()) {
                left -= system->GetDurationAt(ticksPerQuarter);
                last = system;
            }
            const int length = last ? last->GetDurationAt(ticksPerQuarter) : 0;
            // A length below 1 would never use up the remainder, so the loop is skipped then; the
            // guard also caps the number of systems added per part.
            for (int guard = 0; length >= 1 && left > 0 && guard < 100000; ++guard) {
                int values[4];
                last->GetTimeSignature(values);
                // Each new system copies the time signature of the original last one, which is
                // what makes the fixed length correct for all of them.
                part->AppendSystem(true)->SetTimeSignature(values[0], values[1], values[2], values[3]);
                left -= length;
            }
        }
    }
    if (undo) {
        undo->Begin(0);
        undo->Execute(new COpMidiDivisionChg(this, ticksPerQuarter));
        undo->End();
    } else {
        ApplyTicksPerQuarter(ticksPerQuarter);
    }
}

void CMidi::ApplyTicksPerQuarter(int ticksPerQuarter)
{
    if (ticksPerQuarter < 1 || ticksPerQuarter == m_ticksPerQuarter)
        return;
    const int old = m_ticksPerQuarter;
    // Stored before the parts are visited, so a part that asks the song reads the new resolution;
    // the old one is passed along because it can no longer be asked for.
    m_ticksPerQuarter = ticksPerQuarter;
    for (CMidiPart* part : m_parts)
        part->ChangeDivision(old, ticksPerQuarter);
}

int CMidi::GetEndTime() const
{
    int end = 0;
    for (CMidiPart* part : m_parts)
        end = std::max(end, part->GetEndTime());
    return end;
}

int CMidi::GetMeasureCount() const
{
    CMidiPart* first = GetPart(0);
    if (!first)
        return 0;
    int measure = 0, beat = 0, tick = 0;
    first->SplitTime(GetEndTime(), &measure, &beat, &tick);
    // A started measure counts as a whole one: an end exactly on the start of measure index 4
    // gives 4, and one tick later gives 5.
    return measure + (beat != 0 || tick != 0 ? 1 : 0);
}

int CMidi::GetNoteValueTicks(int code) const
{
    if (code == 1)
        return 8 * m_ticksPerQuarter;
    if (code < 2 || code > 30)
        return code < 2 ? 8 * m_ticksPerQuarter : 0;
    // Each code halves the one before. At 120 ticks per quarter, code 2 gives 480, code 4 gives
    // 120 and code 7 gives 15. The limit of 30 keeps the shift within an int, and high codes round
    // down to 0.
    return 4 * m_ticksPerQuarter / (1 << (code - 2));
}

int TicksToMilliseconds(int ticksPerQuarter, int ticks, int microsecondsPerQuarter)
{
    if (ticksPerQuarter == 0)
        return 0;
    // The product is formed in 64 bits because it soon exceeds an int: 480 ticks at 500000
    // microseconds and 120 ticks per quarter is 240000000 / 120 / 1000 = 2000 ms.
    const long long value = static_cast<long long>(ticks) * microsecondsPerQuarter / ticksPerQuarter / 1000;
    return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

int CMidi::TicksToMilliseconds(int ticks) const
{
    // One tempo, that of the song's own event, is applied to the whole count; tempo changes later
    // in the song are not followed. The fallback of 500000 microseconds equals 120 quarters per
    // minute.
    const long long perQuarter = m_tempoEvent ? m_tempoEvent->GetMicrosecondsPerQuarter() : 500000;
    const long long value = static_cast<long long>(ticks) * perQuarter / m_ticksPerQuarter / 1000;
    return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

void CMidi::SplitTime(int tick, int* measure, int* beat, int* tickInBeat) const
{
    if (CMidiPart* first = GetPart(0)) {
        first->SplitTime(tick, measure, beat, tickInBeat);
        return;
    }
    *measure = 0;
    *beat = 0;
}

int CMidi::JoinTime(int measure, int beat, int tick) const
{
    CMidiPart* first = GetPart(0);
    return first ? first->JoinTime(measure, beat, tick) : 0;
}

int CMidi::ParseTimeText(const CString& text) const
{
    CMidiPart* first = GetPart(0);
    return first ? first->ParseTime(text) : 0;
}

CString CMidi::FormatTime(int tick) const
{
    CMidiPart* first = GetPart(0);
    return first ? first->FormatTime(tick) : CString();
}

CMidiTempo* CMidi::FindTempoAt(int tick) const
{
    CMidiTrack* track = GetFirstTrack();
    // Tempo events are looked up in the song's first track alone. The cast relies on the search
    // being limited to tempo meta events.
    return track ? static_cast<CMidiTempo*>(track->FindLastEventBefore(tick, kMeta, kMetaTempo)) : nullptr;
}

void CMidi::EnsureTempoEvent()
{
    if (!m_tempoEvent) {
        // These values stand when there is no score to supply its own default tempo.
        std::uint16_t beat = 4, bpm = 120;
        std::uint8_t dots = 0;
        if (const CScore* score = GetScore())
            score->GetDefaultTempo(beat, dots, bpm);
        m_tempoEvent = new CMidiTempo(AllocateObjectId());
        m_tempoEvent->SetBeatsPerMinute(ConvertTempoToQuarters(beat, dots, bpm));
    }
    // Without a peer the event is kept by the song alone and is not placed in a measure here.
    if (!GetPeer())
        return;
    CMidiTrack* track = GetFirstTrack();
    CMidiMeasure* first = track ? track->GetFirstMeasure() : nullptr;
    // After parts or measures were changed, the event may sit in a measure that is no longer the
    // first. It has to leave that one before it joins another.
    if (m_tempoEvent->GetMeasure() && m_tempoEvent->GetMeasure() != first)
        m_tempoEvent->DetachFromMeasure(m_tempoEvent->GetMeasure(), false);
    m_tempoEvent->SetTimes(0);
    if (!first)
        return;
    // An event already in the right measure is moved to its place for tick 0; adding it again
    // would list it twice.
    if (m_tempoEvent->GetMeasure() == first)
        first->RepositionEvent(m_tempoEvent);
    else
        first->AddEvent(m_tempoEvent);
}

void CMidi::ForgetTempoEvent(const CMidiTempo* event)
{
    // Clearing the pointer keeps the destructor from deleting the event as well and lets
    // EnsureTempoEvent create another. Other tempo events are ignored.
    if (event == m_tempoEvent)
        m_tempoEvent = nullptr;
}

void CMidi::SetPlayRange(int firstMeasure, int lastMeasure, bool wholeSong)
{
    m_rangeFirstMeasure = firstMeasure;
    m_rangeLastMeasure = lastMeasure;
    m_wholeSong = wholeSong;
}

int CMidi::GetPlayRangeStartTime() const
{
    if (m_wholeSong || m_parts.empty())
        return 0;
    const int count = GetMeasureCount();
    if (count < 1)
        return -1;
    // The two ends may come in either order and beyond the song. With 4 measures, a range of 5 and
    // 2 starts at measure 2 and, in GetPlayRangeEndTime, ends with measure 3.
    const int measure = std::min(std::max(std::min(m_rangeFirstMeasure, m_rangeLastMeasure), 0), count - 1);
    return JoinTime(measure, 0, 0);
}

int CMidi::GetPlayRangeEndTime() const
{
    if (m_wholeSong)
        return GetEndTime() + 1;
    const int count = GetMeasureCount();
    if (count < 1)
        return -1;
    const int measure = std::clamp(std::max(m_rangeFirstMeasure, m_rangeLastMeasure), 0, count - 1);
    // The end is the start of the measure after the last one played, so that measure is included
    // in full.
    return JoinTime(measure + 1, 0, 0);
}

void CMidi::SetSnapCommand(int command)
{
    struct Snap
    {
        int command;
        int code; // 0: no snap
        bool triplet;
    };
    static constexpr Snap kSnaps[] = {
        {22401, 0, false}, {22402, 2, false}, {22403, 3, false}, {22404, 5, false}, {22405, 5, true},
        {22406, 4, false}, {22407, 6, false}, {22408, 6, true},  {22409, 7, false}, {22410, 7, true}};
    // An unlisted command falls back to code 9, which is 480 / 128 = 3 ticks at 120 ticks per
    // quarter.
    Snap snap{command, 9, false};
    for (const Snap& entry : kSnaps)
        if (entry.command == command)
            snap = entry;
    m_snapCommand = command;
    if (snap.code == 0) {
        m_snapTicks = 1;
        return;
    }
    const int ticks = GetNoteValueTicks(snap.code);
    // A triplet step is two thirds of the plain one: at 120 ticks per quarter, command 22405 turns
    // 60 ticks into 40. The result reflects the resolution at the time of this call.
    m_snapTicks = snap.triplet ? ticks * 2 / 3 : ticks;
}

DWORD CMidi::GetDeviceVolumeLeft(int device) const
{
    return device >= 0 && device < kDeviceCount ? m_volumeLeft[static_cast<size_t>(device)] : 0;
}

DWORD CMidi::GetDeviceVolumeRight(int device) const
{
    return device >= 0 && device < kDeviceCount ? m_volumeRight[static_cast<size_t>(device)] : 0;
}

void CMidi::SetDeviceVolumeLeft(DWORD volume, int device)
{
    if (device >= 0 && device < kDeviceCount)
        m_volumeLeft[static_cast<size_t>(device)] = volume;
}

void CMidi::SetDeviceVolumeRight(DWORD volume, int device)
{
    if (device >= 0 && device < kDeviceCount)
        m_volumeRight[static_cast<size_t>(device)] = volume;
}

void CMidi::SetTransposition(int semitones)
{
    m_transposition = std::clamp(semitones, -kMaxTransposition, kMaxTransposition);
}

void CMidi::SetPlayControl(IMidiPlayControl* control)
{
    if (control == m_playControl)
        return;
    // Releases the old run only if the song made it; the new one is borrowed, so the ownership
    // flag is then cleared.
    DeletePlayRun();
    m_playControl = control;
    m_ownsPlayRun = false;
}

IMidiPlayControl* CMidi::GetPlayRun(bool)
{
    // A lent run takes precedence over the factory. Only a run created here is marked as owned.
    if (!m_playControl && g_playRunFactory) {
        m_playControl = g_playRunFactory->CreatePlayRun(this);
        m_ownsPlayRun = m_playControl != nullptr;
    }
    return m_playControl;
}

void CMidi::DeletePlayRun()
{
    IMidiPlayControl* run = m_playControl;
    const bool owned = m_ownsPlayRun;
    // The members are cleared before the release, so a call back into the song while the run shuts
    // down finds no run and cannot release it twice.
    m_playControl = nullptr;
    m_ownsPlayRun = false;
    if (run && owned)
        run->Release();
}

bool CMidi::IsPlaying() const
{
    return m_playControl && m_playControl->IsPlaying();
}

bool CMidi::IsRecording() const
{
    return m_playControl && m_playControl->IsRecording();
}

bool CMidi::IsRecordArmed() const
{
    return m_host && m_host->IsRecordArmed();
}

bool CMidi::IsPaused() const
{
    return m_playControl && m_playControl->IsPaused();
}

bool CMidi::CanSeekWhilePlaying() const
{
    return m_playControl && m_playControl->CanSeekWhilePlaying();
}

void CMidi::StartPlayback()
{
    if (IMidiPlayControl* run = GetPlayRun())
        run->Start(false);
}

void CMidi::StartPlaybackLinear()
{
    if (IMidiPlayControl* run = GetPlayRun())
        run->Start(true);
}

bool CMidi::StartRecording(int mode)
{
    IMidiPlayControl* run = GetPlayRun(true);
    return run && run->StartRecording(mode);
}

void CMidi::PausePlayback()
{
    if (m_playControl && m_playControl->IsPlaying())
        m_playControl->Pause();
}

void CMidi::StopPlayback()
{
    if (m_playControl)
        m_playControl->StopAndRewind();
    // Done even without a run, because notes played by other means may still be held by the pedal.
    GetInstrumentList()->SendSustainOffAll();
}

void CMidi::StopUnlessRecording()
{
    // A recording is left running on purpose, so code that edits the song after this call must
    // cope with a live run.
    if (m_playControl && m_playControl->IsPlaying() && !m_playControl->IsRecording())
        m_playControl->StopAndRewind();
}

void CMidi::OnEventRemoved(const CMidiTrackEvent* event)
{
    if (m_playControl)
        m_playControl->OnEventRemoved(event);
}

void CMidi::OnTrackRemoved(const CMidiTrack* track)
{
    if (m_playControl)
        m_playControl->OnTrackRemoved(track);
}

void CMidi::OnTrackAdded(CMidiTrack* track)
{
    if (m_playControl)
        m_playControl->OnTrackAdded(track);
}

void CMidi::CommitAllChanges(bool full)
{
    for (CMidiPart* part : m_parts)
        part->GetPendingUpdates().Commit(full);
}

void CMidi::NotifyViews(DWORD code, CHint* hint)
{
    if (m_host)
        m_host->NotifyMidiViews(nullptr, code, hint);
}

void CMidi::forEachChild(const std::function<void(CMidiRangeSelectionObject&)>& visit)
{
    for (CMidiPart* part : m_parts)
        if (part)
            visit(*part);
}

void CMidi::RepaginateScore()
{
    if (CScore* score = GetScore())
        score->Repaginate(nullptr);
}

// ---- Instruments

CMidiInstrumentList* CMidi::GetInstrumentList()
{
    // Looked up afresh on each call: the document's list wins, then the one given to the song,
    // then a private one made on first need. The result is therefore never null.
    if (CMidiInstrumentList* list = m_host ? m_host->GetInstrumentList() : nullptr)
        return list;
    if (m_ownInstruments)
        return m_ownInstruments;
    if (!m_privateInstruments) {
        m_privateInstruments = std::make_unique<CMidiInstrumentList>(nullptr);
        m_privateInstruments->SetOwnSong(this);
    }
    return m_privateInstruments.get();
}

void CMidi::SetOwnInstrumentList(CMidiInstrumentList* list)
{
    // The song borrows this list and does not delete it, so it must outlive its use here.
    m_ownInstruments = list;
    if (list) {
        list->SetOwnSong(this);
        m_boundList = list;
    }
}

CMidiInstrument* CMidi::CreateInstrument()
{
    return GetInstrumentList()->CreateInstrument();
}

CMidiInstrument* CMidi::CreateInstrumentForChannel(int channel)
{
    if (channel < 0 || channel > 15)
        return nullptr;
    CMidiInstrument* instrument = CreateInstrument();
    IMidiChannelRouter* router = vl::midi::GetChannelRouter();
    // The router can report a negative default port, which is replaced by port 0 before it is
    // stored as unsigned.
    const int port = router ? std::max(router->GetDefaultOutputPort(), 0) : 0;
    instrument->SetProgram(0);
    instrument->SetOwnTransposition(0);
    instrument->SetPort(static_cast<std::uint32_t>(port));
    instrument->SetChannel(static_cast<std::uint8_t>(channel));
    // Without a router the General MIDI drum channel stands in for the device's own answer.
    instrument->SetPercussion(router ? router->IsDrumChannel(port, channel) : channel == 9);
    instrument->SetChannelFixed(true);
    return instrument;
}

bool CMidi::UpdateChannelRouting()
{
    return GetInstrumentList()->UpdateRouting();
}

void CMidi::SplitTracksByChannel(bool split)
{
    // The flag starts out true, so nothing is split until SetTracksSplit(false) has been called.
    // It is then set whatever the value of split, and a second call has no effect.
    if (m_tracksSplit)
        return;
    for (CMidiPart* part : m_parts)
        part->SplitFirstTrackByChannel(split);
    m_tracksSplit = true;
}

void CMidi::SetDrumTrackPart(CMidiPart* part)
{
    // A part outside this song counts as no part, so all automatic drum tracks are removed.
    if (IndexOfPart(part) < 0)
        part = nullptr;
    for (CMidiPart* other : m_parts)
        if (other != part)
            if (CMidiTrack* drums = other->GetExistingAutoDrumTrack())
                other->RemoveTrack(drums, true);
    if (part)
        part->GetAutoDrumTrack();
}

void CMidi::SetChannelsLocked(bool lock)
{
    m_channelsLocked = lock;
    // Unlocking just clears the flag; instruments fixed by an earlier lock stay fixed.
    if (!lock)
        return;
    for (CMidiTrack* track = GetNextTrack(nullptr); track; track = GetNextTrack(track))
        for (const auto& [instrument, count] : track->GetNoteInstruments())
            instrument->SetChannelFixed(true);
}

CMidiStylesGroup& CMidi::GetStylesGroup()
{
    if (!m_styles)
        m_styles = std::make_unique<CMidiStylesGroup>();
    return *m_styles;
}

void CMidi::AddStyle(CMidiStyle* style)
{
    if (!style)
        return;
    // Every part's and track's group exists before the style joins, so that none copies it in twice.
    for (int p = 0; p < GetPartCount(); ++p) {
        CMidiPart* part = GetPart(p);
        part->GetStylesGroup();
        for (int t = 0; t < part->GetTrackCount(); ++t)
            part->GetTrack(t)->GetStylesGroup();
    }
    // The song's reference keeps the style while the others take theirs.
    GetStylesGroup().AddStyle(style);
    for (int p = 0; p < GetPartCount(); ++p) {
        CMidiPart* part = GetPart(p);
        part->GetStylesGroup().AddStyle(style);
        for (int t = 0; t < part->GetTrackCount(); ++t)
            part->GetTrack(t)->GetStylesGroup().AddStyle(style);
    }
    InvalidateAllMeasures();
}

void CMidi::RemoveStyle(int key)
{
    CMidiStyle* style = GetStylesGroup().FindStyle(key);
    if (!style)
        return;
    // Keeps the style alive while the groups drop theirs, tracks first, then parts, then the song.
    // Otherwise the last group could destroy it before the measures are marked.
    style->AddReference();
    for (int p = 0; p < GetPartCount(); ++p) {
        CMidiPart* part = GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t)
            if (CMidiStylesGroup* group = part->GetTrack(t)->FindStylesGroup())
                group->RemoveStyle(key);
        if (CMidiStylesGroup* group = part->FindStylesGroup())
            group->RemoveStyle(key);
    }
    GetStylesGroup().RemoveStyle(key);
    InvalidateAllMeasures();
    // The last reference goes after the measures were marked: what the style generated goes with it.
    style->ReleaseReference();
}

void CMidi::InvalidateAllMeasures()
{
    for (int p = 0; p < GetPartCount(); ++p) {
        CMidiPart* part = GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t)
            for (CMidiMeasure* measure = part->GetTrack(t)->GetFirstMeasure(); measure;
                 measure = measure->GetNext())
                measure->Invalidate(false);
    }
}

void CMidi::RenderAllParts()
{
    InvalidateAllMeasures();
    for (int p = 0; p < GetPartCount(); ++p)
        GetPart(p)->GetPendingUpdates().Commit(false);
}
