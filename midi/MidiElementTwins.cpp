#include "midi/MidiElementTwins.h"

#include "elements/DurationChunk.h"
#include "elements/DynamicsChunkData.h"
#include "elements/GlissChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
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
#include "score/LongChunk.h"
#include "score/Measure.h"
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
CMidiNote* twinOf(const CNoteBaseChunk* head)
{
    return head ? head->GetMidiNote() : nullptr;
}

// The MIDI measure of the score measure an element lies in.
CMidiMeasure* midiMeasureOf(const CMeasure* measure)
{
    return measure ? dynamic_cast<CMidiMeasure*>(measure->GetPeer()) : nullptr;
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
    CMidiNote* tail = first->GetTieEnd();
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

CMidiNote* MakeMidiNote(CNoteBaseChunk* note, CMidiMeasure* measure, CMidiNote* existing)
{
    if (!MidiTwinsEnabled || !note || !measure)
        return existing;
    CMidi* song = measure->GetSong();
    const int key = clamp7(note->GetMidiPitch(false));
    const int velocity = clamp7(note->GetVelocity());
    const MidiSpan written = GetMidiSpanOfNote(*note, *measure);
    const MidiSpan sounding = ApplyNoteLeadOffset(*note, *measure, written);

    CMidiNote* twin = existing;
    if (twin) {
        twin->SetKey(key);
        twin->SetVelocities(velocity, velocity);
        twin->SetTime(sounding.start);
        twin->SetDuration(sounding.length);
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
    auto* head = dynamic_cast<CNoteChunk*>(note);
    CMidiNote* next = head ? twinOf(head->GetOutgoingTieEnd()) : nullptr;
    if (next && next != twin && next->GetKey() == key && IsTiedContinuation(twin, next))
        twin->SetTiedTo(next);
    else if (twin->GetTieNext() && !twin->GetTieNext()->GetGeneratingGroup())
        twin->SetTiedTo(nullptr);
    CMidiNote* prev = head ? twinOf(head->GetIncomingTieBegin()) : nullptr;
    if (prev && prev != twin && prev->GetKey() == key && IsTiedContinuation(prev, twin))
        twin->SetTiedFrom(prev);
    else if (twin->GetTiePrev())
        twin->SetTiedFrom(nullptr);
    twin->UpdateEndEvent();
    return twin;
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

CMidiSyncObject* MakeMidiTwin(CMeasureChunk* element, CMidiMeasure* measure, CMidiSyncObject* existing)
{
    if (!element || !measure)
        return nullptr;
    const std::uint32_t tag = element->GetTag();
    if (tag == vl::makeTag("temk") || tag == vl::makeTag("temp"))
        return MakeMidiTempo(element, measure, dynamic_cast<CMidiTempo*>(existing));
    return nullptr;
}

void RefillMidiGroup(CMidiNoteGroup* group, const std::vector<CNoteBaseChunk*>& heads)
{
    if (!group)
        return;
    group->InvalidateMeasures();
    group->RemoveAllNotes();
    for (CNoteBaseChunk* head : heads)
        if (CMidiNote* twin = twinOf(head))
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

void LinkMidiTie(CNoteChunk* a, CNoteChunk* b)
{
    if (!MidiTwinsEnabled || !a || !b)
        return;
    auto make = [](CNoteChunk* head) {
        CMidiNote* twin = twinOf(head);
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

void ClearMidiTieBackward(CNoteChunk* note)
{
    if (CMidiNote* twin = twinOf(note); twin && twin->GetTiePrev() && !twin->GetGeneratingGroup())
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
        if (auto* head = dynamic_cast<CNoteBaseChunk*>(event->GetPeer()))
            MakeMidiNote(head, measure, note);
        return;
    }
    if (auto* tempo = dynamic_cast<CMidiTempo*>(event); tempo && element)
        MakeMidiTempo(element, measure, tempo);
}
