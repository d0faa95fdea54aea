/*
 * Gives the notes of a measure their voices in three passes over shared tables. The first walks
 * the events in order, takes a voice at a note's start, frees it at its end, and records the
 * changes in sounding notes by time. The second turns those changes into running sums, which show
 * the voices silent in each stretch. The third uses them to move chord notes into silent voices. A
 * note's end event must follow its start, because the end reads the voice that the start set.
 */
#include "midi/VoiceAllocator.h"

#include "midi/DurationEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiTrack.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <vector>

namespace {

constexpr int kVoiceAllocatorVoices = 4;
// Relaxed access is enough, as the index stands alone and no other data is published through it.
std::atomic<int> g_maxVoiceIndex{3};

bool isVoiceInVoiceAllocator(int voice)
{
    // Keeps the -1 of a note without a voice from being used as an array index.
    return voice >= 0 && voice < kVoiceAllocatorVoices;
}

struct VoiceStream
{
    long long end = 0;
    int voice = -1;
    std::vector<CMidiNote*> notes;
};

struct OnsetGroup
{
    long long start = 0;
    std::vector<VoiceStream> streams;
};

struct DensitySegment
{
    int sounding = 0;
    int perVoice[kVoiceAllocatorVoices] = {};
    int voicesSounding = 0;
    bool free[kVoiceAllocatorVoices] = {};
    int freeCount = 0;
};

// The lowest voice up to the largest allowed whose flag is clear, taking it; -1 when none is.
int takeFreeVoice(bool inUse[4])
{
    const int last = GetMaxVoiceIndex();
    for (int v = 0; v <= last; ++v)
        if (!inUse[v]) {
            inUse[v] = true;
            return v;
        }
    return -1;
}

} // namespace

int GetMaxVoiceIndex()
{
    return g_maxVoiceIndex.load(std::memory_order_relaxed);
}

void SetMaxVoiceIndex(int index)
{
    // The clamp keeps takeFreeVoice inside the four flags: 7 becomes 3 and -2 becomes 0.
    g_maxVoiceIndex.store(std::clamp(index, 0, kVoiceAllocatorVoices - 1), std::memory_order_relaxed);
}

void AssignVoicesInMeasure(CMidiMeasure* measure, bool inUse[4])
{
    if (!measure)
        return;
    std::vector<OnsetGroup> onsets;
    std::map<long long, DensitySegment> density; // by event time
    bool usedHere[kVoiceAllocatorVoices] = {};

    for (CMidiTrackEvent* event : measure->GetEvents()) {
        if (auto* note = dynamic_cast<CMidiNote*>(event)) {
            const long long start = note->GetTime();
            const long long end = start + note->GetDuration();
            auto onset = std::find_if(onsets.begin(), onsets.end(),
                                      [&](const OnsetGroup& group) { return group.start == start; });
            if (onset == onsets.end()) {
                onsets.push_back({start, {}});
                // push_back may move the vector's storage, so the iterator is taken afresh.
                onset = onsets.end() - 1;
            }
            auto stream = std::find_if(onset->streams.begin(), onset->streams.end(),
                                       [&](const VoiceStream& s) { return s.end == end; });
            // Ends must match to the tick: of three notes starting at 0, two ending at 480 share a
            // stream and one ending at 960 gets its own.
            if (stream == onset->streams.end()) {
                onset->streams.push_back({end, -1, {}});
                stream = onset->streams.end() - 1;
            }
            // A stream that found no voice tries again with its next note.
            if (stream->voice < 0) {
                stream->voice = takeFreeVoice(inUse);
            } else if (std::any_of(stream->notes.begin(), stream->notes.end(),
                                   [&](const CMidiNote* n) { return n->GetKey() == note->GetKey(); })) {
                // A unison doubling moves on to a further voice; later notes of the chord follow it.
                if (const int further = takeFreeVoice(inUse); further >= 0)
                    stream->voice = further;
            }
            note->SetVoice(stream->voice);
            stream->notes.push_back(note);
            // Only the change is stored here, plus one at the start and minus one at the end.
            DensitySegment& segment = density[start];
            ++segment.sounding;
            if (isVoiceInVoiceAllocator(stream->voice)) {
                ++segment.perVoice[stream->voice];
                usedHere[stream->voice] = true;
            }
            continue;
        }
        auto* end = dynamic_cast<CMidiDurationEndEvent*>(event);
        auto* note = end ? dynamic_cast<CMidiNote*>(end->GetStart()) : nullptr;
        if (!note)
            continue;
        // Chords are spread only after this loop, so the voice read here is still the one that was
        // taken and counted at the start.
        const int voice = note->GetVoice();
        DensitySegment& segment = density[end->GetTime()];
        --segment.sounding;
        if (isVoiceInVoiceAllocator(voice)) {
            inUse[voice] = false;
            --segment.perVoice[voice];
        }
    }

    // Running sums: what sounds from each event time to the next.
    DensitySegment running;
    // The map is ordered by time, which the sums need. A note at 0 to 240 in voice 1 stores 1 and
    // -1, giving a count of 1 from 0 and 0 from 240.
    for (auto& [time, segment] : density) {
        running.sounding += segment.sounding;
        for (int v = 0; v < kVoiceAllocatorVoices; ++v)
            running.perVoice[v] += segment.perVoice[v];
        segment.sounding = running.sounding;
        segment.voicesSounding = 0;
        segment.freeCount = 0;
        for (int v = 0; v < kVoiceAllocatorVoices; ++v) {
            segment.perVoice[v] = running.perVoice[v];
            segment.voicesSounding += segment.perVoice[v] > 0;
            // A voice the measure has not used does not count as free, so spreading never opens a
            // new one.
            segment.free[v] = usedHere[v] && segment.perVoice[v] <= 0;
            segment.freeCount += segment.free[v];
        }
    }

    // A chord spreads over voices that are silent for its whole length.
    for (OnsetGroup& onset : onsets)
        for (VoiceStream& stream : onset.streams) {
            if (stream.notes.size() < 2)
                continue;
            auto next = density.upper_bound(onset.start);
            if (next == density.begin())
                continue;
            auto segment = std::prev(next);
            // A note starting or ending inside the chord's span rules out spreading, since the
            // free flags hold only up to the next event time.
            if (next != density.end() && next->first < stream.end)
                continue;
            DensitySegment& stretch = segment->second;
            // At least one note keeps the chord's voice. With four notes and voices 1 and 2 free,
            // two move: the notes at index 2 and 3 go to voices 1 and 2.
            const int moving = std::min<int>(stretch.freeCount, static_cast<int>(stream.notes.size()) - 1);
            int v = 0;
            for (int i = 0; i < moving; ++i) {
                while (v < kVoiceAllocatorVoices && !stretch.free[v])
                    ++v;
                if (v >= kVoiceAllocatorVoices)
                    break;
                // Clearing the flag is also what makes the scan go past this voice for the next
                // note.
                stretch.free[v] = false;
                --stretch.freeCount;
                stream.notes[stream.notes.size() - static_cast<size_t>(moving) + static_cast<size_t>(i)]
                    ->SetVoice(v);
            }
        }
    // Comes last because the spreading above still changes voices.
    measure->UpdateVoicesUsed();
}

void AssignVoicesInTrack(CMidiTrack* track)
{
    if (!track)
        return;
    for (int i = 0; i < track->GetMeasureCount(); ++i) {
        // Fresh flags for each measure, so a voice held at the end of one measure is free again in
        // the next.
        bool inUse[kVoiceAllocatorVoices] = {};
        AssignVoicesInMeasure(track->GetMeasureByIndex(i), inUse);
    }
}
