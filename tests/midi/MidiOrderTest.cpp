/*
 * Checks the comparison functions that keep a measure's events in order. A shared helper builds
 * events of several kinds on tick 0 in a deliberately mixed sequence. One test sorts them and
 * compares the ids; the other tries every pair and triple against the rules a sort requires of its
 * comparison.
 */
#include "midi/MidiOrder.h"
#include "midi/MetaEvent.h"
#include "midi/TrackEvent.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vl::midi;

namespace {

// A bare note end, as the order of a measure sees one.
class NoteOffEvent : public CMidiEvent
{
public:
    // Carries just a kind and a channel. The data functions return fixed results because the order
    // tests do not read or write MIDI data.
    NoteOffEvent(std::uint32_t id, BYTE channel) : CMidiEvent(id, kNoteOff, channel) {}
    bool ReadData(CMidiByteBuffer&) override { return false; }

protected:
    std::pair<int, int> messageData(int) const override { return {0, 0}; }
};

// Ids count up from 1 in list order, so event n sits at index n - 1 and an expected id order can
// be read back to this list.
std::vector<std::unique_ptr<CMidiTrackEvent>> eventsAtOneTick()
{
    std::vector<std::unique_ptr<CMidiTrackEvent>> events;
    events.push_back(std::make_unique<CMidiMetaEOT>(1));
    events.push_back(std::make_unique<CMidiNote>(2, 60, 90, 0, 10));
    events.push_back(std::make_unique<CMidiControlEvent>(3, kSustainController, 127));
    events.push_back(std::make_unique<CMidiProgramChange>(4, 5));
    events.push_back(std::make_unique<NoteOffEvent>(5, 0));
    events.push_back(std::make_unique<CMidiControlEvent>(6, 7, 100));
    events.push_back(std::make_unique<CMidiControlEvent>(7, kSustainController, 0));
    events.push_back(std::make_unique<CMidiMetaEOT>(8));
    events.push_back(std::make_unique<NoteOffEvent>(9, 1));
    events.push_back(std::make_unique<CMidiProgramChange>(10, 6));
    events.push_back(std::make_unique<CMidiControlEvent>(11, kSustainController, 50));
    return events;
}

} // namespace

TEST(MidiOrder, EventsAtOneTickSortAsThePlayerNeedsThem)
{
    auto owned = eventsAtOneTick();
    std::vector<CMidiTrackEvent*> events;
    for (auto& e : owned)
        events.push_back(e.get());
    // A stable sort keeps equal events in the order they came, which is why 5 stays before 9 and 1
    // before 8. Pedal value 50 (id 11) ranks as a release beside value 0, while 127 (id 3) is a
    // press and goes behind the note.
    std::stable_sort(events.begin(), events.end(), EventLess);
    std::vector<std::uint32_t> ids;
    for (CMidiTrackEvent* e : events)
        ids.push_back(e->GetId());
    // Note-offs, program changes, pedal releases, the other events, pedal presses, and both ends of
    // track last in the order they came.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{5, 9, 4, 10, 7, 11, 2, 6, 3, 1, 8}));
}

TEST(MidiOrder, EventLessIsAStrictWeakOrder)
{
    auto owned = eventsAtOneTick();
    std::vector<CMidiTrackEvent*> e;
    for (auto& x : owned)
        e.push_back(x.get());
    // One event at a different time, so that the rules are also tried where time decides.
    owned.push_back(std::make_unique<CMidiMetaEOT>(12));
    owned.back()->SetTimes(-5);
    e.push_back(owned.back().get());
    for (auto less : {EventLess, EventLessBySecondTime}) {
        // Two events are equivalent when neither comes first. This must carry over from a to c as
        // well, or sorting could give results that depend on the input order.
        auto equiv = [&](CMidiTrackEvent* a, CMidiTrackEvent* b) { return !less(a, b) && !less(b, a); };
        for (CMidiTrackEvent* a : e) {
            EXPECT_FALSE(less(a, a));
            for (CMidiTrackEvent* b : e) {
                EXPECT_FALSE(less(a, b) && less(b, a));
                for (CMidiTrackEvent* c : e) {
                    if (less(a, b) && less(b, c)) {
                        EXPECT_TRUE(less(a, c));
                    }
                    if (equiv(a, b) && equiv(b, c)) {
                        EXPECT_TRUE(equiv(a, c));
                    }
                }
            }
        }
    }
    EXPECT_FALSE(EventLess(e[0], e[7])); // two ends of track are equal
    // Time outranks kind: the end of track at -5 comes before a note-off at 0, although on one
    // tick it would be last.
    EXPECT_TRUE(EventLess(e.back(), e[4]));
}
