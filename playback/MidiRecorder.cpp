/*
 * Turns short MIDI messages from the record buffer into notes, controllers and other track events
 * of the song. Begin chooses the undo transaction and empties the per-take tables; Drain then
 * shifts each record to song time and hands it to ProcessInput, which picks a target track and an
 * instrument. A note-on only waits in m_held, and its note-off works out the length and inserts
 * the note, while other messages go in at once. The edits share m_transaction, which spans the
 * whole take except in step time, where it opens and closes around each step. Targets must be set
 * before input arrives, because without one the messages are dropped.
 */
#include "playback/MidiRecorder.h"

#include "dialogs/StepRecWnd.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/OpMidiEvent.h"
#include "midi/OpMidiInstrument.h"
#include "midi/OpMidiSystem.h"
#include "midi/TrackEvent.h"
#include "playback/MidiChannelRouter.h"
#include "playback/MidiPlayRun.h"
#include "playback/MidiPlayback.h"
#include "playback/RecordingSettings.h"
#include "playback/TimerLibrary.h"
#include "playback/VirtualDrumKit.h"
#include "score/Staff.h"

#include <algorithm>

namespace {

// Channels count from 0 here, so 9 is the General MIDI drum channel usually called channel 10.
constexpr int kDrumChannel = 9;
constexpr int kVoices = 4;

// Note values of the step commands 310-322, as fractions of a quarter.
constexpr struct
{
    // Indexed by command id minus 310, so the 13 entries must stay in step with the ids below
    // kStepUndo (323). At 480 ticks per quarter {2, 3} gives 320 ticks, {3, 2} gives 720 and {1,
    // 16} gives 30.
    int numerator, denominator;
} kNoteValues[] = {{2, 3}, {2, 6}, {2, 12}, {3, 1}, {3, 2}, {3, 4}, {4, 1},
                   {2, 1}, {1, 1}, {1, 2},  {1, 4}, {1, 8}, {1, 16}};

CMidiChannelRouter* router()
{
    CMidiPlayback* window = CMidiPlayback::Instance();
    return window ? window->GetRouter() : nullptr;
}

// Voice 0 is also the answer when there is no track or staff, or when all four slots are taken, so
// the result does not prove that the voice is free.
int firstFreeVoice(const CMidiTrack* track)
{
    const CStaff* staff = track ? track->GetStaff() : nullptr;
    if (!staff)
        return 0;
    for (int voice = 0; voice < kVoices; ++voice)
        if (!staff->GetVoiceSlot(voice))
            return voice;
    return 0;
}

} // namespace

CMidiRecorder::CMidiRecorder(CMidiPlayRun* run)
    : m_run(run), m_buffer(CTimerLibrary::AllocCircularBuffer(kBufferRecords))
{
}

CMidiRecorder::~CMidiRecorder()
{
    if (m_active)
        End();
    if (m_buffer)
        CTimerLibrary::FreeCircularBuffer(m_buffer);
}

CMidi* CMidiRecorder::song() const
{
    return m_run ? m_run->GetSong() : nullptr;
}

void CMidiRecorder::ClearBuffer()
{
    if (m_buffer)
        CTimerLibrary::ClearCircularBuffer(m_buffer);
}

// ---- targets

void CMidiRecorder::SetSingleTarget(CMidiTrack* track)
{
    // A null track leaves the list empty, and ProcessInput then ignores input.
    m_targets.clear();
    if (track)
        m_targets.push_back({track, kNoLimit, firstFreeVoice(track)});
}

void CMidiRecorder::SetTargets(const std::vector<CMidiTrack*>& tracks, const std::vector<int>& limits)
{
    m_targets.clear();
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (!tracks[i])
            continue;
        // Tracks without a limit of their own get 128, which is above the highest note number, so
        // they accept whatever reaches them.
        const int limit = i < limits.size() ? limits[i] : kNoLimit;
        // For a track without a staff this field holds a free channel number instead of a staff
        // voice.
        const int voice = tracks[i]->GetStaff() ? firstFreeVoice(tracks[i]) : FindFreeChannel();
        m_targets.push_back({tracks[i], limit, voice});
    }
}

void CMidiRecorder::RemoveTarget(const CMidiTrack* track)
{
    std::erase_if(m_targets, [track](const Target& t) { return t.track == track; });
    CMidiPlayback* window = CMidiPlayback::Instance();
    // StopPlayback acts on the run attached to the window, so it is called only when that is this
    // recorder's run.
    if (m_targets.empty() && m_active && window && window->GetAttachedRun() == m_run)
        window->StopPlayback();
}

void CMidiRecorder::SetTargetVoice(const CMidiTrack* track, int voice)
{
    for (Target& t : m_targets)
        if (t.track == track)
            t.voice = voice;
}

int CMidiRecorder::GetTargetVoice(int index) const
{
    return index >= 0 && index < int(m_targets.size()) ? m_targets[size_t(index)].voice : -1;
}

const CMidiRecorder::Target& CMidiRecorder::targetFor(int note) const
{
    // The order of the targets decides: with limits 59 and 128, note 59 goes to the first and note
    // 60 to the second. With limits 59 and 80, note 100 matches neither and falls to the last. The
    // list must not be empty, which ProcessInput checks before it calls.
    note = std::clamp(note, 0, 127);
    for (const Target& t : m_targets)
        if (t.limit >= note)
            return t;
    return m_targets.back();
}

int CMidiRecorder::FindFreeChannel() const
{
    CMidi* s = song();
    if (!s || s->GetScore())
        return 0;
    std::array<bool, 16> used{};
    // The mask keeps the index inside the 16 entries. If every channel but 9 is in use, the result
    // is 0.
    for (const CMidiInstrument* instrument : s->GetInstrumentList()->GetInstruments())
        used[instrument->GetChannel() & 15] = true;
    for (int channel = 0; channel < 16; ++channel)
        if (channel != kDrumChannel && !used[size_t(channel)])
            return channel;
    return 0;
}

int CMidiRecorder::GetThruPort() const
{
    if (m_mode != kDrumKit)
        return 255;
    const CMidiChannelRouter* r = router();
    return r ? r->GetDefaultPort() : 0;
}

int CMidiRecorder::GetThruChannel() const
{
    if (m_mode != kDrumKit)
        return 255;
    const CMidiChannelRouter* r = router();
    const CMidiDeviceEntry* device = r ? r->GetDevice(r->GetDefaultPort()) : nullptr;
    // Without a device the loop does not run and channel 9 is the fallback.
    for (int channel = 0; device && channel < 16; ++channel)
        if (device->IsDrumChannel(channel))
            return channel;
    return kDrumChannel;
}

int CMidiRecorder::GetCountInOffset(int mode) const
{
    CMidi* s = song();
    // Step time and synchro start have no count-in. Otherwise the length comes from the first
    // system: 2 bars of 1920 ticks give -3840.
    const int bars =
        mode == kStepTime || CRecordingSettings::GetSynchroStart() ? 0 : CRecordingSettings::GetCountInBars();
    if (bars <= 0 || !s || m_targets.empty() || s->GetPartCount() < 1)
        return 0;
    const CMidiSystem* first = s->GetPart(0)->GetFirstSystem();
    return first ? -std::clamp(bars, 0, 64) * first->GetMeasureLength() : 0;
}

// ---- a take

void CMidiRecorder::Begin(int mode)
{
    CTimerLibrary::SetPending_WM_INPUTEVENT(m_buffer, 0);
    // A mode outside the enum is pulled to the nearest one, so 5 becomes step time.
    m_mode = std::clamp(mode, int(kRealTime), int(kStepTime));
    if (m_mode == kDrumKit) {
        if (CVirtualDrumKit* kit = GetVirtualDrumKit())
            kit->Start(CVirtualDrumKit::kInjectAsInput);
    } else if (m_mode == kStepTime) {
        // A step take starts with the quarter as its note value.
        m_numerator = m_denominator = 1;
        m_enteredSinceMove = m_stepOpen = false;
        if (m_run)
            m_run->SetEndTick(-1);
        ShowStepKeyboard();
    }
    m_completedSteps = 0;
    // The tables are cleared before the instrument caches are sized. The other way round the
    // caches would end up empty, and chooseInstrument would reject every input device.
    clearTables();
    const CMidiChannelRouter* r = router();
    for (auto& perDevice : m_instruments)
        perDevice.assign(r ? r->GetInputDevices().size() : 0, nullptr);

    CMidi* s = song();
    CUndoTransaction* documentTransaction = s ? s->GetUndoTransaction() : nullptr;
    if (m_mode == kStepTime) {
        // Steps are taken back one by one on the step keyboard, so they keep a list of their own.
        m_stepUndo = std::make_unique<CUndoList>();
        // Step time gets this transaction even when the song has none, so openStep can work
        // without a document transaction.
        m_ownTransaction = std::make_unique<CUndoTransaction>(
            documentTransaction ? documentTransaction->GetDocument() : nullptr, m_stepUndo.get(),
            s ? s->GetNextIdCounter() : nullptr);
    } else if (s && s->GetScore() && documentTransaction) {
        // A song with a score gets a separate transaction for the take, but on the document's own
        // undo list. Other songs record straight into the document's transaction.
        m_ownTransaction = std::make_unique<CUndoTransaction>(
            documentTransaction->GetDocument(), documentTransaction->GetUndoList(), s->GetNextIdCounter());
    }
    m_transaction = m_ownTransaction ? m_ownTransaction.get() : documentTransaction;
    // In step time nothing is opened here; openStep does it when a step first changes the song, so
    // that each step can be undone alone.
    if (m_transaction && m_mode != kStepTime)
        m_transaction->Begin(m_mode == kDrumKit ? kUndoRecordDrums : kUndoRecord);
    m_active = true;
}

void CMidiRecorder::End()
{
    if (!m_active)
        return;
    // A take is closed as one undo entry. In step time only a step that is still open needs
    // closing, for example one that created an instrument for a key not yet released.
    if (m_transaction && m_mode != kStepTime)
        m_transaction->End();
    else if (m_stepOpen)
        closeStep();
    if (m_mode == kDrumKit) {
        if (CVirtualDrumKit* kit = GetVirtualDrumKit())
            kit->Stop();
    }
    CloseStepKeyboard();
    clearTables();
    // m_transaction may point at the own transaction, so it is reset before that object goes. The
    // step list follows last because the transaction was built on it.
    m_transaction = nullptr;
    m_ownTransaction.reset();
    m_stepUndo.reset();
    m_active = false;
    // Records not yet read are dropped, since Begin does not clear the buffer and the next take
    // would otherwise start with them.
    ClearBuffer();
}

void CMidiRecorder::ShowStepKeyboard()
{
    m_stepKeyboard = std::make_unique<CStepRecWnd>();
    m_stepKeyboard->SetCheck(s_stepKeyboardHidden);
    // FALSE carries the remembered check state to the window's control; CloseStepKeyboard reads it
    // back with TRUE.
    m_stepKeyboard->UpdateData(FALSE);
    if (!s_stepKeyboardHidden)
        m_stepKeyboard->ShowWindow(SW_SHOW);
}

void CMidiRecorder::CloseStepKeyboard()
{
    if (!m_stepKeyboard)
        return;
    // If the window is already gone, the remembered setting stays as it was.
    if (m_stepKeyboard->GetSafeHwnd()) {
        m_stepKeyboard->UpdateData(TRUE);
        s_stepKeyboardHidden = m_stepKeyboard->GetCheck();
    }
    m_stepKeyboard.reset();
}

void CMidiRecorder::clearTables()
{
    // Keys still held lose their entry without becoming notes. The control slots hold plain
    // pointers to events in the song, so they must not outlive the take.
    for (auto& channel : m_held)
        for (auto& stack : channel)
            stack.clear();
    for (auto& channel : m_controls)
        channel.fill(RecentControl{});
    for (auto& perDevice : m_instruments)
        perDevice.clear();
}

void CMidiRecorder::Drain()
{
    if (!m_buffer || !m_run)
        return;
    bool stop = false;
    TimerEventRecord record{};
    while (CTimerLibrary::GetEvent(m_buffer, &record)) {
        const DWORD word = record.forwardWord;
        if ((word & 0xFF) == kEndMarker) {
            // The rest is taken first: stopping ends the take and clears the buffer.
            stop = true;
            continue;
        }
        // A record time of 500 with a run offset of -1920 gives -1420, which lies before the
        // song's start and is skipped. If a note-on is skipped this way, its later note-off finds
        // nothing held and is ignored too.
        const int time = int(record.time) + m_run->GetOffset();
        if (time >= 0)
            ProcessInput(time, word);
    }
    // The views are told once per drain, not once per event.
    if (CMidi* s = song())
        s->NotifyViews(0, nullptr);
    CTimerLibrary::SetPending_WM_INPUTEVENT(m_buffer, 0);
    CMidiPlayback* window = CMidiPlayback::Instance();
    if (stop && window && window->GetAttachedRun() == m_run)
        window->StopPlayback();
}

// ---- input

void CMidiRecorder::ProcessInput(int time, DWORD word)
{
    CMidi* s = song();
    if (!m_active || !s || m_targets.empty() || time < 0)
        return;
    const int channel = int(word & 0x0F);
    const BYTE status = BYTE(word & 0xF0);
    const int data1 = int(word >> 8 & 0x7F);
    const int data2 = int(word >> 16 & 0x7F);
    const int device = int(word >> 24 & 0xFF);
    // Words whose low byte is not a channel message, including system messages, end here.
    if (status < 0x80 || status == 0xF0)
        return;
    const bool isNote = status == vl::midi::kNoteOn || status == vl::midi::kNoteOff;
    // The drum kit and step time take notes only.
    if (m_mode != kRealTime && !isNote)
        return;
    const Target& target = targetFor(data1);
    // In step time the moment of playing does not matter; the event belongs at the step position.
    if (m_mode == kStepTime)
        time = stepPosition();
    CMidiInstrument* instrument = chooseInstrument(channel, device, target);
    if (!instrument)
        return;

    switch (status) {
    case vl::midi::kNoteOn:
        // In MIDI a note-on with velocity 0 means note-off, so it falls through to the next case.
        if (data2 > 0) {
            // A key struck again before its release adds a second entry instead of replacing the
            // first.
            m_held[size_t(channel)][size_t(data1)].push_back({time, data2});
            m_enteredSinceMove = true;
            break;
        }
        [[fallthrough]];
    case vl::midi::kNoteOff:
        noteOff(target, instrument, channel, data1, time);
        break;
    case vl::midi::kKeyPressure: {
        CMidiKeyPressure event(newId(), data1, data2);
        event.SetInstrument(instrument);
        insertEvent(target, event, time);
        break;
    }
    case vl::midi::kChannelPressure: {
        CMidiChannelPressure event(newId(), data1);
        event.SetInstrument(instrument);
        insertEvent(target, event, time);
        break;
    }
    case vl::midi::kPitchBend: {
        // The two 7-bit halves form a value centred on 0: data bytes 0 and 64 give 64 * 128 + 0 -
        // 8192 = 0, and the range is -8192 to 8191.
        CMidiPitchBend event(newId(), data2 * 128 + data1 - 8192);
        event.SetInstrument(instrument);
        insertEvent(target, event, time);
        break;
    }
    case 0xB0:
        control(target, instrument, channel, data1, data2, time);
        break;
    case vl::midi::kProgramChange:
        // The instrument's program changes in either case; only a track without a staff also gets
        // a program change event at this time.
        execute(new COpMidiInstrumentChg(s, instrument, std::uint8_t(data1)));
        if (!target.track->GetStaff()) {
            CMidiProgramChange event(newId(), data1);
            event.SetInstrument(instrument);
            insertEvent(target, event, time);
        }
        break;
    default:
        break;
    }
    // Any accepted message may have added an instrument in chooseInstrument, so this follows every
    // case, a plain note-on included.
    s->GetInstrumentList()->UpdateRouting();
}

// Finds the instrument for a channel and input device, trying in turn the cache, the staff's slot
// for the target voice, an instrument the track already uses on the same channel and default port,
// and finally a new one. A null result makes ProcessInput drop the message.
CMidiInstrument* CMidiRecorder::chooseInstrument(int channel, int device, const Target& target)
{
    CMidi* s = song();
    if (m_mode == kDrumKit)
        return s->GetInstrumentList()->GetPercussionInstrument();
    // Bits 24-31 name the input device; a device the router does not list has no cache entry.
    std::vector<CMidiInstrument*>& perDevice = m_instruments[size_t(channel)];
    if (size_t(device) >= perDevice.size())
        return nullptr;
    // This is a reference into the cache, so the assignments below fill the entry for the rest of
    // the take.
    CMidiInstrument*& cached = perDevice[size_t(device)];
    if (cached)
        return cached;
    if (const CStaff* staff = target.track->GetStaff())
        cached = staff->GetVoiceSlot(target.voice);
    const CMidiChannelRouter* r = router();
    const std::uint32_t port = std::uint32_t(r ? r->GetDefaultPort() : 0);
    for (const auto& [instrument, uses] : target.track->GetInstrumentUses()) {
        if (!cached && instrument->GetChannel() == channel && instrument->GetPort() == port)
            cached = instrument;
    }
    if (!cached) {
        // The step opens before the instrument is created, so the new instrument and the note that
        // caused it are undone together. It stays open until noteOff closes it.
        if (m_mode == kStepTime)
            openStep();
        cached = InsertMidiInstrument(m_transaction, s, CMidiInstrument::kTemplateProgram, port,
                                      std::uint8_t(channel), false, false);
        if (cached)
            cached->SetTransposition(0);
    }
    return cached;
}

int CMidiRecorder::heldCount() const
{
    size_t count = 0;
    for (const auto& channel : m_held)
        for (const auto& stack : channel)
            count += stack.size();
    return int(count);
}

void CMidiRecorder::noteOff(const Target& target, CMidiInstrument* instrument, int channel, int key, int time)
{
    // A release without a recorded press, such as a key already down when the take began, is
    // ignored. With several entries for a key the latest press is matched first.
    std::vector<HeldNote>& stack = m_held[size_t(channel)][size_t(key)];
    if (stack.empty())
        return;
    const HeldNote held = stack.back();
    int duration = time - held.start;
    int counted = 0;
    if (m_mode == kStepTime) {
        // A key held while the position moved spans the move; a tapped key gets the note value.
        const bool spansMove = !m_enteredSinceMove && time != held.start && duration >= 1;
        // At 480 ticks per quarter and a value of 1/2, a tapped key gets 240 ticks. A key held
        // from 0 while the position moves to 960 gets exactly 960. If another key was struck after
        // a move to 480, releasing the first adds the note value (480 for a quarter) to the 480
        // already held, giving 960, so it also lasts through the newer note.
        if (!spansMove && m_numerator > 0 && m_denominator > 0)
            duration += song()->GetTicksPerQuarter() * m_numerator / m_denominator;
        // Counted before the entry is popped, so 1 means that this is the last key still down.
        counted = heldCount();
    }
    if (duration > 0) {
        if (m_mode == kStepTime)
            openStep();
        insertNote(target, instrument, key, held.velocity, held.start, duration);
        if (m_mode == kStepTime)
            closeStep();
    }
    stack.pop_back();
    // The position waits for the last key of a chord. With C and E struck at 0, releasing C counts
    // 2 and stays; releasing E counts 1 and moves on to the end of its note. All notes of the
    // chord thus share one start.
    if (m_mode == kStepTime && counted <= 1 && duration > 0)
        moveStepTo(held.start + duration);
}

CMidiSystem* CMidiRecorder::systemFor(const Target& target, int time, int end)
{
    CMidiPart* part = target.track->GetPart();
    if (!part)
        return nullptr;
    // The song grows by whole systems as the take goes on. A score's song grows through the score, by
    // measure columns whose twins take the events: the notation written when the take stops reaches them.
    CMidiSystem* system = nullptr;
    if (song()->GetScore()) {
        // A system's end tick is not part of it, so an event at 1920 needs a system that ends at
        // 1921 or later. Events without a length pass 0 as the end, and then time + 1 decides.
        const int needed = std::max(time + 1, end);
        const CMidiSystem* last = part->GetLastSystem();
        if (!last || last->GetEndTime() < needed)
            AppendSystemsUpTo(m_transaction, part, needed);
        system = part->FindSystemAt(time, false);
    } else {
        system = part->GetOrAppendSystemAt(time, false);
    }
    // A system that ends at or before the time cannot hold the event, so the insertion is given
    // up.
    return system && time < system->GetEndTime() ? system : nullptr;
}

CMidiSystem* CMidiRecorder::insertEvent(const Target& target, CMidiTrackEvent& event, int time, int end)
{
    CMidiSystem* system = systemFor(target, time, end);
    CMidiMeasure* measure = system ? system->GetMeasure(target.track) : nullptr;
    if (!measure)
        return nullptr;
    // Event times count from the start of the system: tick 2000 in a system starting at 1920 is
    // stored as 80.
    event.SetTimes(time - system->GetStartTick());
    execute(new COpMidiEventIns(song(), measure, event));
    // The system is returned so that callers can find the inserted event by its id in the target's
    // measure; null means nothing was inserted.
    return system;
}

void CMidiRecorder::insertNote(const Target& target, CMidiInstrument* instrument, int key, int velocity,
                               int start, int duration)
{
    // In a score's song a note held over a barline goes in up to its measure's end, then takes its whole
    // length, which ties it on into the measures after it: the notation written from the take carries it
    // over the barline.
    const CMidiSystem* at = song()->GetScore() ? systemFor(target, start, start + duration) : nullptr;
    // A note from 1680 with 480 ticks, in a system ending at 1920, first goes in with 240 ticks
    // and is then lengthened to 480 below.
    const int room = at ? std::min(duration, at->GetEndTime() - start) : duration;
    CMidiNote note(newId(), key, velocity, 0, room);
    note.SetInstrument(instrument);
    note.SetVoice(target.voice);
    CMidiSystem* system = insertEvent(target, note, start, start + duration);
    CMidiMeasure* measure = system ? system->GetMeasure(target.track) : nullptr;
    // The local note is only the pattern for the insertion, so the lengthening has to work on the
    // event found in the song.
    auto* inserted = measure ? dynamic_cast<CMidiNote*>(measure->FindEventById(note.GetId())) : nullptr;
    if (inserted && inserted->GetTiedDuration(0) < duration)
        inserted->ChangeTiedDuration(m_transaction, duration);
}

void CMidiRecorder::control(const Target& target, CMidiInstrument* instrument, int channel, int controller,
                            int value, int time)
{
    // Coarse controllers 0-31 pair with the fine ones 32-63, which share their partner's slot.
    const bool fine = controller >= 32 && controller < 64;
    // Controller 39 uses slot 7, the same as its coarse partner.
    RecentControl& slot = m_controls[size_t(channel)][size_t(fine ? controller - 32 : controller)];
    // The halves are joined only when they fall on the same tick. The stored controller is tested
    // as well, because a fine event inserted on its own also lands in this slot.
    if (fine && slot.event && slot.time == time &&
        CMidiControlEvent::IsMsbController(slot.event->GetController())) {
        // The change is made on a clone and applied through the transaction, which makes it part
        // of the take's undo step.
        std::unique_ptr<CMidiTrackEvent> state(slot.event->Clone());
        static_cast<CMidiControlEvent*>(state.get())->SetLsb(value);
        slot.event->ChangeData(m_transaction, *state);
        // The pair is complete, so a further fine value at the same tick becomes an event of its
        // own.
        slot = RecentControl{};
        return;
    }
    CMidiControlEvent event(newId(), controller, value);
    event.SetInstrument(instrument);
    const std::uint32_t id = event.GetId();
    CMidiSystem* system = insertEvent(target, event, time);
    CMidiMeasure* measure = system ? system->GetMeasure(target.track) : nullptr;
    // The slot keeps the event found in the song, not the local one, which ends with this call. If
    // nothing was inserted it is null, and a following fine value stands alone.
    slot.event = measure ? dynamic_cast<CMidiControlEvent*>(measure->FindEventById(id)) : nullptr;
    slot.time = time;
}

void CMidiRecorder::execute(COperation* operation)
{
    // An open transaction is handed the operation. Without one it runs directly, is deleted here
    // and leaves no undo entry.
    if (m_transaction && m_transaction->IsOpen()) {
        m_transaction->Execute(operation);
        return;
    }
    std::unique_ptr<COperation> own(operation);
    own->Execute();
}

std::uint32_t CMidiRecorder::newId() const
{
    // Without a transaction the id comes from the song, which must exist; ProcessInput has checked
    // that for the insertions.
    return m_transaction ? m_transaction->NewObjectId() : song()->AllocateObjectId();
}

// ---- step time

void CMidiRecorder::openStep()
{
    // Does nothing when a step is already open, so noteOff joins the step that chooseInstrument
    // may have started.
    if (m_stepOpen || !m_transaction)
        return;
    m_transaction->Begin(kUndoRecordStep);
    m_stepOpen = true;
}

void CMidiRecorder::closeStep()
{
    if (!m_stepOpen)
        return;
    m_transaction->End();
    m_stepOpen = false;
    // Cancelled steps are not counted, only those that were ended.
    ++m_completedSteps;
}

int CMidiRecorder::stepPosition() const
{
    return m_run ? m_run->GetCurrentTime() : 0;
}

void CMidiRecorder::moveStepTo(int tick)
{
    tick = std::max(tick, 0);
    // A move to the current position is no move, so m_enteredSinceMove keeps its value and noteOff
    // still judges held keys by the last real move.
    if (!m_run || tick == stepPosition())
        return;
    m_enteredSinceMove = false;
    m_run->SetPlayPosition(tick);
}

void CMidiRecorder::OnStepCommand(UINT id)
{
    // This range check also guards the kNoteValues index below.
    if (!m_active || m_mode != kStepTime || id < kFirstStepCommand || id > kBarForward)
        return;
    if (id < kStepUndo) {
        m_numerator = kNoteValues[id - kFirstStepCommand].numerator;
        m_denominator = kNoteValues[id - kFirstStepCommand].denominator;
        return;
    }
    if (id > kStepUndo) {
        stepMove(id);
        return;
    }
    // An open step has not reached the step list yet, so it is cancelled in place. Otherwise the
    // last finished step is taken back from the list.
    if (m_stepOpen) {
        m_transaction->Cancel();
        m_stepOpen = false;
    } else if (m_completedSteps > 0 && m_stepUndo) {
        moveStepTo(stepPosition() - song()->GetTicksPerQuarter() * m_numerator / m_denominator);
        m_stepUndo->Undo();
        --m_completedSteps;
    }
    if (CMidi* s = song())
        s->NotifyViews(0, nullptr);
}

void CMidiRecorder::stepMove(UINT id)
{
    CMidi* s = song();
    CMidiPart* part = s && s->GetPartCount() > 0 ? s->GetPart(0) : nullptr;
    // With at least one system present, the lookup below has a system to fall back on for
    // positions past the end.
    if (!part || !part->GetLastSystem())
        return;
    const int position = stepPosition();
    // Past the song's end the last system's bars go on.
    CMidiSystem* system = part->FindSystemAt(position, false);
    const int bar = system->GetMeasureLength();
    const int beat = system->GetTicksPerBeat();
    const int step = id == kBeatBack || id == kBeatForward ? beat : bar;
    if (step <= 0)
        return;
    const int start = system->GetStartTick();
    const int end = system->GetEndTime();
    int target = position;
    if (id == kBeatBack || id == kBarBack) {
        target = position - step;
        // Stepping back over a system's start uses the previous system's own beat or bar. From
        // 1920, where the current beat is 480 but the previous system's is 240, the target is
        // 1680. The first system stops at its start.
        if (target < start) {
            const CMidiSystem* prev = system->GetPrev();
            const int prevStep =
                prev ? (id == kBeatBack ? prev->GetTicksPerBeat() : prev->GetMeasureLength()) : 0;
            target =
                prev && prevStep > 0 ? std::max(prev->GetEndTime() - prevStep, prev->GetStartTick()) : start;
        }
    } else {
        target = position + step;
        const CMidiSystem* next = system->GetNext();
        // A forward move that would leave the system lands on the start of the next one, so 1800 +
        // 480 becomes 1920 and the grid restarts there. Without a next system the position runs on
        // past the end in equal steps.
        if (target >= end && position < end && next)
            target = next->GetStartTick();
    }
    moveStepTo(target);
}
