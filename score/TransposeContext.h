#pragma once
// CTransposeContext: the pitch state of one side of a transposition, the measure as it is (source) or
// as it becomes (target). It knows the clef, the key and the accidentals written so far in the measure,
// and spells each moved note the way printed music reads: a step and an accidental that, against the
// key and the accidentals earlier in the measure, give the wanted pitch.

#include <array>
#include <cstdint>

class CTransposeContext
{
public:
    // Diatonic step numbers whose accidentals are remembered: ten octaves of keys and one spare octave.
    static constexpr int kSteps = 80;
    static constexpr int kKeyedSteps = 70;
    // The position byte of a note is its step position less this (the bottom line becomes 128).
    static constexpr std::int32_t kPositionBase = 32640;

    enum Mode { kClefMode = 0, kKeyMode = 1, kPitchMode = 2 };
    enum Strategy { kKeepLineSpace = 0, kLinkAccidentalsToKey = 1 };
    enum Direction { kKeepPitch = 0, kUp = 1, kDown = -1, kClosest = 2 };

    struct Spelling
    {
        std::int32_t position = 0;   // position byte
        std::uint8_t accidental = 0; // accidental code, 0 for none
        bool outsideTable = false;   // the step number lies beyond the accidental table
    };

    void Reset();
    // Every octave takes the key's sharps (positive) or flats (negative); the spare octave stays natural.
    void SetKey(int key);
    // The sounding pitch (12 per octave, middle C 60) of a position byte under the alterations in force.
    int GetPitch(std::int32_t position) const;
    // The semitone and step shift of the change, stored in this (target) context; the target key is
    // first brought into -7..7.
    void ComputeInterval(const CTransposeContext& source, int direction, int parameter);
    // The target position and accidental of a note at a source position; what the note needs is
    // remembered here for the rest of the measure, and an explicit accidental in the source there.
    Spelling SpellNote(std::uint8_t accidental, std::int32_t position, CTransposeContext& source,
                       int strategy);

    static int AlterationOfAccidental(std::uint8_t accidental);
    static std::uint8_t AccidentalOfAlteration(int alteration);
    // How many steps a clef kind shifts pitches against the treble clef; 0 for unknown kinds.
    static int ClefOffset(int clefKind);
    // A chord symbol's root or bass byte moved by semitones, spelled with sharps (key 0 and above) or
    // flats; 0 and bytes without a letter stay.
    static std::uint8_t TransposeChordNote(std::uint8_t note, int semitones, int key);

    int clef = 1;
    int semitoneShift = 0;
    int stepShift = 0;
    int oldKey = 0;
    int targetKey = 0;
    int mode = kKeyMode;

private:
    int StepNumber(std::int32_t position) const;
    int NaturalPitch(std::int32_t position) const;
    void Record(int stepNumber, int alteration);

    std::array<std::int8_t, kSteps> m_alterations{};
};
