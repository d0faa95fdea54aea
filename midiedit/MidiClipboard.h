#pragma once
// CMidiClipboard: the application's one MIDI clipboard and the engine of the MIDI views' copy, cut,
// delete and paste. It holds detached copies of the events that carry the committed range-selection mark,
// one row per track between the first and the last track that had any, plus the part's first track (tempo,
// metre, key). A note is held whole, with the length of its tie chain, so that a paste splits it again at
// the target's barlines. The held instruments are kept as their settings, so that the contents outlive
// the document they came from.
//
// Every command is one undo step of the song's transaction; note edits of a part linked to a score go
// through a transaction of their own that records nothing, since the score rebuilds those notes. After a
// command the changed-measure list names exactly the measures that command changed.

#include <cstdint>
#include <memory>
#include <vector>

class CMidi;
class CMidiInstrument;
class CMidiMeasure;
class CMidiNote;
class CMidiPart;
class CMidiTrack;
class CMidiTrackEvent;
class CUndoTransaction;

class CMidiClipboard
{
public:
    enum PasteMode { kMix = 0, kReplace = 1, kShift = 2 };
    static constexpr int kMaxPasteCount = 100;

    CMidiClipboard();
    ~CMidiClipboard();
    CMidiClipboard(const CMidiClipboard&) = delete;
    CMidiClipboard& operator=(const CMidiClipboard&) = delete;

    bool IsEmpty() const;
    // Takes the part's marked events; false, keeping the old contents, when none is marked.
    bool Copy(CMidiPart* part);
    // Deletes the part's marked events as one step "Cut": program changes that give their instrument's
    // program and end-of-track events stay.
    bool Delete(CMidiPart* part);
    bool Cut(CMidiPart* part);
    // Places the held material `count` times back to back from `time` (ticks) into the tracks from
    // `trackIndex` on (all into that one track with `intoOneTrack`), as one step "Paste". Replace first
    // clears the span in the target tracks, shift moves every event of the part from `time` on later by
    // the span. False, with nothing changed, when the clipboard is empty or the target is unusable.
    bool Paste(CMidiPart* part, int count, int time, int trackIndex, int mode, bool intoOneTrack,
               bool asNewTracks);

    int GetFirstTrackIndex() const { return m_firstTrackIndex; }
    int GetStartTime() const { return m_startTime; }
    int GetLength() const { return m_length; }
    // Held rows, the first track's row first.
    int GetHeldTrackCount() const { return static_cast<int>(m_tracks.size()); }
    // The held events of a row: detached copies whose times are ticks from the held start; a note's
    // length is that of its whole tie chain.
    std::vector<const CMidiTrackEvent*> GetHeldEvents(int row) const;
    const std::vector<CMidiMeasure*>& GetChangedMeasures() const { return m_changed; }

private:
    struct HeldEvent
    {
        std::unique_ptr<CMidiTrackEvent> event;
        int duration = 0;    // notes: the tie chain's written length
        int instrument = -1; // index into m_instruments, -1 for none
    };
    struct HeldInstrument
    {
        const CMidiInstrument* source; // only during the copy
        int program, channel, voice;
        std::uint32_t port;
        bool percussion, channelFixed;
    };
    struct Transactions;

    // The changes of a paste, in order.
    bool clearSpan(CMidiTrack* track, int from, int to, Transactions& undo);
    void shiftFrom(CMidiTrack* track, int from, int by, Transactions& undo);
    std::vector<CMidiInstrument*> mapInstruments(const std::vector<CMidiTrack*>& targets, Transactions& undo);
    void place(const HeldEvent& held, CMidiTrack* target, CMidiInstrument* instrument, int at,
               Transactions& undo);
    void noteChanged(CMidiMeasure* measure);

    std::vector<std::vector<HeldEvent>> m_tracks;
    std::vector<HeldInstrument> m_instruments;
    int m_firstTrackIndex = 0;
    int m_startTime = 0;
    int m_length = 0;
    std::vector<CMidiMeasure*> m_changed;
};

// The application's clipboard, made with the application object and deleted with it.
CMidiClipboard& GetMidiClipboard();
