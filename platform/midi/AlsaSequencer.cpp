/*
 * Offers the ports of other ALSA sequencer clients as MIDI devices and carries short messages to
 * and from them. A scan through a short-lived client lists the ports; the two
 * addAlsaSequencerDevices functions filter that list by capability and give each device an open
 * function holding the port's address. Opening creates a separate client, connects it to that
 * address and passes client and parser to the port object, which owns them from then on. Output
 * turns bytes into one event and sends it at once, while input polls, decodes and hands messages
 * to the receiver until it is stopped.
 */
#include "platform/midi/AlsaSequencer.h"

#include "platform/core/Log.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/ThreadedMidiInPort.h"
#include "platform/wave/AlsaSupport.h"

#include <alsa/asoundlib.h>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace vl {
namespace {

// Longest single wait for input, and so roughly how long a stopped port may take to notice the
// stop.
constexpr int kPollMs = 20;
constexpr size_t kParserBytes = 256;

// Non-blocking mode lets send report a full pool instead of waiting, and lets the inner loop of
// deliver end once no event is left. Returns null if the sequencer cannot be opened.
snd_seq_t* openClient(int streams)
{
    quietAlsa();
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", streams, SND_SEQ_NONBLOCK) < 0)
        return nullptr;
    snd_seq_set_client_name(seq, "Velmora");
    return seq;
}

struct SeqPortInfo
{
    AlsaSeqAddress address;
    std::string name;
    unsigned caps;
};

// Without a sequencer the list is simply empty, so no devices are added and no error is raised.
std::vector<SeqPortInfo> listPorts()
{
    std::vector<SeqPortInfo> ports;
    snd_seq_t* seq = openClient(SND_SEQ_OPEN_DUPLEX);
    if (!seq)
        return ports;
    const int self = snd_seq_client_id(seq);
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // The query looks for the next id above the one set, so -1 starts before the first client. The
    // port query below starts the same way for each client.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        // Our own open devices are clients too: they are not devices to offer.
        if (id == self || id == SND_SEQ_CLIENT_SYSTEM || snd_seq_client_info_get_pid(client) == ::getpid())
            continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            const unsigned caps = snd_seq_port_info_get_capability(port);
            if (caps & SND_SEQ_PORT_CAP_NO_EXPORT)
                continue;
            ports.push_back(
                {{id, snd_seq_port_info_get_port(port)},
                 std::string(snd_seq_client_info_get_name(client)) + ":" + snd_seq_port_info_get_name(port),
                 caps});
        }
    }
    snd_seq_close(seq);
    return ports;
}

// With the prefix "seq-in:", client 20 and port 0 give "seq-in:20:0". midiInOpen compares such
// keys to refuse a second open of the same port.
std::string keyOf(const char* kind, const AlsaSeqAddress& a)
{
    return std::string(kind) + std::to_string(a.client) + ":" + std::to_string(a.port);
}

class SeqOutput : public MidiOutPort
{
public:
    SeqOutput(snd_seq_t* seq, int port, snd_midi_event_t* parser) : m_seq(seq), m_port(port), m_parser(parser)
    {
    }
    ~SeqOutput() override
    {
        snd_midi_event_free(m_parser);
        snd_seq_close(m_seq);
    }

    MMRESULT send(const BYTE* bytes, unsigned length) override
    {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        // Drops the remains of an unfinished message, which would otherwise be joined to these
        // bytes.
        snd_midi_event_reset_encode(m_parser);
        if (snd_midi_event_encode(m_parser, bytes, length, &ev) <= 0 || ev.type == SND_SEQ_EVENT_NONE)
            return MMSYSERR_INVALPARAM;
        snd_seq_ev_set_source(&ev, m_port);
        // The event goes to the subscribers of the own port, that is to the port connected in
        // openAlsaSeqOutput, and direct delivery bypasses any queue.
        snd_seq_ev_set_subs(&ev);
        snd_seq_ev_set_direct(&ev);
        const int r = snd_seq_event_output_direct(m_seq, &ev);
        // The message was not sent, but the port still works, so the caller can try again.
        if (r == -EAGAIN)
            return MIDIERR_NOTREADY;
        return r < 0 ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
    }

private:
    snd_seq_t* m_seq;
    int m_port;
    snd_midi_event_t* m_parser;
};

class SeqInput : public ThreadedMidiInPort
{
public:
    SeqInput(snd_seq_t* seq, snd_midi_event_t* parser) : m_seq(seq), m_parser(parser) {}
    // deliver reads through both handles, so they may be released only when it no longer runs.
    ~SeqInput() override
    {
        snd_midi_event_free(m_parser);
        snd_seq_close(m_seq);
    }

private:
    void deliver(MidiReceiver& receiver) override
    {
        const int count = snd_seq_poll_descriptors_count(m_seq, POLLIN);
        // A negative count is an error code; cast to size_t it would ask for a huge vector. With
        // no descriptors, poll just sleeps for kPollMs.
        std::vector<pollfd> fds(static_cast<size_t>(count > 0 ? count : 0));
        snd_seq_poll_descriptors(m_seq, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
        while (!stopped()) {
            if (::poll(fds.data(), fds.size(), kPollMs) <= 0)
                continue;
            snd_seq_event_t* ev = nullptr;
            // Empties the input before polling again. The event belongs to the library and is not
            // freed here; checking stopped() each time keeps a busy sender from delaying the stop.
            while (!stopped() && snd_seq_event_input(m_seq, &ev) >= 0 && ev) {
                BYTE bytes[kParserBytes];
                const long n = snd_midi_event_decode(m_parser, bytes, sizeof bytes, ev);
                // Events without a MIDI form give n <= 0, which must be ruled out before bytes[0]
                // is read. The length check also drops a fragment of up to three bytes whose first
                // byte is not the status of a message that long.
                if (n <= 0 || n > 3 || midiMessageLength(bytes[0]) != static_cast<unsigned>(n))
                    continue; // system exclusive and other long data are not delivered
                const auto elapsed = std::chrono::steady_clock::now() - startTime();
                // The status goes into the lowest byte: C0 05 becomes 0x05C0.
                const DWORD message = bytes[0] | (n > 1 ? bytes[1] << 8 : 0) | (n > 2 ? bytes[2] << 16 : 0);
                receiver.receive(message,
                                 static_cast<DWORD>(
                                     std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
            }
        }
    }

    snd_seq_t* m_seq;
    snd_midi_event_t* m_parser;
};

} // namespace

MMRESULT openAlsaSeqOutput(const AlsaSeqAddress& to, std::unique_ptr<MidiOutPort>& port)
{
    snd_seq_t* seq = openClient(SND_SEQ_OPEN_OUTPUT);
    if (!seq)
        return MMSYSERR_NODRIVER;
    const int own =
        snd_seq_create_simple_port(seq, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    snd_midi_event_t* parser = nullptr;
    // The parser is created last, so whichever step fails, only the client has to be closed.
    if (own < 0 || snd_seq_connect_to(seq, own, to.client, to.port) < 0 ||
        snd_midi_event_new(kParserBytes, &parser) < 0) {
        snd_seq_close(seq);
        return MMSYSERR_ERROR;
    }
    snd_midi_event_no_status(parser, 1);
    port = std::make_unique<SeqOutput>(seq, own, parser);
    return MMSYSERR_NOERROR;
}

MMRESULT openAlsaSeqInput(const AlsaSeqAddress& from, std::shared_ptr<MidiInPort>& port)
{
    snd_seq_t* seq = openClient(SND_SEQ_OPEN_INPUT);
    if (!seq)
        return MMSYSERR_NODRIVER;
    const int own =
        snd_seq_create_simple_port(seq, "in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    snd_midi_event_t* parser = nullptr;
    if (own < 0 || snd_seq_connect_from(seq, own, from.client, from.port) < 0 ||
        snd_midi_event_new(kParserBytes, &parser) < 0) {
        snd_seq_close(seq);
        return MMSYSERR_ERROR;
    }
    // Makes the decoder write the status byte every time. With running status it could leave it
    // out, and deliver would take a data byte for the status.
    snd_midi_event_no_status(parser, 1);
    port = std::make_shared<SeqInput>(seq, parser);
    return MMSYSERR_NOERROR;
}

void addAlsaSequencerDevices(std::vector<MidiOutDevice>& outputs)
{
    constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    for (const SeqPortInfo& p : listPorts()) {
        // Both bits are needed: openAlsaSeqOutput works by subscription, which a port with the
        // write bit alone does not allow.
        if ((p.caps & kWritable) != kWritable)
            continue;
        MidiOutDevice d;
        d.key = keyOf("seq-out:", p.address);
        d.name = p.name;
        d.technology = MOD_MIDIPORT;
        d.open = [a = p.address](std::unique_ptr<MidiOutPort>& port) { return openAlsaSeqOutput(a, port); };
        outputs.push_back(std::move(d));
    }
}

void addAlsaSequencerDevices(std::vector<MidiInDevice>& inputs)
{
    constexpr unsigned kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    for (const SeqPortInfo& p : listPorts()) {
        if ((p.caps & kReadable) != kReadable)
            continue;
        MidiInDevice d;
        d.key = keyOf("seq-in:", p.address);
        d.name = p.name;
        // The address is captured by value because the scanned list is gone by the time the device
        // is opened.
        d.open = [a = p.address](std::shared_ptr<MidiInPort>& port) { return openAlsaSeqInput(a, port); };
        inputs.push_back(std::move(d));
    }
}

} // namespace vl
