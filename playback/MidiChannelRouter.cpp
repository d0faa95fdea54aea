/*
 * Spreads a song's instruments over the channels of the selected MIDI outputs and remembers what
 * each channel in use is set to. A port is an index into m_outputs, and each device there holds 16
 * channel slots. AssignChannels only plans: it writes ports and channels into the instruments.
 * Registering an instrument then seats it through AssignSlot, which fills the slot, sends the
 * settings and records the instrument in m_registered, with a count, and in m_occupants, by port
 * and channel. Later changes of a value go to the slot first, and everyone seated on that channel
 * reads it back.
 */
#include "playback/MidiChannelRouter.h"

#include "app/Velmora4App.h"
#include "dialogs/InstrumentSettingsDialog.h"
#include "dialogs/MidiDeviceDialog.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiInstrumentList.h"
#include "platform/core/Log.h"
#include "platform/dlg/ComboBox.h"
#include "platform/settings/ProfileStore.h"
#include "playback/MidiPlayback.h"
#include "playback/PlaybackConsole.h"
#include "playback/TimerLibrary.h"
#include "score/Staff.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>

namespace {

// Device numbers that have a mask bit: the mapper and 0 to 30.
constexpr int kMaxDevices = 31;
// Stored names are at most a device list's worth of names and their line feeds.
constexpr size_t kMaxProfileText = 64 * MAXPNAMELEN;

// Turns stored device names, one per line, into a selection mask. Each name selects the first
// device that bears it, so of two devices with the same name only the first can be chosen. When no
// name matches, the first device in the list is selected instead; an empty list gives 0.
template <class Entry> DWORD selectByNames(const std::vector<Entry>& devices, const CString& names)
{
    DWORD mask = 0;
    bool matched = false;
    const std::string& stored = names.str();
    const std::string text = stored.substr(0, std::min(stored.size(), kMaxProfileText));
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string token = text.substr(start, end - start);
        // An empty line ends the list, so names after two line feeds in a row are not read.
        if (token.empty())
            break;
        // A name longer than a device's can be never matches: names are compared whole.
        if (token.size() < MAXPNAMELEN)
            for (const Entry& device : devices)
                if (token == device.caps.szPname) {
                    mask |= device.GetBit();
                    matched = true;
                    break;
                }
        start = end + 1;
    }
    if (!matched && !devices.empty())
        mask = devices.front().GetBit();
    return mask;
}

// The staff's index among its part's main staves; an instrument without one (or on an ossia) goes by its
// program.
int staffKey(const CMidiInstrument* instrument)
{
    const CStaff* staff = instrument->GetStaff();
    const int index = staff ? staff->GetMainStaffIndex() : -1;
    // A program above 0 becomes a negative key, which cannot meet a staff index: program 5 gives
    // -5.
    return index >= 0 ? index : -int(instrument->GetProgram());
}

// A slot takes the values of the instrument that comes to sit on it.
void fillSlot(CMidiChannelSlot& slot, const CMidiInstrument& instrument)
{
    slot.program = instrument.GetProgram() & 127;
    // Only the low byte is kept and read as signed: -2 & 0xff is 254, which comes back as -2.
    slot.transposition = static_cast<signed char>(instrument.GetTransposition() & 0xff);
    slot.pan = DWORD(instrument.GetPan());
    slot.volume = DWORD(instrument.GetVolume());
}

// A key that was never stored reads as an empty text, which selectByNames turns into the first
// device of the list.
CString profileNames(const char* key)
{
    return vl::ProfileStore::application().GetProfileString(CMidiChannelRouter::kProfileSection, key, "");
}

} // namespace

// The mapper, device -1, has bit 0, so every real device sits one bit higher: device 0 gives 2 and
// device 30 gives 0x80000000, the last bit of the mask. Any other number gives 0 and therefore
// never counts as selected.
DWORD DeviceBit(int device)
{
    if (device < -1 || device >= kMaxDevices)
        return 0;
    return 1u << (device + 1);
}

bool IsDeviceInMask(int device, DWORD mask)
{
    return (mask & DeviceBit(device)) != 0;
}

// Filled in by hand, not asked of the system. The channel mask 0xFFFF has one bit set for each of
// the 16 channels.
CMidiDeviceEntry CMidiDeviceEntry::Mapper()
{
    CMidiDeviceEntry mapper;
    mapper.device = -1;
    std::strncpy(mapper.caps.szPname, "MIDI Mapper", MAXPNAMELEN - 1);
    mapper.caps.wTechnology = 5;
    mapper.caps.wVoices = 16;
    mapper.caps.wNotes = 1;
    mapper.caps.wChannelMask = 0xFFFF;
    mapper.caps.dwSupport = 2;
    return mapper;
}

// Without set-ups only channel 9 is for drums, which is MIDI channel 10 when counted from 1. With
// set-ups the channel's slot names the one that applies, and a number past their end falls back to
// the first. A percussion mask of 0x0200 has just bit 9 set and so gives the same answer as no
// set-up.
bool CMidiDeviceEntry::IsDrumChannel(int channel) const
{
    if (channel < 0 || channel > 15)
        return false;
    if (channelSetups.empty())
        return channel == 9;
    const size_t setup =
        channelSlots[size_t(channel)].setup < channelSetups.size() ? channelSlots[size_t(channel)].setup : 0;
    return (channelSetups[setup].percussionMask >> channel) & 1;
}

void CMidiDeviceEntry::SendVolume() const
{
    const int port = GetPort();
    // Each side travels as a 16-bit number, so larger values are capped first; a plain cast would
    // turn 65536 into silence.
    const DWORD left = std::min<DWORD>(leftVolume, 65535);
    const DWORD right = std::min<DWORD>(rightVolume, 65535);
    CTimerLibrary::MidiMessage(PackPortCommand(131, port, std::uint16_t(left)), 0);
    CTimerLibrary::MidiMessage(PackPortCommand(132, port, std::uint16_t(right)), 0);
    // The louder side as a percentage, rounded down: 65535 gives 100 and 32768 gives 50.
    CTimerLibrary::MidiMessage(PackPortCommand(133, port, std::uint16_t(std::max(left, right) * 100 / 65535)),
                               0);
}

// The mapper comes first and real devices follow in number order, so device d sits at index d + 1.
// A device whose capabilities cannot be read still gets an entry, with a blank name; leaving it
// out would shift the ones behind it. Devices beyond the mask come last, so skipping them moves
// nothing.
std::vector<CMidiDeviceEntry> BuildOutputDeviceList()
{
    std::vector<CMidiDeviceEntry> devices{CMidiDeviceEntry::Mapper()};
    const UINT count = CTimerLibrary::MidiOutGetNumDevs();
    for (UINT d = 0; d < count; ++d) {
        CMidiDeviceEntry entry;
        entry.device = int(d);
        if (CTimerLibrary::MidiOutGetDevCapsA(d, &entry.caps, sizeof entry.caps) != MMSYSERR_NOERROR)
            entry.caps = MIDIOUTCAPSA{};
        // The name is used as a C string from here on, so its end is marked even when the name
        // fills the whole array.
        entry.caps.szPname[MAXPNAMELEN - 1] = 0;
        if (d >= UINT(kMaxDevices)) {
            VL_LOG_WARNING("MIDI output \"%s\" cannot be selected: only %d outputs besides the mapper can",
                           entry.caps.szPname, kMaxDevices);
            continue;
        }
        devices.push_back(entry);
    }
    return devices;
}

// There is no mapper among the inputs, so a device's index in this list equals its number.
std::vector<CMidiInputDeviceEntry> BuildInputDeviceList()
{
    std::vector<CMidiInputDeviceEntry> devices;
    const UINT count = midiInGetNumDevs();
    for (UINT d = 0; d < count; ++d) {
        CMidiInputDeviceEntry entry;
        entry.index = d;
        if (midiInGetDevCapsA(d, &entry.caps, sizeof entry.caps) != MMSYSERR_NOERROR)
            entry.caps = MIDIINCAPSA{};
        entry.caps.szPname[MAXPNAMELEN - 1] = 0;
        if (d >= UINT(kMaxDevices)) {
            VL_LOG_WARNING("MIDI input \"%s\" cannot be selected: only %d inputs can", entry.caps.szPname,
                           kMaxDevices);
            continue;
        }
        devices.push_back(entry);
    }
    return devices;
}

DWORD SelectDevicesByNames(const std::vector<CMidiDeviceEntry>& devices, const CString& names)
{
    return selectByNames(devices, names);
}

DWORD SelectDevicesByNames(const std::vector<CMidiInputDeviceEntry>& devices, const CString& names)
{
    return selectByNames(devices, names);
}

// Replaces the caller's list, which must not be null, and matches the stored names against the
// fresh one. The selection is thus kept by name and follows a device whose number has changed.
DWORD ReadOutputDeviceMask(std::vector<CMidiDeviceEntry>* devices)
{
    *devices = BuildOutputDeviceList();
    return SelectDevicesByNames(*devices, profileNames(CMidiChannelRouter::kOutputNames));
}

DWORD ReadInputDeviceMask(std::vector<CMidiInputDeviceEntry>* devices)
{
    *devices = BuildInputDeviceList();
    return SelectDevicesByNames(*devices, profileNames(CMidiChannelRouter::kInputNames));
}

// Each row carries its port as item data, and the row for all devices carries -1. Rows stand only
// for selected devices, so a row's position is not its port. For port 2 the text is "2" in style
// 0, "C" in style 1 and the device's name in any other style.
void FillDeviceCombo(const CMidiChannelRouter& router, DWORD mask, CComboBox* combo, int style, bool withAll)
{
    if (!combo)
        return;
    // A row for all devices makes sense only when at least two are selected. It is added first, so
    // in an unsorted box it is the one chosen at the end.
    if (withAll && std::popcount(mask) >= 2) {
        CString all;
        all.LoadString(24658);
        combo->SetItemData(combo->AddString(all), DWORD_PTR(-1));
    }
    for (const CMidiDeviceEntry& device : router.GetOutputDevices()) {
        if (!device.IsEnabled(mask))
            continue;
        CString text;
        if (style == 0)
            text.Format("%d", device.GetPort());
        else if (style == 1)
            text.Format("%c", 'A' + device.GetPort());
        else
            text = device.GetName();
        combo->SetItemData(combo->AddString(text), DWORD_PTR(device.GetPort()));
    }
    combo->SetCurSel(0);
}

CMidiChannelRouter::CMidiChannelRouter()
{
    RefreshDevices();
}

CMidiChannelRouter::~CMidiChannelRouter() = default;

void CMidiChannelRouter::RefreshDevices()
{
    std::vector<CMidiDeviceEntry> outputs;
    std::vector<CMidiInputDeviceEntry> inputs;
    // Lists and masks are read into locals first, so the router keeps its old devices until
    // SetDevices takes over all four.
    const DWORD outputMask = ReadOutputDeviceMask(&outputs);
    const DWORD inputMask = ReadInputDeviceMask(&inputs);
    SetDevices(std::move(outputs), outputMask, std::move(inputs), inputMask);
}

void CMidiChannelRouter::SetDevices(std::vector<CMidiDeviceEntry> outputs, DWORD outputMask,
                                    std::vector<CMidiInputDeviceEntry> inputs, DWORD inputMask)
{
    // The channelSlots of the old list go with it: registered instruments keep their occupant entries, and
    // their channelSlots are filled again as they sound.
    m_outputs = std::move(outputs);
    // The list is never left empty, because usablePort falls back to port 0 and its callers index
    // the list with that.
    if (m_outputs.empty())
        m_outputs.push_back(CMidiDeviceEntry::Mapper());
    SetOutputMask(outputMask);
    m_inputs = std::move(inputs);
    m_inputMask = inputMask;
    // Instruments that share a channel are visited in the order they were seated, and the first
    // one fills the slot; the others then find it taken. An occupant whose port no longer exists
    // gets no slot but keeps its entry.
    for (const auto& [key, instrument] : m_occupants)
        if (CMidiChannelSlot* s = slot(key.first, key.second); s && s->program == CMidiChannelSlot::kFree)
            fillSlot(*s, *instrument);
}

// Set-ups are matched by port. A device without any leaves those already in the router as they
// are.
void CMidiChannelRouter::ApplyChannelSetups(const std::vector<CMidiDeviceEntry>& devices)
{
    for (const CMidiDeviceEntry& device : devices) {
        const int port = device.GetPort();
        if (port >= 0 && size_t(port) < m_outputs.size() && !device.channelSetups.empty())
            m_outputs[size_t(port)].channelSetups = device.channelSetups;
    }
}

const CMidiDeviceEntry* CMidiChannelRouter::GetDevice(int port) const
{
    return port >= 0 && size_t(port) < m_outputs.size() ? &m_outputs[size_t(port)] : nullptr;
}

bool CMidiChannelRouter::IsEnabledPort(int port) const
{
    const CMidiDeviceEntry* device = GetDevice(port);
    return device && device->IsEnabled(m_outputMask);
}

// The lowest bit set in the mask is the port: a mask of 12, binary 1100, gives 2. It is -1 when
// nothing is selected.
int CMidiChannelRouter::GetDefaultPort() const
{
    for (int port = 0; port < 32; ++port)
        if (m_outputMask & (1u << port))
            return port;
    return -1;
}

// Keeps a port that exists and is selected, else takes the first selected one, else 0. The 64-bit
// parameter lets a caller pass an instrument's unsigned 32-bit port as it is: 0xFFFFFFFF stays a
// large number and fails the range test, and does not turn into -1.
int CMidiChannelRouter::usablePort(std::int64_t port) const
{
    if (port >= 0 && port < std::int64_t(m_outputs.size()) && IsEnabledPort(int(port)))
        return int(port);
    for (size_t p = 0; p < m_outputs.size(); ++p)
        if (m_outputs[p].IsEnabled(m_outputMask))
            return int(p);
    return 0;
}

// Null for a port or channel out of range, so callers test the result. The pointer leads into
// m_outputs and must not be kept across SetDevices, which replaces that list.
CMidiChannelSlot* CMidiChannelRouter::slot(int port, int channel)
{
    if (port < 0 || size_t(port) >= m_outputs.size() || channel < 0 || channel > 15)
        return nullptr;
    return &m_outputs[size_t(port)].channelSlots[size_t(channel)];
}

bool CMidiChannelRouter::IsDrumChannel(int port, int channel) const
{
    if (const CMidiDeviceEntry* device = GetDevice(port))
        return device->IsDrumChannel(channel);
    return channel == 9;
}

// Only selected devices count. Two of them without set-ups give 30 melodic and 2 percussion
// channels. Either pointer may be null.
void CMidiChannelRouter::CountChannels(int* melodic, int* percussion) const
{
    int m = 0, p = 0;
    for (const CMidiDeviceEntry& device : m_outputs)
        if (device.IsEnabled(m_outputMask))
            for (int channel = 0; channel < 16; ++channel)
                ++(device.IsDrumChannel(channel) ? p : m);
    if (melodic)
        *melodic = m;
    if (percussion)
        *percussion = p;
}

// Walks the selected devices port by port and returns the first channel of the wanted kind that
// accept agrees to. The starting channel applies to the starting port only, so starting at port 1,
// channel 16 simply goes on with port 2, channel 0. A failed search writes 0 to both results; a
// caller that ignores the return value goes on with port 0, channel 0.
template <class Accept>
bool CMidiChannelRouter::search(int fromPort, int fromChannel, int kind, Accept accept, int* port,
                                int* channel) const
{
    for (int p = std::max(fromPort, 0); size_t(p) < m_outputs.size(); ++p) {
        const CMidiDeviceEntry& device = m_outputs[size_t(p)];
        if (device.IsEnabled(m_outputMask))
            for (int c = p == fromPort ? std::max(fromChannel, 0) : 0; c < 16; ++c)
                if (device.IsDrumChannel(c) == (kind == kPercussion) && accept(p, c)) {
                    *port = p;
                    *channel = c;
                    return true;
                }
    }
    *port = 0;
    *channel = 0;
    return false;
}

bool CMidiChannelRouter::FindFirstChannel(int* port, int* channel, int kind) const
{
    return search(
        0, 0, kind, [](int, int) { return true; }, port, channel);
}

// The two pointers hold the last channel on entry and the next one on return. After the last
// channel they are reset to 0, so a loop has to end on the return value or it starts over.
bool CMidiChannelRouter::FindNextChannel(int* port, int* channel, int kind) const
{
    return search(
        *port, *channel + 1, kind, [](int, int) { return true; }, port, channel);
}

// Free is judged by the slots, so the answer depends on which instruments are registered now. The
// searches with a map go by planned channels instead.
bool CMidiChannelRouter::FindFreeChannel(int* port, int* channel, int kind) const
{
    return search(
        0, 0, kind,
        [this](int p, int c) {
            return m_outputs[size_t(p)].channelSlots[size_t(c)].program == CMidiChannelSlot::kFree;
        },
        port, channel);
}

bool CMidiChannelRouter::FindFirstChannelNotIn(int* port, int* channel, int kind,
                                               const OccupantMap& taken) const
{
    return search(
        0, 0, kind,
        [&taken](int p, int c) {
            return taken.count({p, c}) == 0;
        },
        port, channel);
}

bool CMidiChannelRouter::FindNextChannelNotIn(int* port, int* channel, int kind,
                                              const OccupantMap& taken) const
{
    return search(
        *port, *channel + 1, kind,
        [&taken](int p, int c) {
            return taken.count({p, c}) == 0;
        },
        port, channel);
}

// Collects the used instruments of one kind whose channel is fixed, so that the steps below can
// steer around them. It also repairs them on the way: a port that is not selected becomes the
// first usable one, and a channel above 15 becomes the first of the right kind on that device.
CMidiChannelRouter::OccupantMap CMidiChannelRouter::BuildFixedMap(CMidi* song, int kind)
{
    OccupantMap fixed;
    CMidiInstrumentList* list = song ? song->GetInstrumentList() : nullptr;
    if (!list)
        return fixed;
    for (CMidiInstrument* instrument : list->GetInstruments()) {
        if (instrument->GetUseCount() <= 0 || !instrument->IsChannelFixed() ||
            instrument->IsPercussion() != (kind == kPercussion))
            continue;
        // The port is unsigned, so it is capped before the cast; a huge value would otherwise turn
        // negative. Passing -1 to usablePort goes straight to its search for a selected device.
        if (!IsEnabledPort(int(std::min<std::uint32_t>(instrument->GetPort(), 0x7fffffff))))
            instrument->SetPort(std::uint32_t(usablePort(-1)));
        const int port = int(instrument->GetPort());
        if (instrument->GetChannel() > 15) {
            int channel = kind == kPercussion ? 9 : 0;
            for (int c = 0; c < 16; ++c)
                if (m_outputs[size_t(port)].IsDrumChannel(c) == (kind == kPercussion)) {
                    channel = c;
                    break;
                }
            instrument->SetChannel(std::uint8_t(channel));
        }
        fixed.insert({{port, instrument->GetChannel()}, instrument});
    }
    return fixed;
}

bool CMidiChannelRouter::AssignChannels(CMidi* song)
{
    CMidiInstrumentList* list = song ? song->GetInstrumentList() : nullptr;
    if (!list)
        return false;
    int melodic = 0, percussion = 0;
    CountChannels(&melodic, &percussion);
    int usedMelodic = 0, usedPercussion = 0, notesMelodic = 0, notesPercussion = 0;
    for (const CMidiInstrument* instrument : list->GetInstruments()) {
        const bool drums = instrument->IsPercussion();
        if (instrument->GetUseCount() > 0)
            ++(drums ? usedPercussion : usedMelodic);
        if (instrument->GetNoteCount() > 0)
            ++(drums ? notesPercussion : notesMelodic);
    }
    // Instruments without notes share one extra channel.
    const int neededMelodic = notesMelodic + (usedMelodic > notesMelodic ? 1 : 0);
    const int neededPercussion = notesPercussion + (usedPercussion > notesPercussion ? 1 : 0);

    // Each kind: a channel per instrument, else one per instrument with notes, else shared further.
    auto assign = [this, song](int kind, int used, int needed, int channels) {
        // Take 15 melodic channels, as on one device without set-ups. Up to 15 used instruments
        // get one each. With 20 used, 14 of them with notes, 14 + 1 = 15 still fit. With 20 that
        // all have notes, groupingStep has to make them share.
        if (used <= channels)
            return ownChannelStep(song, kind, false);
        if (needed <= channels)
            return ownChannelStep(song, kind, true);
        return kind == kMelodic ? groupingStep(song, channels) : oneChannelStep(song);
    };
    // Both results are computed before they are joined, so percussion gets its channels even when
    // the melodic step fails.
    const bool melodicAssigned = assign(kMelodic, usedMelodic, neededMelodic, melodic);
    const bool percussionAssigned = assign(kPercussion, usedPercussion, neededPercussion, percussion);
    return melodicAssigned && percussionAssigned;
}

// Gives each movable instrument of the kind the next channel that no fixed instrument holds, in
// list order. Fixed instruments keep theirs. It does not check that channels run out: the counts
// in AssignChannels decide whether this step is chosen.
bool CMidiChannelRouter::ownChannelStep(CMidi* song, int kind, bool notesOnly)
{
    const OccupantMap fixed = BuildFixedMap(song, kind);
    int port = 0, channel = 0;
    FindFirstChannelNotIn(&port, &channel, kind, fixed);
    const std::vector<CMidiInstrument*>& instruments = song->GetInstrumentList()->GetInstruments();
    auto movable = [kind](const CMidiInstrument* instrument) {
        return instrument->GetUseCount() > 0 && instrument->IsPercussion() == (kind == kPercussion) &&
               !instrument->IsChannelFixed();
    };
    for (CMidiInstrument* instrument : instruments)
        if (movable(instrument) && (!notesOnly || instrument->GetNoteCount() > 0)) {
            instrument->SetPort(std::uint32_t(port));
            instrument->SetChannel(std::uint8_t(channel));
            // The search runs after each assignment, so when the loop ends port and channel
            // already point past the last one given, ready for the instruments without notes.
            FindNextChannelNotIn(&port, &channel, kind, fixed);
        }
    // Those without notes share the channel after the last one given.
    if (notesOnly)
        for (CMidiInstrument* instrument : instruments)
            if (movable(instrument) && instrument->GetNoteCount() == 0) {
                instrument->SetPort(std::uint32_t(port));
                instrument->SetChannel(std::uint8_t(channel));
            }
    return true;
}

// Makes instruments share channels by a common key, trying coarser keys until the groups fit into
// the channels the fixed instruments leave. Say three instruments have staves 0, 0, 1 and programs
// 1, 2, 1: staff and program give 3 groups, staff alone gives 2. With two channels free the second
// key is taken, and both instruments of staff 0 share one.
bool CMidiChannelRouter::groupingStep(CMidi* song, int melodicChannels)
{
    const OccupantMap fixed = BuildFixedMap(song, kMelodic);
    const int available = melodicChannels - int(fixed.size());
    const std::vector<CMidiInstrument*>& instruments = song->GetInstrumentList()->GetInstruments();
    std::vector<CMidiInstrument*> withNotes;
    for (CMidiInstrument* instrument : instruments)
        if (!instrument->IsPercussion() && !instrument->IsChannelFixed() && instrument->GetNoteCount() > 0 &&
            instrument->GetUseCount() > 0)
            withNotes.push_back(instrument);

    // Keys from the finest grouping to the coarsest: by staff and program, by staff, by program and
    // transposition, by program.
    using Key = std::pair<int, int>;
    std::vector<Key (*)(const CMidiInstrument*)> keys;
    // Without a score there are no staves to group by, so only the two keys made from the program
    // remain.
    if (song->GetScore()) {
        keys.push_back([](const CMidiInstrument* i) { return Key(staffKey(i), int(i->GetProgram())); });
        keys.push_back([](const CMidiInstrument* i) { return Key(staffKey(i), 0); });
    }
    keys.push_back(
        [](const CMidiInstrument* i) { return Key(int(i->GetProgram()), int(i->GetTransposition())); });
    keys.push_back([](const CMidiInstrument* i) { return Key(int(i->GetProgram()), 0); });

    // Sorted by key, so the members of a group stand next to each other. The loop that hands out
    // channels relies on this, as it only compares neighbours.
    std::multimap<Key, CMidiInstrument*> groups;
    size_t groupCount = 0;
    for (auto key : keys) {
        groups.clear();
        std::set<Key> distinct;
        for (CMidiInstrument* instrument : withNotes) {
            groups.insert({key(instrument), instrument});
            distinct.insert(key(instrument));
        }
        groupCount = distinct.size();
        if (int(groupCount) <= available)
            break;
    }
    // When even the coarsest key gives too many groups, the result is false, but channels are
    // still handed out as far as they go.
    bool result = int(groupCount) <= available;

    int port = 0, channel = 0;
    FindFirstChannel(&port, &channel, kMelodic);
    if (fixed.count({port, channel}))
        FindNextChannelNotIn(&port, &channel, kMelodic, fixed);
    for (auto at = groups.begin(); at != groups.end(); ++at) {
        const auto next = std::next(at);
        if (next == groups.end() && !result)
            break;
        at->second->SetPort(std::uint32_t(port));
        at->second->SetChannel(std::uint8_t(channel));
        // The channel moves on only where the key changes. If none is left, the loop stops and the
        // instruments after this one keep the port and channel they had.
        if (next != groups.end() && next->first != at->first &&
            !FindNextChannelNotIn(&port, &channel, kMelodic, fixed)) {
            result = false;
            break;
        }
    }
    FindNextChannelNotIn(&port, &channel, kMelodic, fixed);
    for (CMidiInstrument* instrument : instruments)
        if (!instrument->IsPercussion() && !instrument->IsChannelFixed() && instrument->GetNoteCount() == 0 &&
            instrument->GetUseCount() > 0) {
            instrument->SetPort(std::uint32_t(port));
            instrument->SetChannel(std::uint8_t(channel));
        }
    return result;
}

// Puts all movable percussion on a single channel. A fixed percussion instrument decides which:
// with several, the lowest port and then the lowest channel, since the map is sorted that way.
// Without one it is the first percussion channel, and the step fails if no selected device has
// any.
bool CMidiChannelRouter::oneChannelStep(CMidi* song)
{
    const OccupantMap fixed = BuildFixedMap(song, kPercussion);
    int port = 0, channel = 0;
    if (!fixed.empty()) {
        port = fixed.begin()->first.first;
        channel = fixed.begin()->first.second;
    } else if (!FindFirstChannel(&port, &channel, kPercussion)) {
        return false;
    }
    for (CMidiInstrument* instrument : song->GetInstrumentList()->GetInstruments())
        if (instrument->GetUseCount() > 0 && instrument->IsPercussion() && !instrument->IsChannelFixed()) {
            instrument->SetPort(std::uint32_t(port));
            instrument->SetChannel(std::uint8_t(channel));
        }
    return true;
}

int CMidiChannelRouter::GetRegistrationCount(const CMidiInstrument* instrument) const
{
    auto found = m_registered.find(instrument);
    return found == m_registered.end() ? 0 : found->second;
}

// Seats the song's used instruments on the ports and channels they carry after
// UpdateChannelRouting. Those already registered are passed over, and their count does not rise.
bool CMidiChannelRouter::RegisterSong(CMidi* song)
{
    CMidiInstrumentList* list = song ? song->GetInstrumentList() : nullptr;
    if (!list)
        return false;
    bool result = song->UpdateChannelRouting();
    // AssignSlot stands before the && result, so an earlier failure does not keep the remaining
    // instruments from being seated.
    for (CMidiInstrument* instrument : list->GetInstruments())
        if (instrument->GetUseCount() > 0 && !IsRegistered(instrument))
            result = AssignSlot(int(std::min<std::uint32_t>(instrument->GetPort(), 0x7fffffff)),
                                instrument->GetChannel(), instrument) &&
                     result;
    return result;
}

void CMidiChannelRouter::UnregisterSong(CMidi* song)
{
    if (CMidiInstrumentList* list = song ? song->GetInstrumentList() : nullptr)
        for (CMidiInstrument* instrument : list->GetInstruments())
            RemoveInstrument(instrument);
}

// Registrations are counted: adding an instrument again only raises its count and sends nothing. A
// new one with a fixed channel takes that channel even if someone sits there; any other looks for
// a free channel of its kind.
bool CMidiChannelRouter::AddInstrument(CMidiInstrument* instrument)
{
    if (!instrument)
        return false;
    if (auto found = m_registered.find(instrument); found != m_registered.end()) {
        ++found->second;
        return true;
    }
    int port = int(std::min<std::uint32_t>(instrument->GetPort(), 0x7fffffff));
    int channel = instrument->GetChannel();
    if (!instrument->IsChannelFixed())
        FindFreeChannel(&port, &channel, instrument->IsPercussion() ? kPercussion : kMelodic);
    return AssignSlot(port, channel, instrument);
}

// Finds the instrument by its pointer, not by its port and channel, since those may have been
// reassigned after it was seated. The slot becomes free only when the last one sharing it has
// left.
void CMidiChannelRouter::leaveSlot(CMidiInstrument* instrument)
{
    for (auto at = m_occupants.begin(); at != m_occupants.end(); ++at)
        if (at->second == instrument) {
            // Copied because the erase makes the iterator invalid, and the key is still needed to
            // look for others on the channel.
            const auto key = at->first;
            m_occupants.erase(at);
            if (m_occupants.count(key) == 0)
                if (CMidiChannelSlot* s = slot(key.first, key.second))
                    s->program = CMidiChannelSlot::kFree;
            return;
        }
}

// Takes back one registration: an instrument added twice leaves its slot at the second call. One
// that is not registered is ignored.
void CMidiChannelRouter::RemoveInstrument(CMidiInstrument* instrument)
{
    auto found = m_registered.find(instrument);
    if (found == m_registered.end() || --found->second > 0)
        return;
    m_registered.erase(found);
    leaveSlot(instrument);
}

// Drops the instrument whatever its count is. It uses the pointer only to compare and look up, and
// calls nothing on the instrument.
void CMidiChannelRouter::ForgetInstrument(CMidiInstrument* instrument)
{
    if (m_registered.erase(instrument))
        leaveSlot(instrument);
}

bool CMidiChannelRouter::AssignSlot(int port, int channel, CMidiInstrument* instrument)
{
    // A port outside the list or on a device not selected never indexes the channelSlots.
    port = usablePort(port);
    channel = std::clamp(channel, 0, 15);
    // Without an instrument the call just marks the slot as free; occupant entries stay.
    if (!instrument) {
        if (CMidiChannelSlot* s = slot(port, channel))
            s->program = CMidiChannelSlot::kFree;
        return true;
    }
    // The old seat is given up first. Otherwise the instrument would have two occupant entries,
    // and leaveSlot removes only one.
    if (IsRegistered(instrument))
        leaveSlot(instrument);
    instrument->SetPort(std::uint32_t(port));
    instrument->SetChannel(std::uint8_t(channel));
    // The newcomer's values replace the slot's even when others share the channel, unlike in
    // MoveInstrument. The instrument's port and channel and the slot are set before the initial
    // settings go out.
    if (CMidiChannelSlot* s = slot(port, channel))
        fillSlot(*s, *instrument);
    instrument->SendInitialSettings();
    // The count starts again at 1, also for an instrument that had been registered several times.
    m_registered[instrument] = 1;
    m_occupants.insert({{port, channel}, instrument});
    return true;
}

// Refuses a bad port or channel, where AssignSlot would adjust it. An instrument that is not
// registered only gets the new values; a registered one also changes its seat and keeps its
// registration count. Whether it counts as percussion follows from the channel it moves to.
bool CMidiChannelRouter::MoveInstrument(CMidiInstrument* instrument, int port, int channel)
{
    if (!instrument || port < 0 || size_t(port) >= m_outputs.size() || channel < 0 || channel > 15)
        return false;
    const bool percussion = m_outputs[size_t(port)].IsDrumChannel(channel);
    const bool registered = IsRegistered(instrument);
    if (registered) {
        const int oldPort = int(std::min<std::uint32_t>(instrument->GetPort(), 127));
        const std::uint32_t from = MakePortChannel(oldPort, instrument->GetChannel());
        const std::uint32_t to = MakePortChannel(port, channel);
        // Events already queued for the old channel follow the instrument.
        if (from != to)
            CTimerLibrary::MidiMessage(PackCommandPair12(156, from, to), 0);
        // Sent while the instrument still carries its old port and channel, which are changed only
        // further down.
        instrument->SendAllNotesOff();
        // Leaving comes before the test for a free slot, so an instrument moved to the channel
        // where it sits alone frees the slot and fills it again.
        leaveSlot(instrument);
        // The new channel's slot holds the instrument's values when nobody sat there.
        if (CMidiChannelSlot* s = slot(port, channel); s && s->program == CMidiChannelSlot::kFree)
            fillSlot(*s, *instrument);
        m_occupants.insert({{port, channel}, instrument});
    }
    instrument->SetPercussion(percussion);
    instrument->SetPort(std::uint32_t(port));
    instrument->SetChannel(std::uint8_t(channel));
    if (registered)
        instrument->SendInitialSettings();
    return true;
}

// Changes one value of a channel and lets every instrument seated there read it back, so those
// that share the channel stay alike. With two instruments on port 1, channel 3, a new volume set
// through one reaches both.
template <class Store>
void CMidiChannelRouter::storeInSlot(CMidiInstrument* instrument, int code, Store store)
{
    // The slot the instrument sits on: an assignment since its registration changes only where it goes
    // next time.
    int port = usablePort(instrument->GetPort());
    int channel = instrument->GetChannel();
    for (const auto& [key, occupant] : m_occupants)
        if (occupant == instrument) {
            port = key.first;
            channel = key.second;
            break;
        }
    if (CMidiChannelSlot* s = slot(port, channel))
        store(*s);
    for (auto [at, end] = m_occupants.equal_range({port, channel}); at != end; ++at)
        at->second->ReadFromRouter();
    NotifyConsole(code);
}

void CMidiChannelRouter::SetChannelProgram(int program, CMidiInstrument* instrument)
{
    if (!instrument)
        return;
    if (!IsRegistered(instrument)) {
        // Nothing is sounding yet, but the program is part of the keys in groupingStep, so another
        // program can lead to other channels.
        if (CMidi* song = instrument->GetSong())
            AssignChannels(song);
        NotifyConsole(kConsoleProgram);
        return;
    }
    // A free slot's mark is never stored for a sounding instrument.
    const BYTE value = program >= 0 && program < 128 ? BYTE(program) : BYTE(instrument->GetProgram() & 127);
    storeInSlot(instrument, kConsoleProgram, [value](CMidiChannelSlot& s) { s.program = value; });
}

// Volume, pan and transposition of an instrument that is not registered are ignored without
// telling the console; only a program change does something in that case.
void CMidiChannelRouter::SetChannelVolume(int volume, CMidiInstrument* instrument)
{
    if (instrument && IsRegistered(instrument))
        storeInSlot(instrument, kConsoleVolume, [volume](CMidiChannelSlot& s) { s.volume = DWORD(volume); });
}

void CMidiChannelRouter::SetChannelPan(int pan, CMidiInstrument* instrument)
{
    if (instrument && IsRegistered(instrument))
        storeInSlot(instrument, kConsolePan, [pan](CMidiChannelSlot& s) { s.pan = DWORD(pan); });
}

void CMidiChannelRouter::SetChannelTransposition(int transposition, CMidiInstrument* instrument)
{
    if (instrument && IsRegistered(instrument))
        storeInSlot(instrument, kConsoleTransposition, [transposition](CMidiChannelSlot& s) {
            s.transposition = static_cast<signed char>(transposition & 0xff);
        });
}

// A port or channel out of range gives a record with its default values. A free slot is returned
// as it is, with kFree as the program.
IMidiChannelRouter::ChannelRecord CMidiChannelRouter::GetChannelRecord(std::uint32_t port, int channel) const
{
    ChannelRecord record;
    const CMidiDeviceEntry* device = GetDevice(int(std::min<std::uint32_t>(port, 0x7fffffff)));
    if (!device || channel < 0 || channel > 15)
        return record;
    const CMidiChannelSlot& s = device->channelSlots[size_t(channel)];
    record.program = s.program;
    record.pan = int(s.pan);
    record.volume = int(s.volume);
    record.transposition = s.transposition;
    return record;
}

void CMidiChannelRouter::SendDeviceVolumes() const
{
    for (const CMidiDeviceEntry& device : m_outputs)
        if (device.IsEnabled(m_outputMask))
            device.SendVolume();
}

COLORREF CMidiChannelRouter::GetChannelColor(int channel)
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    // The second modulo brings negative channels into range: -1 % 16 is -1, and (-1 + 16) % 16 is
    // 15. Channel 16 wraps to 0.
    const UINT id = kFirstChannelColor + UINT(((channel % 16) + 16) % 16);
    return settings ? COLORREF(settings->GetPrefDword(id)) : COLORREF(0);
}

// The list pointer is only compared and never followed.
bool CMidiChannelRouter::HoldsInstrumentOf(const CMidiInstrumentList* list) const
{
    // Registered instruments are alive: one that is destroyed lets go of the router first.
    return std::any_of(m_registered.begin(), m_registered.end(),
                       [list](const auto& entry) { return entry.first->GetList() == list; });
}

bool CMidiChannelRouter::EditInstrumentSettings(CWnd* parent)
{
    CInstrumentSettingsDialog dialog(*this, parent);
    if (dialog.DoModal() != IDOK)
        return false;
    // From the dialog's devices only the channel set-ups are taken over; masks and slots stay as
    // they are.
    ApplyChannelSetups(dialog.m_devices);
    return true;
}

bool CMidiChannelRouter::EditMidiDevices(CWnd* parent)
{
    CMidiDeviceDialog dialog(*this, parent);
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    dialog.m_modulation = settings && settings->GetSettingBool(kModulationSetting);
    if (dialog.DoModal() != IDOK)
        return false;
    if (CVelmora4App* app = GetVelmoraApp())
        app->SetSettingBool(kModulationSetting, dialog.m_modulation != FALSE);
    UpdateAllScoreEventTimes();
    // The dialog's lists may have been refreshed: set-ups go back only where both lists have the port.
    const std::vector<CMidiDeviceEntry> edited = dialog.m_outputs;
    SetDevices(std::move(dialog.m_outputs), dialog.m_outputMask, std::move(dialog.m_inputs),
               dialog.m_inputMask);
    ApplyChannelSetups(edited);
    CMidiPlayback* window = CMidiPlayback::Instance();
    // The new devices are in force by now, so false here does not mean cancelled: there is no
    // playback window, or the echo could not be stopped and started again.
    if (!window || !CTimerLibrary::StopEcho() || !window->StartEchoFromSettings())
        return false;
    return true;
}

void CMidiChannelRouter::NotifyConsole(int code) const
{
    NotifyPlaybackConsole(nullptr, code, 0);
}
