#include "midi/MidiElementTwins.h"

#include "elements/ArpeggioChunk.h"
#include "elements/ControlChange.h"
#include "elements/DurationChunk.h"
#include "elements/DynamicsChunkData.h"
#include "elements/GlissChunkData.h"
#include "elements/MidiChunk.h"
#include "elements/NoteChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TempoChange.h"
#include "elements/TempoChunkData.h"
#include "elements/TrillChunkData.h"
#include "elements/VerticalEventChunk.h"
#include "midi/DurationEvent.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiGlissando.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiSlur.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTempoGroups.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrill.h"
#include "midi/MidiTwinBuilder.h"
#include "midi/MidiVelocityGroups.h"
#include "midi/SysExEvent.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/TypeTag.h"

#include <algorithm>

namespace {

int ticksOf(const CMidiMeasure& measure, std::int64_t units)
{
    return std::max(
        0, measure.ScoreToTicks(static_cast<std::uint32_t>(std::clamp<std::int64_t>(units, 0, INT32_MAX))));
}

MidiSpan clipToMeasure(MidiSpan span, const CMidiMeasure& measure)
{
    const int end = std::max(measure.GetLength(), 0);
    if (span.start >= end)
        return {end, 0};
    span.length = std::max(0, std::min(span.length, end - span.start));
    return span;
}

int clamp7(int value)
{
    return std::clamp(value, 0, 127);
}

// The twin of a head that is in the score, else null.
CMidiNote* twinOfInMidiElementTwins(const CNoteBaseChunk* head)
{
    return head ? head->GetMidiNote() : nullptr;
}

// The MIDI measure of the score measure an element lies in.
CMidiMeasure* midiMeasureOf(const CMeasure* measure)
{
    return measure ? dynamic_cast<CMidiMeasure*>(measure->GetPeer()) : nullptr;
}

// The instrument of a voice of the measure's staff (made on first use); null for other voices.
CMidiInstrument* voiceInstrument(const CMidiMeasure& measure, int voice)
{
    CMidiTrack* track = measure.GetTrack();
    CStaff* staff = track ? track->GetStaff() : nullptr;
    return staff && voice >= 0 && voice < 4 ? staff->GetVoiceInstrument(voice, true) : nullptr;
}

void setInstrument(CMidiEvent& event, CMidiInstrument* instrument)
{
    if (instrument && instrument != event.GetInstrument())
        event.SetInstrument(instrument);
}

// Into the measure at its (new) time: re-sorted where it is, else moved or added.
bool placeEvent(CMidiTrackEvent& event, CMidiMeasure& measure)
{
    CMidiMeasure* current = event.GetMeasure();
    if (current == &measure) {
        measure.RepositionEvent(&event);
        return true;
    }
    if (current)
        event.DetachFromMeasure(current, false);
    return measure.AddEvent(&event);
}

// An event of the score goes: out of its measure (which renders again), deleted.
void deleteEvent(CMidiTrackEvent* event)
{
    if (CMidiMeasure* measure = event->GetMeasure()) {
        measure->Invalidate(false);
        event->DetachFromMeasure(measure, true);
    } else {
        delete event;
    }
}

int writtenEnd(const CMidiNote& note)
{
    return note.GetTime2() + note.GetDuration2();
}

// Generated pieces a group tied on after the note go, from the chain's end back.
void dropGeneratedTail(CMidiNote& note)
{
    CMidiNote* keep = &note;
    while (keep->GetTieNext() && !keep->GetTieNext()->GetGeneratingGroup())
        keep = keep->GetTieNext();
    CMidiNote* first = keep->GetTieNext();
    if (!first)
        return;
    // A note of the score that an ornament's figure goes on into is not one of the pieces.
    CMidiNote* tail = first;
    for (int guard = 0; tail->GetTieNext() && !tail->GetTieNext()->GetPeer() && guard < vl::midi::kChainLimit;
         ++guard)
        tail = tail->GetTieNext();
    if (tail->GetTieNext())
        tail->SetTiedTo(nullptr);
    for (;;) {
        CMidiNote* before = tail->GetTiePrev();
        const bool last = tail == first;
        if (CMidiMeasure* measure = tail->GetMeasure())
            tail->DetachFromMeasure(measure, true);
        else
            delete tail;
        if (last || !before)
            break;
        tail = before;
    }
}

// The note goes on from the figure an ornament plays in place of `written`: the note before it (by tie or
// by sequence) is one the group made, whose sequence leads back to `written`.
bool followsFigureOf(const CMidiNote& note, const CMidiNote& written)
{
    const CMidiNote* before = note.GetTiePrev() ? note.GetTiePrev() : note.GetSequencePrev();
    for (int guard = 0; before && before->GetGeneratingGroup() && guard < vl::midi::kChainLimit; ++guard)
        before = before->GetSequencePrev();
    return before == &written && (note.GetTiePrev() ? note.GetTiePrev() : note.GetSequencePrev()) != &written;
}

// The voices of a column with their heads, in slot order; nothing for other elements. The heads are
// collected into `heads`, which a walk over many columns keeps for all of them.
template <class Visit>
void forEachVoiceOfColumn(CMeasureChunk* element, std::vector<CNoteBaseChunk*>& heads, Visit visit)
{
    if (element->GetTag() != vl::makeTag("vert"))
        return;
    const auto* column = static_cast<const CVerticalEventChunk*>(element);
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        if (CDurationChunk* voice = column->GetVoiceElement(slot)) {
            heads.clear();
            voice->CollectNotes(heads);
            visit(*voice, heads);
        }
}

CArpeggioChunk* arpeggioOf(CMeasureChunk* element)
{
    return element->GetTag() == vl::makeTag("vert")
               ? static_cast<CVerticalEventChunk*>(element)->GetArpeggio()
               : nullptr;
}

} // namespace

MidiSpan GetMidiSpanOfDurationChunk(const CDurationChunk& element, const CMidiMeasure& measure)
{
    MidiSpan span{ticksOf(measure, element.GetCorrectedTime()), ticksOf(measure, element.GetLength(true))};
    return clipToMeasure(span, measure);
}

MidiSpan GetMidiSpanOfNote(const CNoteBaseChunk& note, const CMidiMeasure& measure)
{
    const CDurationChunk* element = note.GetOwner();
    return element ? GetMidiSpanOfDurationChunk(*element, measure) : MidiSpan{};
}

MidiSpan ApplyNoteLeadOffset(const CNoteBaseChunk& note, const CMidiMeasure& measure, MidiSpan written)
{
    // The measure's timing has already let grace notes lead into their beat: the element before them gives
    // up the time (its extra length is negative) and a column may be moved by its time correction. The
    // sounding span is the element's own time and corrected length; never before the measure's start, and
    // so never before the song's.
    const CDurationChunk* element = note.GetOwner();
    if (!element)
        return written;
    return clipToMeasure({ticksOf(measure, element->GetTime()), ticksOf(measure, element->GetLength(false))},
                         measure);
}

bool AreMidiSpansContiguous(int end, const CMidiMeasure* a, int start, const CMidiMeasure* b)
{
    if (a == b)
        return end == start;
    if (!a || !b)
        return false;
    return a->GetNext() == b && a->GetTrack() == b->GetTrack() && end >= a->GetLength() && start == 0;
}

bool IsTiedContinuation(const CMidiNote* a, const CMidiNote* b)
{
    return a && b && AreMidiSpansContiguous(writtenEnd(*a), a->GetMeasure(), b->GetTime2(), b->GetMeasure());
}

namespace {

// A head's written and sounding spans in its MIDI measure: its element's, alike for every head of a chord.
struct NoteSpans
{
    MidiSpan written;
    MidiSpan sounding;
};

NoteSpans noteSpansOf(const CNoteBaseChunk& note, const CMidiMeasure& measure)
{
    const MidiSpan written = GetMidiSpanOfNote(note, measure);
    return {written, ApplyNoteLeadOffset(note, measure, written)};
}

// MakeMidiNote with the head's spans worked out by the caller.
CMidiNote* makeMidiNote(CNoteBaseChunk* note, CMidiMeasure* measure, CMidiNote* existing,
                        const NoteSpans& spans)
{
    CMidi* song = measure->GetSong();
    const int key = clamp7(note->GetSoundingPitch());
    const int velocity = clamp7(note->GetSoundingVelocity());
    const MidiSpan& written = spans.written;
    const MidiSpan& sounding = spans.sounding;

    CMidiNote* twin = existing;
    if (twin) {
        twin->SetKey(key);
        twin->SetVelocities(velocity, velocity);
        twin->SetTimeAndDuration(sounding.start, sounding.length);
        twin->SetTime2(written.start);
        twin->SetDuration2(written.length);
        if (twin->GetMeasure() != measure)
            twin->MoveToMeasure(measure);
        else
            measure->RepositionEvent(twin);
    } else {
        if (!song)
            return nullptr;
        twin = new CMidiNote(song->AllocateObjectId(), key, velocity, sounding.start, sounding.length);
        twin->SetTime2(written.start);
        twin->SetDuration2(written.length);
        if (!measure->AddEvent(twin)) {
            delete twin;
            return nullptr;
        }
    }
    twin->SetSoundingOffset(sounding.start - written.start, sounding.length - written.length);
    const int voice = note->GetVoice();
    if (CMidiTrack* track = measure->GetTrack())
        if (CStaff* staff = track->GetStaff())
            if (CMidiInstrument* instrument = staff->GetVoiceInstrument(voice, true);
                instrument && instrument != twin->GetInstrument())
                twin->SetInstrument(instrument);
    if (twin->GetPeer() != note)
        twin->LinkPeer(note);
    twin->SetVoice(voice);

    // Ties: the pieces a group added go; then the links follow the score's ties where the twins continue
    // each other with one key.
    dropGeneratedTail(*twin);
    CMidiNote* next = twinOfInMidiElementTwins(note->GetTiedHead(1));
    if (next && next != twin && next->GetKey() == key && IsTiedContinuation(twin, next))
        twin->SetTiedTo(next);
    else if (twin->GetTieNext() && !twin->GetTieNext()->GetGeneratingGroup())
        twin->SetTiedTo(nullptr);
    CMidiNote* prev = twinOfInMidiElementTwins(note->GetTiedHead(0));
    if (prev && prev != twin && prev->GetKey() == key && IsTiedContinuation(prev, twin)) {
        // An ornament on the note before has joined its figure to this one: the link stays the figure's.
        if (!followsFigureOf(*twin, *prev))
            twin->SetTiedFrom(prev);
    } else if (twin->GetTiePrev()) {
        twin->SetTiedFrom(nullptr);
    }
    twin->UpdateEndEvent();
    return twin;
}

} // namespace

CMidiNote* MakeMidiNote(CNoteBaseChunk* note, CMidiMeasure* measure, CMidiNote* existing)
{
    if (!MidiTwinsEnabled || !note || !measure)
        return existing;
    return makeMidiNote(note, measure, existing, noteSpansOf(*note, *measure));
}

CMidiTempo* MakeMidiTempo(CMeasureChunk* element, CMidiMeasure* measure, CMidiTempo* existing)
{
    auto* source = dynamic_cast<ITempoChange*>(element);
    if (!MidiTwinsEnabled || !source || !measure)
        return existing;
    const int tick =
        std::min(ticksOf(*measure, source->GetTimePosition()), std::max(measure->GetLength(), 0));
    CMidiTempo* twin = existing;
    if (!twin) {
        CMidi* song = measure->GetSong();
        if (!song)
            return nullptr;
        twin = new CMidiTempo(song->AllocateObjectId());
        twin->SetTimes(tick);
        if (!measure->AddEvent(twin)) {
            delete twin;
            return nullptr;
        }
    } else {
        twin->SetTimes(tick);
        if (twin->GetMeasure() != measure) {
            if (twin->GetMeasure())
                twin->DetachFromMeasure(twin->GetMeasure(), false);
            measure->AddEvent(twin);
        } else {
            measure->RepositionEvent(twin);
        }
    }
    if (twin->GetPeer() != element)
        twin->LinkPeer(element);
    // A tempo of 0 would stall playback: the slowest is the longest quarter the event's 24 bits hold.
    twin->SetMicrosecondsPerQuarter(std::min<std::uint32_t>(
        CMidiTempo::ConvertMidiTempo(std::max(source->GetTempoInQuarters(), 1)), 0xFFFFFF));
    return twin;
}

CMidiTrackEvent* MakeMidiDataEvent(CMeasureChunk* element, CMidiMeasure* measure, CMidiTrackEvent* existing)
{
    auto* chunk = dynamic_cast<CMidiChunk*>(element);
    if (!MidiTwinsEnabled || !chunk || !measure)
        return existing;
    const MidiEventData& data = chunk->GetEvent();
    const std::uint32_t tag = chunk->GetTag();
    BYTE status = 0;
    int subType = 0;
    if (tag == vl::makeTag("chpr"))
        status = vl::midi::kChannelPressure;
    else if (tag == vl::makeTag("kepr"))
        status = vl::midi::kKeyPressure;
    else if (tag == vl::makeTag("bend"))
        status = vl::midi::kPitchBend;
    else if (tag == vl::makeTag("pchg"))
        status = vl::midi::kProgramChange;
    else if (tag == vl::makeTag("meta")) {
        status = vl::midi::kMeta;
        subType = static_cast<int>(data.status & 255);
    } else if (tag == vl::makeTag("sysx")) {
        // Any stored status other than a system exclusive one is an escaped message.
        status = data.status == vl::midi::kSysEx ? vl::midi::kSysEx : vl::midi::kSysExEscape;
        subType = static_cast<int>(data.status & 255);
    } else
        return existing;
    CMidiTrackEvent* twin = existing;
    // A twin of another kind (the element's meta type changed) is made again.
    if (twin && (twin->GetStatus() != status || twin->GetFactorySubType() != subType)) {
        deleteEvent(twin);
        twin = nullptr;
    }
    const int tick = std::min(ticksOf(*measure, data.time), std::max(measure->GetLength(), 0));
    if (!twin) {
        CMidi* song = measure->GetSong();
        twin = song ? CMidiTrackEvent::CreateEvent(song->AllocateObjectId(), status, subType) : nullptr;
        if (!twin)
            return nullptr;
    }
    twin->SetTimes(tick);
    if (!placeEvent(*twin, *measure)) {
        delete twin;
        return nullptr;
    }
    if (auto* channelEvent = dynamic_cast<CMidiEvent*>(twin))
        setInstrument(*channelEvent, voiceInstrument(*measure, data.voice));
    if (auto* key = dynamic_cast<CMidiKeyPressure*>(twin)) {
        key->SetKey(static_cast<int>(data.data1 & 127));
        key->SetValue(static_cast<int>(data.data2 & 127));
    } else if (auto* pressure = dynamic_cast<CMidiChannelPressure*>(twin)) {
        pressure->SetValue(static_cast<int>(data.data2 & 127));
    } else if (auto* bend = dynamic_cast<CMidiPitchBend*>(twin)) {
        bend->SetBend(static_cast<std::int32_t>(data.data1));
    } else if (auto* program = dynamic_cast<CMidiProgramChange*>(twin)) {
        program->SetProgram(static_cast<int>(data.data1 & 255));
    } else if (auto* meta = dynamic_cast<CMidiMetaEvent*>(twin)) {
        meta->SetData(data.bytes);
    } else if (auto* sysEx = dynamic_cast<CMidiSysExEvent*>(twin)) {
        sysEx->SetData(data.bytes);
    }
    if (twin->GetPeer() != element)
        twin->LinkPeer(element);
    return twin;
}

CMidiControlEvent* MakeMidiControlEvents(IControlChange* source, CMidiMeasure* measure,
                                         CMidiControlEvent* existing)
{
    if (!MidiTwinsEnabled || !source || !measure)
        return existing;
    const int count = std::max(source->GetEventCount(), 0);
    const int end = std::max(measure->GetLength(), 0);
    auto apply = [&](CMidiControlEvent& event, int index) {
        event.SetTimes(std::min(ticksOf(*measure, source->GetTimePosition(index)), end));
        event.SetSource(source, index);
        setInstrument(event, voiceInstrument(*measure, source->GetVoice(index)));
        event.SetController(source->GetController(index));
        event.SetMsb(source->GetValue(index));
    };
    if (existing) {
        // A value the source no longer has is never read: its event goes.
        const int index = existing->GetSource() == source ? existing->GetSourceIndex() : -1;
        if (index < 0 || index >= count) {
            deleteEvent(existing);
            return nullptr;
        }
        apply(*existing, index);
        if (CMidiMeasure* current = existing->GetMeasure())
            current->RepositionEvent(existing);
        return existing;
    }
    CMidi* song = measure->GetSong();
    const std::vector<CMidiControlEvent*> held = source->GetControlEvents();
    CMidiControlEvent* last = nullptr;
    int index = 0;
    for (; index < count && index < static_cast<int>(held.size()); ++index) {
        CMidiControlEvent* event = held[static_cast<size_t>(index)];
        apply(*event, index);
        if (placeEvent(*event, *measure))
            last = event;
    }
    // Values beyond the held events get theirs at once; held events beyond the values go.
    for (; index < count && song; ++index) {
        auto* event = new CMidiControlEvent(song->AllocateObjectId(), 0, 0);
        apply(*event, index);
        if (!measure->AddEvent(event)) {
            delete event;
            break;
        }
        source->AddControlEvent(event);
        last = event;
    }
    for (size_t surplus = static_cast<size_t>(std::min<int>(count, static_cast<int>(held.size())));
         surplus < held.size(); ++surplus)
        deleteEvent(held[surplus]);
    measure->Invalidate(false);
    return last;
}

void DetachControlChangeEvents(CMeasureChunk* element, bool deleteThem)
{
    auto* source = dynamic_cast<IControlChange*>(element);
    if (!MidiTwinsEnabled || !source)
        return;
    for (CMidiControlEvent* event : std::vector<CMidiControlEvent*>(source->GetControlEvents())) {
        if (deleteThem) {
            deleteEvent(event);
        } else if (CMidiMeasure* measure = event->GetMeasure()) {
            measure->Invalidate(false);
            event->DetachFromMeasure(measure, false);
        }
    }
}

CMidiMetaEvent* MakeMidiLyric(CVerticalEventChunk* column, CMidiMeasure* measure, CMidiMetaEvent* existing)
{
    if (!MidiTwinsEnabled || !column || !measure)
        return existing;
    constexpr int kLyricType = 5;
    const CLyricEntry entry = column->GetLyric(0);
    auto* twin = dynamic_cast<CMidiMetaText*>(existing);
    if (existing && (!twin || twin->GetTypeValue() != kLyricType)) {
        deleteEvent(existing);
        twin = nullptr;
    }
    if (column->GetLyricCount() == 0 || entry.IsEmpty()) {
        if (twin)
            deleteEvent(twin);
        return nullptr;
    }
    CString text = entry.IsLoneExtender() ? CString() : entry.m_text;
    if (entry.m_separator != '-' && entry.m_separator != '_')
        text += CString(entry.m_separator);
    if (!twin) {
        CMidi* song = measure->GetSong();
        twin =
            song ? dynamic_cast<CMidiMetaText*>(CMidiMetaEvent::Create(song->AllocateObjectId(), kLyricType))
                 : nullptr;
        if (!twin)
            return nullptr;
    }
    twin->SetTimes(std::min(ticksOf(*measure, column->GetTime()), std::max(measure->GetLength(), 0)));
    if (!placeEvent(*twin, *measure)) {
        delete twin;
        return nullptr;
    }
    twin->SetText(text);
    if (twin->GetPeer() != column)
        twin->LinkPeer(column);
    return twin;
}

CMidiSyncObject* MakeMidiTwin(CMeasureChunk* element, CMidiMeasure* measure, CMidiSyncObject* existing)
{
    if (!element || !measure)
        return nullptr;
    const std::uint32_t tag = element->GetTag();
    if (tag == vl::makeTag("vert"))
        return MakeMidiLyric(static_cast<CVerticalEventChunk*>(element), measure,
                             dynamic_cast<CMidiMetaEvent*>(existing));
    if (tag == vl::makeTag("temk") || tag == vl::makeTag("temp"))
        return MakeMidiTempo(element, measure, dynamic_cast<CMidiTempo*>(existing));
    if (tag == vl::makeTag("pedl") || tag == vl::makeTag("ped^") || tag == vl::makeTag("pdv~") ||
        tag == vl::makeTag("lpv~") || tag == vl::makeTag("ctrl"))
        return MakeMidiControlEvents(dynamic_cast<IControlChange*>(element), measure, nullptr);
    if (CMidiChunk::IsMidiChunkTag(tag))
        return MakeMidiDataEvent(element, measure, dynamic_cast<CMidiTrackEvent*>(existing));
    return nullptr;
}

void RefillMidiGroup(CMidiNoteGroup* group, const std::vector<CNoteBaseChunk*>& heads)
{
    if (!group)
        return;
    group->InvalidateMeasures();
    group->RemoveAllNotes();
    for (CNoteBaseChunk* head : heads)
        if (CMidiNote* twin = twinOfInMidiElementTwins(head))
            group->AddNote(twin);
    group->InvalidateMeasures();
}

namespace {

template <class Group> CMidiNoteGroup* groupFor(CLongChunkData& data)
{
    if (auto* group = dynamic_cast<Group*>(data.GetPeer()))
        return group;
    auto* group = new Group(CMidiObject::kNoId);
    data.AdoptMidiTwin(group);
    return group;
}

} // namespace

CMidiNoteGroup* MakeMidiSpannerGroup(CLongChunkData* data)
{
    if (!data)
        return nullptr;
    const std::uint32_t tag = data->GetTag();
    CMidiNoteGroup* group = nullptr;
    if (tag == vl::makeTag("slu-") && dynamic_cast<CSlurChunkData*>(data))
        group = groupFor<CMidiSlur>(*data);
    else if (tag == vl::makeTag("tri-") && dynamic_cast<CTrillChunkData*>(data))
        group = groupFor<CMidiTrill>(*data);
    else if (tag == vl::makeTag("gli-") && dynamic_cast<CGlissChunkData*>(data))
        group = groupFor<CMidiGlissando>(*data);
    else if (tag == vl::makeTag("acc-") && dynamic_cast<CTempoChunkData*>(data))
        group = groupFor<CMidiAccelerando>(*data);
    else if ((tag == vl::makeTag("cre-") || tag == vl::makeTag("dyn-")) &&
             dynamic_cast<CDynamicsChunkData*>(data))
        group = groupFor<CMidiCrescendo>(*data);
    if (group)
        data->RefreshMidiTwin();
    return group;
}

void LinkMidiTie(CNoteBaseChunk* a, CNoteBaseChunk* b)
{
    if (!MidiTwinsEnabled || !a || !b)
        return;
    auto make = [](CNoteBaseChunk* head) {
        CMidiNote* twin = twinOfInMidiElementTwins(head);
        if (twin)
            return twin;
        const CDurationChunk* element = head->GetOwner();
        return MakeMidiNote(head, midiMeasureOf(element ? element->GetMeasure() : nullptr), nullptr);
    };
    CMidiNote* first = make(a);
    CMidiNote* second = make(b);
    if (first && second && first != second && first->GetKey() == second->GetKey() &&
        IsTiedContinuation(first, second))
        first->SetTiedTo(second);
}

void ClearMidiTieBackward(CNoteBaseChunk* note)
{
    if (CMidiNote* twin = twinOfInMidiElementTwins(note);
        twin && twin->GetTiePrev() && !twin->GetGeneratingGroup())
        twin->SetTiedFrom(nullptr);
}

void RefreshMidiEvent(CMidiTrackEvent* event)
{
    if (!MidiTwinsEnabled || !event || event->GetGeneratingGroup())
        return;
    CMidiMeasure* measure = event->GetMeasure();
    auto* element = dynamic_cast<CMeasureChunk*>(event->GetPeer());
    if (!measure)
        return;
    if (auto* note = dynamic_cast<CMidiNote*>(event)) {
        RefreshMidiNoteFromScore(*note);
        return;
    }
    if (auto* tempo = dynamic_cast<CMidiTempo*>(event); tempo && element) {
        MakeMidiTempo(element, measure, tempo);
        return;
    }
    if (auto* control = dynamic_cast<CMidiControlEvent*>(event)) {
        MakeMidiControlEvents(control->GetSource(), measure, control);
        return;
    }
    if (auto* column = dynamic_cast<CVerticalEventChunk*>(element)) {
        MakeMidiLyric(column, measure, dynamic_cast<CMidiMetaEvent*>(event));
        return;
    }
    if (element)
        MakeMidiDataEvent(element, measure, event);
}

bool RefreshMidiNoteFromScore(CMidiNote& note)
{
    auto* head = dynamic_cast<CNoteBaseChunk*>(note.GetPeer());
    const CDurationChunk* element = head ? head->GetOwner() : nullptr;
    const CMeasure* scoreMeasure = element ? element->GetMeasure() : nullptr;
    // Peers link both ways: a note mostly stays in its measure's twin, which then needs no cast to find.
    CMidiMeasure* current = note.GetMeasure();
    CMidiMeasure* measure = scoreMeasure && current && current->GetPeer() == scoreMeasure
                                ? current
                                : midiMeasureOf(scoreMeasure);
    if (!MidiTwinsEnabled || !measure || note.GetGeneratingGroup())
        return false;
    return MakeMidiNote(head, measure, &note) == &note;
}

namespace {

// The head a note of the score edits go to: none while twins are switched off or for notes a group made.
CNoteBaseChunk* scoreHeadOf(CMidiNote& note)
{
    if (!MidiTwinsEnabled || note.GetGeneratingGroup())
        return nullptr;
    auto* head = dynamic_cast<CNoteBaseChunk*>(note.GetPeer());
    return head && head->GetOwner() && head->GetOwner()->GetMeasure() ? head : nullptr;
}

} // namespace

bool RouteMidiNoteChange(CMidiNote& note, CUndoTransaction* transaction, int key, int velocity)
{
    CNoteBaseChunk* head = scoreHeadOf(note);
    if (!head)
        return false;
    // Only what the edit changes goes to the head: the note's velocity may be a group's, not the head's.
    // Both are compared before the head changes, as a new pitch brings the note up to date at once.
    const bool newKey = clamp7(key) != note.GetKey();
    const bool newVelocity = clamp7(velocity) != note.GetVelocity();
    // A staff head is spelled in its measure's key; a tablature head takes a fret that sounds the key.
    if (auto* staffHead = dynamic_cast<CNoteChunk*>(head); newKey && staffHead)
        staffHead->SetMidiPitch(transaction, clamp7(key));
    else if (auto* tabHead = dynamic_cast<CTabulatureNoteChunk*>(head); newKey && tabHead)
        tabHead->ChangeSoundingPitch(transaction, clamp7(key));
    // The note plays the head's velocity scaled by its dynamics mark: the head stores what sounds as typed.
    if (newVelocity)
        head->ChangeVelocity(transaction, head->StoredVelocityFor(clamp7(velocity)));
    return true;
}

bool RouteMidiNoteDelete(CMidiNote& note, CUndoTransaction* transaction)
{
    CNoteBaseChunk* head = transaction ? scoreHeadOf(note) : nullptr;
    return head && head->Delete(transaction, 0);
}

namespace {

// The code and dots (up to two) whose written length under the element's tuplets is `ticks` in the
// measure; false when no single note value is that long.
bool noteValueOfTicks(const CDurationChunk& element, const CMidiMeasure& measure, int ticks, int& code,
                      int& dots)
{
    const std::int64_t plain =
        CDurationChunk::DottedDurationToTime(element.GetDurationCode(), element.GetDots());
    const std::int64_t scaled = element.GetLength(true);
    if (plain <= 0 || ticks <= 0)
        return false;
    for (int c = 1; c <= 9; ++c)
        for (int d = 0; d <= 2; ++d)
            if (ticksOf(measure, CDurationChunk::DottedDurationToTime(c, d) * scaled / plain) == ticks) {
                code = c;
                dots = d;
                return true;
            }
    return false;
}

// The head goes into the stem in the slot of its column, one of its stem's length made when the slot is
// empty; the stem it leaves goes when no head is left on it. False, nothing done, when the slot holds a
// rest or a stem of another kind.
bool moveHeadToSlot(CUndoTransaction* transaction, CNoteChunk* head, int slot)
{
    CStemChunk* from = head->GetStem();
    CVerticalEventChunk* column = from->GetVerticalEvent();
    CStemChunk* to = nullptr;
    if (CDurationChunk* held = column->GetVoiceElement(slot)) {
        to = held->GetTag() == from->GetTag() ? dynamic_cast<CStemChunk*>(held) : nullptr;
        if (!to || to == from)
            return false;
    } else {
        to = CStemChunk::CreateInVoice(transaction, column, slot, from->GetDurationCode());
        if (!to)
            return false;
        if (from->GetDots() != 0)
            to->ChangeDots(transaction, from->GetDots(), false);
    }
    head->ChangeStem(transaction, to);
    if (!from->HasHeads())
        from->Delete(transaction, 0);
    return true;
}

// The head of a score note a MIDI edit of its length or voice goes to: heads of stems and tablature stems
// in a column, the transaction recording.
CNoteBaseChunk* movableHeadOf(CMidiNote& note, CUndoTransaction* transaction)
{
    CNoteBaseChunk* head = transaction ? scoreHeadOf(note) : nullptr;
    const CDurationChunk* owner = head ? head->GetOwner() : nullptr;
    return owner && (owner->GetTag() == vl::makeTag("stem") || owner->GetTag() == vl::makeTag("tstm")) &&
                   owner->GetVerticalEvent()
               ? head
               : nullptr;
}

} // namespace

bool RouteMidiNoteLength(CMidiNote& note, CUndoTransaction* transaction, int duration)
{
    if (!scoreHeadOf(note))
        return false;
    // A tied note's new total is made up at the end of its chain: the last tied head takes the value that
    // leaves the heads before it as they are. A chain with a piece a group made changes nothing.
    CMidiNote* last = &note;
    int before = 0;
    for (int guard = 0; last->GetTieNext() && guard < vl::midi::kChainLimit; ++guard) {
        if (last->GetGeneratingGroup())
            return true;
        before += last->GetDuration2();
        last = last->GetTieNext();
    }
    CNoteBaseChunk* head = movableHeadOf(*last, transaction);
    const CMidiMeasure* measure = last->GetMeasure();
    if (!head || !measure || note.GetTiePrev())
        return true;
    CDurationChunk* stem = head->GetOwner();
    int code = 0;
    int dots = 0;
    if (!noteValueOfTicks(*stem, *measure, duration - before, code, dots))
        return true;
    // The stem takes the value, a chord's other heads with it.
    stem->ChangeDurationCode(transaction, code);
    stem->ChangeDots(transaction, dots, false);
    return true;
}

bool IsMidiNoteOfTheScore(CMidiNote& note)
{
    return scoreHeadOf(note) != nullptr;
}

bool RouteMidiNoteVoice(CMidiNote& note, CUndoTransaction* transaction, int voice)
{
    if (!scoreHeadOf(note))
        return false;
    CNoteBaseChunk* head = movableHeadOf(note, transaction);
    if (!head || voice < 0 || voice >= CVerticalEventChunk::kSlots || head->GetOwner()->GetVoice() == voice)
        return true;
    CDurationChunk* stem = head->GetOwner();
    CVerticalEventChunk* column = stem->GetVerticalEvent();
    CMeasure* measure = stem->GetMeasure();
    std::vector<CNoteBaseChunk*> chord;
    stem->CollectNotes(chord);
    // A head alone takes its stem along; a staff chord's head moves to a stem of that voice. A tablature
    // chord keeps its heads together, one per string.
    auto* staffHead = dynamic_cast<CNoteChunk*>(head);
    if (!column->GetVoiceElement(voice) && chord.size() < 2)
        stem->ChangeVoice(transaction, voice);
    else if (!staffHead || !moveHeadToSlot(transaction, staffHead, voice))
        return true;
    // The voice is the user's choice: the rebuild of the measure's voices keeps it.
    head->GetOwner()->ChangePermanentVoice(transaction, voice);
    if (measure)
        measure->RebuildVoices(transaction);
    return true;
}

void MakeMidiTwinsOfElements(const std::vector<CMeasureChunk*>& elements, CMidiMeasure& midiMeasure)
{
    std::vector<CNoteBaseChunk*> buffer;
    for (CMeasureChunk* element : elements) {
        forEachVoiceOfColumn(element, buffer,
                             [&](CDurationChunk& voice, const std::vector<CNoteBaseChunk*>& heads) {
                                 if (!MidiTwinsEnabled)
                                     return;
                                 // The heads of one element share its spans, worked out once.
                                 const CDurationChunk* spansOwner = nullptr;
                                 NoteSpans spans;
                                 for (CNoteBaseChunk* head : heads) {
                                     if (!spansOwner || head->GetOwner() != spansOwner) {
                                         spans = noteSpansOf(*head, midiMeasure);
                                         spansOwner = head->GetOwner();
                                     }
                                     makeMidiNote(head, &midiMeasure, head->GetMidiNote(), spans);
                                 }
                                 // The element's marks play through groups over the twins just made.
                                 voice.MakeMidiGroups();
                             });
        if (CArpeggioChunk* arpeggio = arpeggioOf(element))
            arpeggio->MakeMidiTwin();
        MakeMidiTwin(element, &midiMeasure, element->GetPeer());
    }
}

CMidiMeasure* GetMidiTwinOfMeasure(const CMeasure* measure)
{
    return midiMeasureOf(measure);
}

void RefreshMidiTwinsOfMeasure(CMeasure& measure)
{
    CMidiMeasure* twin = midiMeasureOf(&measure);
    if (!twin)
        return;
    if (MidiTwinsEnabled)
        MakeMidiTwinsOfElements(measure.GetChunks(), *twin);
    twin->Invalidate(false);
}

void MakeMidiTwinsOfElement(CMeasureChunk* element)
{
    CMidiMeasure* twin = element ? midiMeasureOf(element->GetMeasure()) : nullptr;
    if (!MidiTwinsEnabled || !twin)
        return;
    MakeMidiTwinsOfElements({element}, *twin);
    twin->Invalidate(true);
}

void DropMidiTwinsOfElement(CMeasureChunk* element)
{
    if (!MidiTwinsEnabled || !element)
        return;
    std::vector<CNoteBaseChunk*> buffer;
    forEachVoiceOfColumn(element, buffer,
                         [](CDurationChunk& voice, const std::vector<CNoteBaseChunk*>& heads) {
                             voice.DeleteMidiGroups();
                             for (CNoteBaseChunk* head : heads)
                                 DropMidiTwin(head);
                         });
    if (CArpeggioChunk* arpeggio = arpeggioOf(element))
        arpeggio->DropMidiTwin();
    DetachControlChangeEvents(element, true);
    DropMidiTwin(element);
}

void MakeMidiTwinOfNote(CNoteBaseChunk* head)
{
    const CDurationChunk* element = head ? head->GetOwner() : nullptr;
    CMidiMeasure* twin = element ? midiMeasureOf(element->GetMeasure()) : nullptr;
    if (!MidiTwinsEnabled || !twin)
        return;
    MakeMidiNote(head, twin, head->GetMidiNote());
    twin->Invalidate(true);
}

void UpdateMidiVelocityOfNote(CNoteBaseChunk* head)
{
    CMidiNote* twin = twinOfInMidiElementTwins(head);
    if (!MidiTwinsEnabled || !twin || twin->GetGeneratingGroup())
        return;
    const int velocity = clamp7(head->GetSoundingVelocity());
    if (twin->GetVelocity() == velocity && twin->GetAltVelocity() == velocity)
        return;
    twin->SetVelocities(velocity, velocity);
    if (CMidiMeasure* measure = twin->GetMeasure())
        measure->Invalidate(true);
}

void UpdateMidiVelocitiesOfColumn(CVerticalEventChunk* column)
{
    if (!MidiTwinsEnabled || !column)
        return;
    std::vector<CNoteBaseChunk*> buffer;
    forEachVoiceOfColumn(column, buffer, [](CDurationChunk&, const std::vector<CNoteBaseChunk*>& heads) {
        for (CNoteBaseChunk* head : heads)
            UpdateMidiVelocityOfNote(head);
    });
}

void DropMidiTwin(CScoreSyncObject* object)
{
    auto* event = object ? dynamic_cast<CMidiTrackEvent*>(object->GetPeer()) : nullptr;
    if (!MidiTwinsEnabled || !event || event->GetGeneratingGroup())
        return;
    CMidiMeasure* measure = event->GetMeasure();
    // An event outside a measure belongs to whatever holds it (an undo step): only the link goes.
    if (!measure) {
        object->UnlinkPeer();
        return;
    }
    if (auto* note = dynamic_cast<CMidiNote*>(event))
        dropGeneratedTail(*note);
    measure->Invalidate(true);
    event->DetachFromMeasure(measure, true);
}

void CommitMidiTwinOf(const CScore* score)
{
    if (auto* song = score ? dynamic_cast<CMidi*>(score->GetPeer()) : nullptr)
        song->CommitAllChanges(false);
}
