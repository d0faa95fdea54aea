// The output router: channel assignment over the device lists, registration of sounding instruments and
// their channel slots, the per-channel setters, moving an instrument, and the device selection that the
// profile stores.

#include "playback/MidiChannelRouter.h"

#include "app/settings/ProgramCatalogue.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/MidiInstrumentList.h"
#include "platform/dl/Module.h"
#include "platform/dlg/ComboBox.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "tests/elements/SpannerFixture.h"
#include "tests/host/settings/SettingsStoreFixture.h"
#include "tests/playback/PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace vl::test;

namespace {

// A router that records its console notifications.
class RecordingRouter : public CMidiChannelRouter
{
public:
    // Mutable because NotifyConsole is const.
    mutable std::vector<int> notices;

protected:
    void NotifyConsole(int code) const override { notices.push_back(code); }
};

// The mapper and `count` devices named "Device A", "Device B", ...
std::vector<CMidiDeviceEntry> outputList(int count)
{
    // The mapper comes first, so a device's place in the list, its port, is its number plus one:
    // outputList(2) gives port 0 for the mapper, 1 for Device A and 2 for Device B. The selection
    // masks count ports the same way, so 0b110 selects both devices without the mapper.
    std::vector<CMidiDeviceEntry> list{CMidiDeviceEntry::Mapper()};
    for (int d = 0; d < count; ++d) {
        CMidiDeviceEntry entry;
        entry.device = d;
        std::snprintf(entry.caps.szPname, MAXPNAMELEN, "Device %c", 'A' + d);
        list.push_back(entry);
    }
    return list;
}

std::vector<CMidiInputDeviceEntry> inputList(const std::vector<std::string>& names)
{
    // Inputs have no mapper entry, so index 0 is a real device.
    std::vector<CMidiInputDeviceEntry> list;
    for (size_t i = 0; i < names.size(); ++i) {
        CMidiInputDeviceEntry entry;
        entry.index = UINT(i);
        // Cuts a name that does not fit and still ends it with a zero.
        std::snprintf(entry.caps.szPname, MAXPNAMELEN, "%s", names[i].c_str());
        list.push_back(entry);
    }
    return list;
}

// An instrument of the song's list with the given event counts.
CMidiInstrument* addInstrument(CMidiInstrumentList& list, bool percussion, int notes, int others = 0,
                               int program = 0)
{
    // AddUse(true) counts a note and AddUse(false) another event. With both counts 0 the
    // instrument is unused, and AssignChannels passes it over.
    CMidiInstrument* instrument = list.CreateInstrument();
    instrument->SetPercussion(percussion);
    instrument->SetProgram(std::uint8_t(program));
    // Starts on the last channel, so an expected place such as channel 0 or 9 can only come from
    // the router or from a test's own setting.
    instrument->SetChannel(15);
    for (int i = 0; i < notes; ++i)
        instrument->AddUse(true);
    for (int i = 0; i < others; ++i)
        instrument->AddUse(false);
    return instrument;
}

using PortChannel = std::pair<int, int>;

// Port and channel of each instrument in the order of the list, which is the order the tests added
// them in.
std::vector<PortChannel> placesOf(CMidiInstrumentList& list)
{
    std::vector<PortChannel> places;
    for (const CMidiInstrument* instrument : list.GetInstruments())
        places.push_back({int(instrument->GetPort()), instrument->GetChannel()});
    return places;
}

// The invariants of the registry: every registered instrument sits exactly once among the occupants and
// nothing else does; a slot holds program 255 exactly when nobody sits on it.
void checkInvariants(const CMidiChannelRouter& router, const std::string& when)
{
    // Counts how often each instrument occurs among the occupants. A registered instrument without
    // a seat reads as 0 here and fails the comparison with 1 below.
    std::map<const CMidiInstrument*, int> seats;
    for (const auto& [key, instrument] : router.GetOccupants()) {
        ++seats[instrument];
        EXPECT_TRUE(router.IsRegistered(instrument)) << when;
    }
    for (const auto& [instrument, count] : router.GetRegistry()) {
        EXPECT_GE(count, 1) << when;
        EXPECT_EQ(seats[instrument], 1) << when;
    }
    // Each occupant is registered and each registered instrument has one seat; equal sizes close
    // the remaining gap between the two maps.
    EXPECT_EQ(router.GetOccupants().size(), router.GetRegistry().size()) << when;
    const auto& devices = router.GetOutputDevices();
    for (size_t port = 0; port < devices.size(); ++port)
        for (int channel = 0; channel < 16; ++channel) {
            // Looks at all sixteen slots of every port, selected or not, so a slot left marked
            // after its instrument moved away is found too.
            const bool taken = router.GetOccupants().count({int(port), channel}) != 0;
            EXPECT_EQ(devices[port].channelSlots[size_t(channel)].program == CMidiChannelSlot::kFree, !taken)
                << when << ": port " << port << " channel " << channel;
        }
}

// Makes its router the global one for the length of a test. Instruments reach the router through
// that global, so setters such as SetVolume, and the destruction of an instrument, act on this
// router.
class RouterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kept so that TearDown can put it back and later tests find the router they had before.
        m_previous = vl::midi::GetChannelRouter();
        vl::midi::SetChannelRouter(&router);
    }
    void TearDown() override { vl::midi::SetChannelRouter(m_previous); }
    // Lists the mapper and count devices, with no inputs.
    void useDevices(int count, DWORD mask) { router.SetDevices(outputList(count), mask, {}, 0); }

    RecordingRouter router;
    // Destroyed before the router, so instruments leave it while it exists.
    std::unique_ptr<PlaySong> song = std::make_unique<PlaySong>(1);
    // Bound to the first song's list. A test that replaces or resets song must take the new song's
    // list instead, because this reference then points into a destroyed object.
    CMidiInstrumentList& list = song->host.instruments;

private:
    IMidiChannelRouter* m_previous = nullptr;
};

// One run of AssignChannels: the device list and selection, the instruments to add, and the result
// and places that must follow.
struct AssignCase
{
    const char* name;
    // Devices besides the mapper, so 0 still leaves one port.
    int devices;
    DWORD mask;
    std::function<void(CMidiInstrumentList&)> arrange;
    bool result;
    std::function<std::vector<PortChannel>()> expected;
};

// Melodic channels of a device with the default set-up, in order (channel 10 plays percussion).
std::vector<int> melodicChannels()
{
    // Gives 0 to 8 and 10 to 15, fifteen in all; index 9 is therefore channel 10, and index 14 is
    // channel 15.
    std::vector<int> channels;
    for (int c = 0; c < 16; ++c)
        if (c != 9)
            channels.push_back(c);
    return channels;
}

TEST_F(RouterTest, AssignChannelsOverTheCases)
{
    const AssignCase cases[] = {
        {"three percussion instruments share channel 10", 0, 1,
         [](CMidiInstrumentList& l) {
             for (int i = 0; i < 3; ++i)
                 addInstrument(l, true, 5);
         },
         true,
         [] {
             return std::vector<PortChannel>(3, {0, 9});
         }},
        {"fourteen with notes get channels of their own, three with program changes share the fifteenth", 0,
         1,
         [](CMidiInstrumentList& l) {
             // Each has notes and a program of its own, so they take the first fourteen melodic
             // channels, 0 to 8 and 10 to 14.
             for (int i = 0; i < 14; ++i)
                 addInstrument(l, false, 3, 1, i);
             // No notes, only other events, and differing programs 40 to 42: these do not claim a
             // channel each but share the one left over.
             for (int i = 0; i < 3; ++i)
                 addInstrument(l, false, 0, 1, 40 + i);
         },
         true,
         [] {
             std::vector<PortChannel> places;
             for (int i = 0; i < 14; ++i)
                 places.push_back({0, melodicChannels()[size_t(i)]});
             for (int i = 0; i < 3; ++i)
                 places.push_back({0, 15});
             return places;
         }},
        {"a fixed instrument whose port left the selection moves to the lowest selected port", 2, 0b110,
         [](CMidiInstrumentList& l) {
             // Port 5 is not in the selection 0b110. The instrument goes to port 1 but keeps its
             // fixed channel 3, and the free one beside it starts at channel 0.
             CMidiInstrument* fixed = addInstrument(l, false, 2);
             fixed->SetChannelFixed(true);
             fixed->SetPort(5);
             fixed->SetChannel(3);
             addInstrument(l, false, 2);
         },
         true,
         [] {
             return std::vector<PortChannel>{{1, 3}, {1, 0}};
         }},
        {"two selected devices share out the channels", 2, 0b110,
         [](CMidiInstrumentList& l) {
             // Twenty are more than the fifteen melodic channels of one device: the first fifteen
             // fill port 1, and the other five continue on channels 0 to 4 of port 2.
             for (int i = 0; i < 20; ++i)
                 addInstrument(l, false, 1, 0, i);
             addInstrument(l, true, 1);
             addInstrument(l, true, 1);
         },
         true,
         [] {
             std::vector<PortChannel> places;
             for (int i = 0; i < 20; ++i)
                 places.push_back({i < 15 ? 1 : 2, melodicChannels()[size_t(i % 15)]});
             // Percussion is spread as well: the second drum set takes the next device's
             // percussion channel and does not share the first.
             places.push_back({1, 9});
             places.push_back({2, 9});
             return places;
         }},
        {"unused instruments are left where they are", 0, 1,
         [](CMidiInstrumentList& l) {
             // Has no uses, so it stays on channel 7 and takes no channel from the next one, which
             // gets channel 0.
             addInstrument(l, false, 0)->SetChannel(7);
             addInstrument(l, false, 1);
         },
         true,
         [] {
             return std::vector<PortChannel>{{0, 7}, {0, 0}};
         }},
        {"no percussion channel selected: the drums stay and the result is false", 0, 1,
         [](CMidiInstrumentList& l) {
             // With no channel to go to, both drum sets keep the places they were given, 4 and 5,
             // and the call reports failure.
             CMidiInstrument* drums = addInstrument(l, true, 1);
             drums->SetChannel(4);
             addInstrument(l, true, 1)->SetChannel(5);
             // The set-up of the device was edited: no channel plays percussion.
         },
         false,
         [] {
             return std::vector<PortChannel>{{0, 4}, {0, 5}};
         }},
    };
    for (const AssignCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh song for each case, so that instruments of an earlier case do not take channels.
        song = std::make_unique<PlaySong>(1);
        CMidiInstrumentList& l = song->host.instruments;
        std::vector<CMidiDeviceEntry> devices = outputList(c.devices);
        // The edited set-up hangs on the start of the case's name, so renaming that case would
        // leave channel 10 as percussion and break its expectation.
        if (std::string(c.name).find("no percussion") == 0)
            devices[0].channelSetups[0].percussionMask = 0;
        router.SetDevices(devices, c.mask, {}, 0);
        // Runs after the devices are set, on the list of the new song and not on the fixture's
        // member.
        c.arrange(l);
        EXPECT_EQ(router.AssignChannels(&song->song), c.result);
        EXPECT_EQ(placesOf(l), c.expected());
    }
}

TEST_F(RouterTest, TheMapperAloneHasFifteenMelodicChannelsAndOnePercussionChannel)
{
    useDevices(0, 1);
    int melodic = 0, percussion = 0;
    router.CountChannels(&melodic, &percussion);
    EXPECT_EQ(melodic, 15);
    EXPECT_EQ(percussion, 1);
    int port = -1, channel = -1;
    EXPECT_TRUE(router.FindFirstChannel(&port, &channel, CMidiChannelRouter::kPercussion));
    EXPECT_EQ(PortChannel(port, channel), PortChannel(0, 9));
    // There is only one percussion channel, so the search ends. The failed search leaves port and
    // channel at 0, not at the last find.
    EXPECT_FALSE(router.FindNextChannel(&port, &channel, CMidiChannelRouter::kPercussion));
    EXPECT_EQ(PortChannel(port, channel), PortChannel(0, 0));
    // A mask that names no listed device: nothing to search, and the slots are never indexed by it.
    router.SetOutputMask(1u << 20);
    EXPECT_FALSE(router.FindFirstChannel(&port, &channel, CMidiChannelRouter::kMelodic));
    router.SetOutputMask(0);
    // An empty selection is not kept: it becomes the mapper alone.
    EXPECT_EQ(router.GetOutputMask(), 1u);
}

// Twelve staves with two voices each, of different programs: one group per staff and program gives 24
// groups, too many for 15 channels; one group per staff gives 12, so the two voices of a staff share.
TEST_F(RouterTest, TwentyFourVoicesOnTwelveStavesAreGroupedByStaff)
{
    useDevices(0, 1);
    SpannerFixture score(12, 1);
    CMidi* scoreSong = score.document.GetMidi();
    scoreSong->SetDocument(&score.document);
    // Ties the staves to the song, so that the router can group the voices by staff.
    score.document.GetScore()->LinkMidi(scoreSong);
    std::vector<CMidiInstrument*> voices;
    for (int s = 0; s < 12; ++s)
        for (int v = 0; v < 2; ++v) {
            CMidiInstrument* voice = score.staff(s)->GetVoiceInstrument(v);
            ASSERT_NE(voice, nullptr);
            // All programs differ, from 0 to 23: staff 3 has 6 and 7. Two voices can therefore not
            // end up together just because they play the same program.
            voice->SetProgram(std::uint8_t(2 * s + v));
            voice->AddUse(true);
            voices.push_back(voice);
        }
    EXPECT_TRUE(router.AssignChannels(scoreSong));
    std::set<PortChannel> used;
    for (int s = 0; s < 12; ++s) {
        // The voices were stored staff by staff, two each, so staff s has the entries 2s and 2s +
        // 1.
        CMidiInstrument* first = voices[size_t(2 * s)];
        CMidiInstrument* second = voices[size_t(2 * s + 1)];
        // Staves take the melodic channels in order, passing over the percussion channel: staff 8
        // plays on 8 and staff 9 on 10.
        EXPECT_EQ(first->GetChannel(), melodicChannels()[size_t(s)]) << "staff " << s;
        EXPECT_TRUE(first->SharesChannelWith(second)) << "staff " << s;
        used.insert({int(first->GetPort()), first->GetChannel()});
    }
    // Twelve different places show that no two staves share one.
    EXPECT_EQ(used.size(), 12u);
}

TEST_F(RouterTest, RegisteringTwiceFreesTheSlotOnlyAfterBothEnd)
{
    useDevices(1, 0b11);
    CMidiInstrument* piano = addInstrument(list, false, 4, 0, 5);
    // Fixed, so that registering keeps port 1 and channel 2, where the slot is looked up below.
    piano->SetChannelFixed(true);
    piano->SetPort(1);
    piano->SetChannel(2);
    ASSERT_TRUE(router.AddInstrument(piano));
    ASSERT_TRUE(router.AddInstrument(piano));
    // Registrations are counted, so each AddInstrument needs its own RemoveInstrument.
    EXPECT_EQ(router.GetRegistrationCount(piano), 2);
    EXPECT_EQ(router.GetOutputDevices()[1].channelSlots[2].program, 5);
    router.RemoveInstrument(piano);
    EXPECT_TRUE(router.IsRegistered(piano));
    // One registration is left, so the slot still belongs to the piano and keeps its program 5.
    EXPECT_EQ(router.GetOutputDevices()[1].channelSlots[2].program, 5);
    router.RemoveInstrument(piano);
    EXPECT_FALSE(router.IsRegistered(piano));
    EXPECT_EQ(router.GetOutputDevices()[1].channelSlots[2].program, CMidiChannelSlot::kFree);
    checkInvariants(router, "after both ended");
}

TEST_F(RouterTest, ChannelSettersKeepTheSlotsOfSoundingInstrumentsOnly)
{
    useDevices(0, 1);
    CMidiInstrument* a = addInstrument(list, false, 1, 0, 10);
    CMidiInstrument* b = addInstrument(list, false, 1, 0, 10);
    // Both are fixed to the same channel, so they share one slot and what one sets can be read
    // from the other.
    for (CMidiInstrument* i : {a, b}) {
        i->SetChannelFixed(true);
        i->SetChannel(4);
    }
    // Stopped: nothing is registered, the slot stays as it was and the console hears nothing.
    a->SetVolume(30);
    // 100 is the slot's value from the start; the 30 stays out of it because nobody is registered.
    EXPECT_EQ(router.GetOutputDevices()[0].channelSlots[4].volume, 100u);
    EXPECT_TRUE(router.notices.empty());

    // Sounding: the value is kept and every instrument on the channel reads it back.
    ASSERT_TRUE(router.AddInstrument(a));
    ASSERT_TRUE(router.AddInstrument(b));
    a->SetVolume(50);
    a->SetPan(10);
    a->SetTransposition(-5);
    EXPECT_EQ(router.GetOutputDevices()[0].channelSlots[4].volume, 50u);
    // Only a was changed. That b reads 50 shows that a sounding instrument takes these values from
    // the slot it shares.
    EXPECT_EQ(b->GetVolume(), 50);
    EXPECT_EQ(b->GetPan(), 10);
    EXPECT_EQ(b->GetTransposition(), -5);
    router.SetChannelProgram(33, a);
    EXPECT_EQ(b->GetEffectiveProgram(), 33);
    // One notice for each of the four calls, in the order of the calls; the volume set before
    // registration left none.
    EXPECT_EQ(router.notices, (std::vector<int>{15, 16, 17, 18}));
    // A program outside 0-127 never marks a sounding channel free.
    router.SetChannelProgram(255, a);
    // 255 is the mark of a free slot, so it must not be stored while someone sits there. The slot
    // goes back to the instrument's own program 10, not to the 33 set before.
    EXPECT_EQ(router.GetOutputDevices()[0].channelSlots[4].program, 10);
    checkInvariants(router, "after the setters");
}

// Random calls in random order, with the registry's invariants checked after each one. Ports,
// channels and programs are partly drawn beyond what is valid, so refusals and corrections are
// tried along with successes.
TEST_F(RouterTest, SeededSequencesKeepTheRegistryAndTheSlotsConsistent)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // Takes a plain remainder, because the standard fixes the numbers of mt19937 but not those
        // of its distributions. The result lies from 0 to n - 1.
        auto pick = [&random](int n) { return int(random() % unsigned(n)); };
        song = std::make_unique<PlaySong>(1);
        CMidiInstrumentList& l = song->host.instruments;
        // The first part gives 1, 3, 5 or 7 and the second may add bit 2, so the mapper is always
        // selected and each of the two devices sometimes.
        useDevices(2, DWORD(1 + 2 * pick(4)) | (pick(2) ? 4u : 0u));
        std::vector<CMidiInstrument*> instruments;
        for (int i = 0; i < 10; ++i) {
            // About a quarter are percussion. Both use counts may come out as 0, which gives
            // unused instruments too.
            CMidiInstrument* instrument = addInstrument(l, pick(4) == 0, pick(3), pick(2), pick(128));
            instrument->SetChannelFixed(pick(3) == 0);
            // Ports 0 to 4 are drawn although only 0 to 2 exist.
            instrument->SetPort(std::uint32_t(pick(5)));
            instrument->SetChannel(std::uint8_t(pick(16)));
            instruments.push_back(instrument);
        }
        for (int step = 0; step < 60; ++step) {
            CMidiInstrument* instrument = instruments[size_t(pick(int(instruments.size())))];
            std::string what;
            switch (pick(8)) {
            case 0:
                router.RegisterSong(&song->song);
                what = "register the song";
                break;
            case 1:
                router.UnregisterSong(&song->song);
                what = "unregister the song";
                break;
            case 2:
                router.AddInstrument(instrument);
                what = "add";
                break;
            case 3:
                router.RemoveInstrument(instrument);
                what = "remove";
                break;
            case 4:
                // Port 3 and channel 16 lie just past the end; such a move has to be refused
                // without disturbing a slot.
                router.MoveInstrument(instrument, pick(4), pick(17));
                what = "move";
                break;
            case 5:
                router.AssignChannels(&song->song);
                what = "assign";
                break;
            case 6: {
                // A preview instrument outside the list, destroyed while it sounds.
                auto* preview = new CMidiInstrument();
                // Most of these ports are not in the list, so registration has to find a valid
                // one.
                preview->SetPort(std::uint32_t(pick(40)));
                router.AddInstrument(preview);
                // No RemoveInstrument comes first: the instrument has to leave the router by being
                // destroyed, or the registry would keep a dead pointer.
                delete preview;
                what = "destroy a sounding preview";
                break;
            }
            default:
                instrument->SetVolume(pick(128));
                // Programs from 128 to 255 are included, among them the value that marks a free
                // slot.
                router.SetChannelProgram(pick(256), instrument);
                what = "set volume and program";
                break;
            }
            checkInvariants(router, "step " + std::to_string(step) + ": " + what);
            // Stops at the first broken step, since later steps would only report its consequences
            // under other names.
            if (HasFailure())
                return;
        }
        // Instruments may have been registered several times by now. Destroying the song
        // afterwards has to remove whatever registrations are left, so the registry must end up
        // empty.
        router.UnregisterSong(&song->song);
        song.reset();
        checkInvariants(router, "after the song was destroyed");
        EXPECT_TRUE(router.GetRegistry().empty());
    }
}

TEST_F(RouterTest, AnInstrumentDestroyedWhileSoundingLeavesTheRouter)
{
    useDevices(0, 1);
    CMidiInstrument* piano = addInstrument(list, false, 1);
    ASSERT_TRUE(router.RegisterSong(&song->song));
    ASSERT_TRUE(router.IsRegistered(piano));
    EXPECT_TRUE(router.HoldsInstrumentOf(&list));
    // From here on piano points to a destroyed instrument, so only the router's own maps are
    // examined.
    list.DeleteAll();
    EXPECT_TRUE(router.GetRegistry().empty());
    EXPECT_FALSE(router.HoldsInstrumentOf(&list));
    checkInvariants(router, "after the list was emptied");
}

TEST_F(RouterTest, RegistrationNeverUsesAPortOutsideTheSelection)
{
    // Only port 1 is selected; the mapper is listed but not chosen.
    useDevices(1, 0b10);
    CMidiInstrument* fixed = addInstrument(list, false, 1);
    fixed->SetChannelFixed(true);
    fixed->SetPort(9);
    fixed->SetChannel(3);
    ASSERT_TRUE(router.AddInstrument(fixed));
    // The port is corrected from 9 to the selected one, and the fixed channel 3 is kept.
    EXPECT_EQ(fixed->GetPort(), 1u);
    EXPECT_EQ(fixed->GetChannel(), 3);
    // A selection that names no listed device falls back to the mapper's slots.
    router.RemoveInstrument(fixed);
    router.SetOutputMask(1u << 25);
    // More than a signed int can hold, so a comparison made after a conversion to int would see a
    // negative port.
    fixed->SetPort(4000000000u);
    ASSERT_TRUE(router.AddInstrument(fixed));
    EXPECT_EQ(fixed->GetPort(), 0u);
    checkInvariants(router, "after the fallback");
}

TEST_F(RouterTest, MovingAnInstrumentFollowsThePercussionOfItsNewChannel)
{
    useDevices(1, 0b11);
    // Starts as a melodic instrument in spite of its variable's name; the move to channel 9 makes
    // it percussion.
    CMidiInstrument* drums = addInstrument(list, false, 1);
    // Refused are a port past the list, which holds only 0 and 1, a channel past 15, and a null
    // instrument.
    EXPECT_FALSE(router.MoveInstrument(drums, 2, 0));
    EXPECT_FALSE(router.MoveInstrument(drums, 1, 16));
    EXPECT_FALSE(router.MoveInstrument(nullptr, 1, 1));
    ASSERT_TRUE(router.MoveInstrument(drums, 1, 9));
    EXPECT_TRUE(drums->IsPercussion());
    EXPECT_EQ(PortChannel(int(drums->GetPort()), drums->GetChannel()), PortChannel(1, 9));
    // Fixed, so that registering leaves it on port 1, channel 9, and the next move starts from
    // there.
    drums->SetChannelFixed(true);
    ASSERT_TRUE(router.AddInstrument(drums));
    ASSERT_TRUE(router.MoveInstrument(drums, 0, 3));
    EXPECT_FALSE(drums->IsPercussion());
    // A move of a registered instrument has to take its seat along as well as its own port and
    // channel.
    EXPECT_EQ(router.GetOccupants().count({0, 3}), 1u);
    checkInvariants(router, "after the move");
}

TEST_F(RouterTest, ChannelSetUpsGoBackOnlyToPortsBothListsHave)
{
    useDevices(1, 1);
    std::vector<CMidiDeviceEntry> edited = outputList(3);
    // In the percussion mask bit n stands for channel n, so 0x0001 makes channel 0 the only
    // percussion channel.
    for (CMidiDeviceEntry& device : edited)
        device.channelSetups = {{1, 7, 0x0001}};
    edited[1].channelSetups.push_back({2, 8, 0x0003});
    router.ApplyChannelSetups(edited);
    // The edited list has four ports and the router two: the set-ups of ports 2 and 3 are dropped,
    // and the router's list does not grow.
    ASSERT_EQ(router.GetOutputDevices().size(), 2u);
    EXPECT_EQ(router.GetOutputDevices()[0].channelSetups[0].percussionMask, 0x0001);
    EXPECT_EQ(router.GetOutputDevices()[1].channelSetups.size(), 2u);
    EXPECT_TRUE(router.IsDrumChannel(0, 0));
    // The new mask replaces the default one, so channel 9 is melodic now.
    EXPECT_FALSE(router.IsDrumChannel(0, 9));
    // A port outside the list answers as General MIDI does.
    EXPECT_TRUE(router.IsDrumChannel(7, 9));
}

TEST(MidiDeviceEntry, MaskBitsStopAtThirtyOneDevicesBesidesTheMapper)
{
    // Device d has bit d + 1, which leaves bit 0 to the mapper, numbered -1. Device 30 gets the
    // last bit of the 32.
    EXPECT_EQ(DeviceBit(-1), 1u);
    EXPECT_EQ(DeviceBit(0), 2u);
    EXPECT_EQ(DeviceBit(30), 1u << 31);
    // A 32nd device would wrap onto the mapper's bit: it has none.
    EXPECT_EQ(DeviceBit(31), 0u);
    EXPECT_EQ(DeviceBit(-2), 0u);
    EXPECT_TRUE(IsDeviceInMask(-1, 1));
    // Even with every bit set, a device without a bit is not selected.
    EXPECT_FALSE(IsDeviceInMask(31, 0xFFFFFFFF));
    CMidiDeviceEntry device;
    device.device = 0;
    // Each channel names the set-up it is judged by. Channel 3 uses set-up 1, whose mask 0x0008
    // has bit 3; channel 9 stays with set-up 0, the default, which has bit 9.
    device.channelSlots[3].setup = 1;
    device.channelSetups.push_back({0, 6, 0x0008});
    EXPECT_TRUE(device.IsDrumChannel(9));
    EXPECT_TRUE(device.IsDrumChannel(3));
    EXPECT_FALSE(device.IsDrumChannel(4));
    // A slot naming a set-up that is not there reads the first.
    device.channelSlots[4].setup = 7;
    EXPECT_FALSE(device.IsDrumChannel(4));
    // Channels end at 15, so 16 has no slot to read and is no percussion.
    EXPECT_FALSE(device.IsDrumChannel(16));
}

// The profile's stored names against device lists.
class DeviceSelection : public SettingsStoreFixture
{
};

TEST_F(DeviceSelection, StoredNamesSelectDevices)
{
    const std::vector<CMidiDeviceEntry> outputs = outputList(3);
    // Two inputs share a name, and "Pad  2" has two blanks, so a reader that splits at blanks or
    // joins them would miss it.
    const auto inputs = inputList({"Keys 1", "Pad  2", "Keys 1", "Drums"});
    // Each text is read against both lists. When no name matches, the outputs fall back to the
    // mapper, 0b1, and the inputs to the first one, 0b10. "Device B" is device 1 and so has bit 2,
    // and "Drums" is input 3 with bit 4. In "Device A\r\n" the carriage return counts as part of
    // the name, so nothing matches.
    struct Case
    {
        const char* stored;
        DWORD outputs;
        DWORD inputs;
    } cases[] = {
        {"", 0b1, 0b10},
        {"Device B\n", 0b100, 0b10},
        {"Device A\nDevice C\n", 0b1010, 0b10},
        // Names with blanks; the first of two equal names; no trailing line feed.
        {"Pad  2\nKeys 1", 0b1, 0b110},
        // A missing device is dropped; an empty token ends the reading.
        {"Gone\nDrums\n\nKeys 1\n", 0b1, 0b10000},
        {"Device A\r\n", 0b1, 0b10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(SelectDevicesByNames(outputs, c.stored), c.outputs);
        EXPECT_EQ(SelectDevicesByNames(inputs, c.stored), c.inputs);
    }
    // A name longer than a device name can be never matches, even when a device's name is its start.
    const std::string longName(200, 'x');
    // The first name is exactly as long as a device name can be. If the stored 200 letters were
    // cut to fit, they would match it and give 0b110.
    auto named = inputList({std::string(MAXPNAMELEN - 1, 'x'), "Other"});
    EXPECT_EQ(SelectDevicesByNames(named, (longName + "\nOther\n").c_str()), 0b100u);
    // A huge stored text is read only up to its bound.
    std::string huge;
    // Ends just past 100000 characters. The one name that would match comes after them, beyond
    // what is read, so the choice falls back to the first input.
    while (huge.size() < 100000)
        huge += "Nothing here\n";
    EXPECT_EQ(SelectDevicesByNames(named, (huge + "Other\n").c_str()), 0b10u);
    // Input i has bit i + 1, as the timing library reads input masks.
    EXPECT_EQ(inputs[0].GetBit(), 0b10u);
    // Without inputs nothing is selected.
    EXPECT_EQ(SelectDevicesByNames(std::vector<CMidiInputDeviceEntry>{}, "Keys 1\n"), 0u);
}

TEST_F(DeviceSelection, AnEmptyProfileGivesTheMapperAndTheFirstInput)
{
    std::vector<CMidiDeviceEntry> outputs;
    EXPECT_EQ(ReadOutputDeviceMask(&outputs), 1u);
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(outputs[0].GetName(), "MIDI Mapper");
    EXPECT_EQ(outputs[0].caps.wTechnology, 5);
    std::vector<CMidiInputDeviceEntry> inputs;
    EXPECT_EQ(ReadInputDeviceMask(&inputs), inputs.empty() ? 0u : 1u);
    CMidiChannelRouter router;
    EXPECT_EQ(router.GetOutputMask(), 1u);
    EXPECT_EQ(router.GetDefaultPort(), 0);
}

TEST_F(DeviceSelection, ChannelColoursComeFromThePreferencesOfTheirChannel)
{
    IPropertiesOwner program;
    BuildProgramPreferences(program, 0);
    // GetChannelColor is static and reads its colours from the settings set here, so this has to
    // come first.
    IPropertiesOwner::SetProgramSettings(&program);
    EXPECT_EQ(CMidiChannelRouter::GetChannelColor(0), RGB(0, 0, 0));
    EXPECT_EQ(CMidiChannelRouter::GetChannelColor(1), RGB(255, 0, 0));
    EXPECT_EQ(CMidiChannelRouter::GetChannelColor(9), RGB(128, 0, 0));
    // Channels count modulo 16.
    EXPECT_EQ(CMidiChannelRouter::GetChannelColor(17), RGB(255, 0, 0));
    // -1 counts as channel 15 and 17 as channel 1; a plain C++ remainder would leave -1 negative.
    EXPECT_EQ(CMidiChannelRouter::GetChannelColor(-1), RGB(192, 192, 192));
    // The settings object is local to the test, so the global pointer must not outlive it.
    IPropertiesOwner::SetProgramSettings(nullptr);
}

TEST_F(DeviceSelection, DeviceCombosListTheSelectedDevices)
{
    CMidiChannelRouter router;
    // Devices 0 and 2 give the mask 0b1010, that is, ports 1 and 3, with a gap where Device B is
    // left out.
    router.SetDevices(outputList(3), DeviceBit(0) | DeviceBit(2), {}, 0);
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    // Style 0 shows the port as a number, 1 as a letter counted from A for port 0, and 2 as the
    // device's name. Each entry's data is the port, so device 0 has 1, and "All devices" has -1.
    struct Case
    {
        DWORD mask;
        int style;
        bool withAll;
        std::vector<std::string> texts;
        std::vector<int> data;
    } cases[] = {
        {router.GetOutputMask(), 0, true, {"All devices", "1", "3"}, {-1, 1, 3}},
        {router.GetOutputMask(), 1, false, {"B", "D"}, {1, 3}},
        {router.GetOutputMask(), 2, true, {"All devices", "Device A", "Device C"}, {-1, 1, 3}},
        // One device: no "All devices".
        {DeviceBit(-1), 2, true, {"MIDI Mapper"}, {0}},
    };
    for (const Case& c : cases) {
        CComboBox combo;
        ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 100, 80), &parent, 1));
        FillDeviceCombo(router, c.mask, &combo, c.style, c.withAll);
        std::vector<std::string> texts;
        std::vector<int> data;
        for (int i = 0; i < combo.GetCount(); ++i) {
            CString text;
            combo.GetLBText(i, text);
            texts.push_back(text.str());
            // Item data is unsigned, and the conversion to int brings the -1 of "All devices"
            // back.
            data.push_back(int(combo.GetItemData(i)));
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(combo.GetCurSel(), 0);
        combo.DestroyWindow();
    }
    parent.DestroyWindow();
}

// The recording stand-in of the timing library, bound as the program binds the real one.
class StandInRouter : public RouterTest
{
protected:
    void SetUp() override
    {
        RouterTest::SetUp();
        ASSERT_TRUE(standIn.bind(nullptr));
    }
    void TearDown() override
    {
        standIn.unbind();
        RouterTest::TearDown();
    }
    void clear() const { standIn.clear(); }
    // The command words sent since the last clear, in the order of sending.
    std::vector<DWORD> words() const { return standIn.words(); }

    TimerStandIn standIn;
};

TEST_F(StandInRouter, TheStandInsDevicesFollowTheMapper)
{
    const std::vector<CMidiDeviceEntry> devices = BuildOutputDeviceList();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[1].GetName(), "Stand-in A");
    EXPECT_EQ(devices[2].GetPort(), 2);
}

TEST_F(StandInRouter, MovingASoundingInstrumentRemapsItsQueuedEvents)
{
    useDevices(2, 0b111);
    CMidiInstrument* piano = addInstrument(list, false, 1);
    piano->SetChannelFixed(true);
    piano->SetPort(1);
    piano->SetChannel(2);
    ASSERT_TRUE(router.AddInstrument(piano));
    // Drops whatever registering sent, so the first word looked at below comes from the move.
    clear();
    ASSERT_TRUE(router.MoveInstrument(piano, 2, 5));
    const std::vector<DWORD> sent = words();
    ASSERT_FALSE(sent.empty());
    // The word has the command in its top 8 bits, then 12 bits for the old place and 12 for the
    // new. A place is port * 16 + channel, so (1, 2) is 18 and (2, 5) is 37. The remap has to be
    // the first word sent.
    EXPECT_EQ(sent[0], PackCommandPair12(156, MakePortChannel(1, 2), MakePortChannel(2, 5)));
    EXPECT_EQ(sent[0] >> 24, 156u);
    EXPECT_EQ(sent[0] >> 12 & 0xFFF, 1u * 16 + 2);
    EXPECT_EQ(sent[0] & 0xFFF, 2u * 16 + 5);
    // Moving onto its own channel remaps nothing.
    clear();
    ASSERT_TRUE(router.MoveInstrument(piano, 2, 5));
    // Other commands are allowed here; only the remap must be missing.
    for (DWORD word : words())
        EXPECT_NE(word >> 24, 156u);
    // An instrument that does not sound sends nothing.
    router.RemoveInstrument(piano);
    clear();
    ASSERT_TRUE(router.MoveInstrument(piano, 1, 1));
    EXPECT_TRUE(words().empty());
}

TEST_F(StandInRouter, GeneralVolumeIsSentAsThreeCommands)
{
    CMidiDeviceEntry device;
    device.device = 1;
    device.leftVolume = 65535;
    device.rightVolume = 0;
    device.SendVolume();
    // Device 1 is addressed by its port, 2. Left and right volume go in words of their own, each
    // with its full 16-bit value.
    EXPECT_EQ(words(), (std::vector<DWORD>{PackPortCommand(131, 2, 65535), PackPortCommand(132, 2, 0),
                                           PackPortCommand(133, 2, 100)}));
    clear();
    useDevices(1, 0b10);
    router.SendDeviceVolumes();
    // Three words for one device: the mapper is in the list but not selected, so nothing is sent
    // for it.
    EXPECT_EQ(words().size(), 3u);
}

} // namespace
