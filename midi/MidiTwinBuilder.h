#pragma once
// Building the MIDI song as the twin of a score: a MIDI part per score part, a MIDI system per system, a
// track per staff that is not an ossia staff and a MIDI measure per measure, each linked to its score
// object. The builders fill in the structure that playback counts time on (meter, bar counts, keys);
// the events of single elements are made by the element twins.

#include <cstdint>
#include <optional>

class CMeasure;
class CMidi;
class CMidiMeasure;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;
class CPart;
class CScore;
class CStaff;
class CSystem;

// Under this switch score elements make and refresh their MIDI twins. It is on from start-up; rewriting
// score measures from MIDI data turns it off so that its own edits do not create events a second time.
inline bool MidiTwinsEnabled = true;

// Score edits made from MIDI data make no twins of their own (the MIDI events are there already) while
// it lives; the switch comes back as it was on every way out.
class CMidiTwinsOff
{
public:
    CMidiTwinsOff() : m_was(MidiTwinsEnabled) { MidiTwinsEnabled = false; }
    ~CMidiTwinsOff() { MidiTwinsEnabled = m_was; }
    CMidiTwinsOff(const CMidiTwinsOff&) = delete;
    CMidiTwinsOff& operator=(const CMidiTwinsOff&) = delete;
    // Twins again before the end, for rendering what was written.
    void Enable() { MidiTwinsEnabled = true; }

private:
    bool m_was;
};

// Relative length of a note value (duration code, dots) on its own scale, a quarter 16384: code 0 counts
// as a quarter, codes 1..3 are breve, whole and half, each code from 5 on halves; any other code is a
// quarter. Each dot adds the next half. Never 0.
int DurationCodeToLength(int code, int dots);

// Tempo of a beat note (duration code, dots) in quarter beats per minute and back; a dotted quarter at
// 60 is 90 quarters a minute.
int ConvertTempoToQuarters(int code, int dots, int bpm);
int ConvertTempoFromQuarters(int bpm, int code, int dots);

// The whole song from the score; on failure the song is left without parts, never half built.
bool BuildMidiSong(CScore& score, CMidi& song);
bool FillMidiSong(CScore& score, CMidi& song);
bool BuildMidiPart(CPart& part, CMidiPart& midiPart);
bool BuildMidiTrack(CStaff& staff, CMidiTrack& track);
// Meter, bar count and playback-length flag of a MIDI system from its score system: no time signature is
// 4/4, a denominator of 0 repeats the numerator (a lone 2 is 2/2).
void UpdateMidiSystemFromScoreSystem(const CSystem* system, CMidiSystem* midiSystem);
// A build that fills a track's measures in order passes the key its filled measures left in force
// (nothing before the first): a measure in that key then sets no key signature, which it would find
// only after searching back through the whole track.
bool FillMidiMeasure(CMeasure& measure, CMidiMeasure& midiMeasure, std::optional<int>* keyInForce = nullptr);

// Twins of a system or measure placed into a part whose song is built: the MIDI system with the system's
// id at its index (its tracks' measures come with the score's measures), and the MIDI measure with the
// measure's id in its staff's track within that system, filled. None when the twin exists already or
// the index or track does not fit.
CMidiSystem* CreateMidiSystemForSystem(CSystem& system, CMidiPart& midiPart);
// Twins of a part or staff put into a score whose song is built: the MIDI part at the part's index, built
// whole; the track of a staff that is not an ossia staff after the tracks of the non-ossia staves above
// it, with a measure per system. None when the twin exists already or the staff is an ossia staff.
CMidiPart* CreateMidiPartForPart(CPart& part, CMidi& song);
CMidiTrack* CreateMidiTrackForStaff(CStaff& staff, CMidiPart& midiPart);
// The track of a staff that leaves its grid goes with it.
void RemoveMidiTrackOfStaff(CStaff& staff);
CMidiMeasure* CreateMidiMeasureForMeasure(CMeasure& measure, CMidiSystem& midiSystem);
// The twin of a system or measure that leaves its grid goes with it (a system's with its measures).
void RemoveMidiSystemOfSystem(CSystem& system);
void RemoveMidiMeasureOfMeasure(CMeasure& measure);
