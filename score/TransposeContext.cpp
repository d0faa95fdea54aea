/*
 * Works out how far a transposition moves notes, in semitones and staff steps, and respells each
 * note at its new place. The source context tells what a note sounds; the target holds the shifts
 * and finds the step and accidental that give the moved pitch. Each keeps one alteration per
 * diatonic step, filled from the key and overwritten by accidentals as they come, so notes must
 * arrive in reading order and the key be set again for a new measure. The interval must be
 * computed before the first note is spelled.
 */
#include "score/TransposeContext.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kNaturalPitch[7] = {0, 2, 4, 5, 7, 9, 11};
// Steps (0 = C) in the order sharps and flats enter a key signature.
constexpr int kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};
constexpr int kFlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};
// Steps spanned by an interval of 0..11 semitones: one semitone stays on its step (augmented unison),
// six make an augmented fourth.
constexpr int kStepsOfSemitones[12] = {0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};

constexpr int kStepC = 0;
constexpr int kStepE = 2;
constexpr int kStepF = 3;
constexpr int kStepB = 6;

// Rounds down where C++ division rounds toward zero, so steps below 0 land in the right octave:
// floorDiv(-1, 7) is -1 and floorMod(-1, 7) is 6, the B below.
int floorDiv(int a, int b)
{
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int floorMod(int a, int b)
{
    return a - b * floorDiv(a, b);
}

bool isCOrF(int step)
{
    return step == kStepC || step == kStepF;
}

bool isEOrB(int step)
{
    return step == kStepE || step == kStepB;
}

} // namespace

void CTransposeContext::Reset()
{
    clef = 1;
    semitoneShift = 0;
    stepShift = 0;
    m_alterations.fill(0);
}

void CTransposeContext::SetKey(int key)
{
    // Also drops the accidentals gathered so far, so calling this again with the same key starts a
    // fresh measure.
    m_alterations.fill(0);
    const int count = std::min(std::abs(key), 7);
    const int* order = key >= 0 ? kSharpOrder : kFlatOrder;
    const std::int8_t alteration = key >= 0 ? 1 : -1;
    for (int i = 0; i < count; ++i)
        for (int octave = 0; octave < kKeyedSteps / 7; ++octave)
            m_alterations[static_cast<std::size_t>(7 * octave + order[i])] = alteration;
}

int CTransposeContext::ClefOffset(int clefKind)
{
    // Kind 2, for example, puts position 128 on step 25 instead of 37, which is pitch 43 instead
    // of 64.
    switch (clefKind) {
    case 2:
        return -12;
    case 3:
        return -4;
    case 4:
        return -6;
    case 5:
        return -8;
    case 6:
        return 7;
    case 7:
        return -7;
    case 8:
        return -5;
    case 9:
        return -19;
    default: // treble, percussion, tablature and unknown kinds
        return 0;
    }
}

int CTransposeContext::StepNumber(std::int32_t position) const
{
    // The bottom line of the treble clef (byte 128) is E in octave 5, step number 37.
    return position + ClefOffset(clef) - 91;
}

int CTransposeContext::NaturalPitch(std::int32_t position) const
{
    const int d = StepNumber(position);
    return 12 * floorDiv(d, 7) + kNaturalPitch[floorMod(d, 7)];
}

int CTransposeContext::GetPitch(std::int32_t position) const
{
    const int d = StepNumber(position);
    // Steps outside the table have no memory and sound natural, whatever the key.
    const int alteration = d >= 0 && d < kSteps ? m_alterations[static_cast<std::size_t>(d)] : 0;
    return NaturalPitch(position) + alteration;
}

void CTransposeContext::Record(int stepNumber, int alteration)
{
    if (stepNumber >= 0 && stepNumber < kSteps)
        m_alterations[static_cast<std::size_t>(stepNumber)] = static_cast<std::int8_t>(alteration);
}

int CTransposeContext::AlterationOfAccidental(std::uint8_t accidental)
{
    // An accidental in parentheses alters the note all the same.
    switch (accidental & ~4) {
    case 32:
        return -1;
    case 48:
        return -2;
    case 128:
        return 1;
    case 192:
        return 2;
    default: // none, natural and unknown codes
        return 0;
    }
}

std::uint8_t CTransposeContext::AccidentalOfAlteration(int alteration)
{
    switch (alteration) {
    case -2:
        return 48;
    case -1:
        return 32;
    case 1:
        return 128;
    case 2:
        return 192;
    default:
        return 8;
    }
}

void CTransposeContext::ComputeInterval(const CTransposeContext& source, int direction, int parameter)
{
    while (targetKey > 7)
        targetKey -= 12;
    while (targetKey < -7)
        targetKey += 12;
    int n = 0;
    int s = 0;
    if (mode == kKeyMode && direction != kKeepPitch && oldKey != targetKey) {
        // The move from one tonic to the other: s steps, n semitones up, then chosen by direction.
        s = floorMod(4 * (targetKey - oldKey), 7);
        // From key 0 to key 2 this gives s = 1 and n = 2, a major second up.
        n = floorMod(7 * (targetKey - oldKey), 12);
        // Steps and semitones wrap separately and can end up an octave apart: key 0 to -7 gives s
        // = 0 with n = 11, which must be -1.
        if (s == 0 && n >= 10)
            n -= 12;
        // The opposite case: key -5 to 7 gives s = 6 with n = 0, which must be 12.
        if (s == 6 && n <= 2)
            n += 12;
        if (direction == kDown) {
            n -= 12;
            s -= 7;
        } else if (direction == kClosest) {
            // More than three steps up is shorter going down: 4 steps and 7 semitones become -3
            // and -5.
            if (s > 3) {
                n -= 12;
                s -= 7;
            }
        } else if (direction == kUp && s == 0) {
            n += 12;
            s = 7;
        }
    } else if (mode == kPitchMode) {
        n = parameter;
        const int size = std::abs(parameter);
        // 14 semitones make 7 + 1 = 8 steps; a negative parameter mirrors the result.
        s = 7 * (size / 12) + kStepsOfSemitones[size % 12];
        if (parameter < 0)
            s = -s;
    } else if (mode == kClefMode) {
        n = 12 * parameter;
        // The difference of the clef offsets keeps the pitch while the position moves; the
        // parameter adds whole octaves.
        s = ClefOffset(source.clef) - ClefOffset(clef) + 7 * parameter;
    } else if (direction == kDown) {
        n = -12;
        s = -7;
    } else if (direction == kUp) {
        n = 12;
        s = 7;
    }
    semitoneShift = n;
    stepShift = s;
}

CTransposeContext::Spelling CTransposeContext::SpellNote(std::uint8_t accidental, std::int32_t position,
                                                         CTransposeContext& source, int strategy)
{
    // Must precede the pitch lookup below. A natural (8) is recorded as 0 and so cancels the key
    // or an earlier accidental.
    if (accidental >= 8)
        source.Record(source.StepNumber(position), AlterationOfAccidental(accidental));
    const int wanted = source.GetPitch(position) + semitoneShift;
    std::int32_t q = position + stepShift;
    int a = 0;
    for (int candidate = 0; candidate < 12; ++candidate) {
        // The key or an earlier accidental already gives this pitch, so no sign is needed.
        if (GetPitch(q) == wanted)
            return {q, 0, StepNumber(q) < 0 || StepNumber(q) >= kSteps};
        a = wanted - NaturalPitch(q);
        if (std::abs(a) <= 2)
            break;
        q += a > 2 ? 1 : -1;
    }
    // With a = 0 the step is altered by the key or an earlier note, so a natural sign is written.
    Spelling result{q, AccidentalOfAlteration(a), StepNumber(q) < 0 || StepNumber(q) >= kSteps};
    const int step = floorMod(StepNumber(q), 7);
    int neighbour = 0;
    if (strategy == kLinkAccidentalsToKey && a != 0) {
        if (a == 2 || (a == 1 && (targetKey < 0 || isEOrB(step))))
            neighbour = 1;
        else if (a == -2 || (a == -1 && (targetKey > 0 || isCOrF(step))))
            neighbour = -1;
    }
    // Tries the enharmonic spelling: in key -1, a C needing a sharp (a = 1) moves to D with a2 =
    // -1, a flat that suits the key.
    if (neighbour != 0) {
        const std::int32_t q2 = q + neighbour;
        const bool outside = StepNumber(q2) < 0 || StepNumber(q2) >= kSteps;
        if (GetPitch(q2) == wanted)
            return {q2, 0, outside};
        const int a2 = wanted - NaturalPitch(q2);
        if (a2 == 0 || (a2 == 1 && targetKey >= 0) || (a2 == -1 && targetKey <= 0) || (a == -1 && isCOrF(step)) ||
            (a == 1 && isEOrB(step))) {
            Record(StepNumber(q2), a2);
            return {q2, AccidentalOfAlteration(a2), outside};
        }
    }
    // Remembered so that the same pitch later in the measure returns without an accidental.
    Record(StepNumber(q), a);
    return result;
}

std::uint8_t CTransposeContext::TransposeChordNote(std::uint8_t note, int semitones, int key)
{
    static constexpr std::uint8_t kSharpSpelling[12] = {1, 1 | 64, 2, 2 | 64, 3, 4, 4 | 64, 5, 5 | 64, 6, 6 | 64, 7};
    static constexpr std::uint8_t kFlatSpelling[12] = {1, 2 | 128, 2, 3 | 128, 3, 4, 5 | 128, 5, 6 | 128, 6, 7 | 128, 7};
    // The low six bits hold the letter, 1 for C to 7 for B; 64 marks a sharp and 128 a flat.
    const int letter = note & 63;
    if (letter < 1 || letter > 7)
        return note;
    int pitch = kNaturalPitch[letter - 1] + semitones;
    if (note & 64)
        ++pitch;
    if (note & 128)
        --pitch;
    // C flat unshifted gives -1, which wraps to 11 and is spelled B.
    const int index = floorMod(pitch, 12);
    return key >= 0 ? kSharpSpelling[index] : kFlatSpelling[index];
}
