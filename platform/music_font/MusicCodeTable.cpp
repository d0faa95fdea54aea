#include "platform/music_font/MusicFont.h"

namespace vl {

namespace {

// Offsets are in staff spaces (a quarter em, 250 Emmentaler units). They put each glyph where the
// score's painters expect it: note heads with their bottom on the baseline, flags hanging from a point
// three spaces above it, rests on the middle line of a staff whose painter lowers them, scripts centred
// in their advance; a few symbols that Emmentaler lacks are drawn as shapes.

constexpr float kSmall = 0.7f; // grace heads and flags, ornament accidentals

constexpr MusicGlyphPart G(const char* name, float dx = 0, float dy = 0, float scale = 1)
{
    return {name, dx, dy, scale};
}
constexpr MusicGlyphPart Rect(float x, float y, float w, float h)
{
    return {"#rect", x, y, 1, w, h};
}
constexpr MusicGlyphPart Slant(float x, float y, float w, float h, float rise)
{
    return {"#slant", x, y, 1, w, h, rise};
}

// An accidental between parentheses; adv is its own advance in staff spaces.
constexpr MusicCode parenthesised(BYTE code, const char* name, float adv, float scale)
{
    const float paren = 0.6f * scale;
    return {code,
            {G("accidentals.leftparen", paren, 0, scale), G(name, paren, 0, scale),
             G("accidentals.rightparen", paren + adv * scale, 0, scale)},
            2 * paren + adv * scale};
}

// A rehearsal number in a box; digits and their advances at full size.
constexpr float kDigitScale = 0.8f;
constexpr MusicCode boxed(BYTE code, const char* first, float firstAdv, const char* second = nullptr,
                          float secondAdv = 0)
{
    const float text = (firstAdv + secondAdv) * kDigitScale;
    const float w = text + 0.9f, t = 0.12f;
    const float x = (w - text) / 2;
    return {code,
            {Rect(0, -2.0f, w, t), Rect(0, 0.3f - t, w, t), Rect(0, -2.0f, t, 2.3f),
             Rect(w - t, -2.0f, t, 2.3f), G(first, x, 0.05f, kDigitScale),
             second ? G(second, x + firstAdv * kDigitScale, 0.05f, kDigitScale) : MusicGlyphPart{}},
            w};
}

// A rehearsal letter in a box of fixed width; the font centres the letter in it.
constexpr MusicCode boxedLetter(BYTE code, const char* letter)
{
    const float w = 2.6f, t = 0.12f;
    return {code,
            {Rect(0, -2.0f, w, t), Rect(0, 0.3f - t, w, t), Rect(0, -2.0f, t, 2.3f),
             Rect(w - t, -2.0f, t, 2.3f), G(letter, 0, 0.05f, 0.61f)},
            w};
}

// Tremolo strokes across a stem, the top of each given from the baseline.
constexpr MusicGlyphPart stroke(float top)
{
    return Slant(0, top, 1.1f, 0.25f, 0.35f);
}

constexpr MusicCode kCodes[] = {
    {0x20, {G("space")}},
    {0x21, {G("scripts.rcomma")}}, // breath mark
    {0x24, {G("brackettips.up")}},
    {0x25, {G("brackettips.down")}},
    {0x30, {G("zero")}},
    {0x31, {G("one")}},
    {0x32, {G("two")}},
    {0x33, {G("three")}},
    {0x34, {G("four")}},
    {0x35, {G("five")}},
    {0x36, {G("six")}},
    {0x37, {G("seven")}},
    {0x38, {G("eight")}},
    {0x39, {G("nine")}},
    // Grace flags with their slash: one, two, three or more flags, stem up and down.
    {0x3A, {G("flags.u3", 0, 0, kSmall), G("flags.ugrace", 0, 0, kSmall)}},
    {0x3B, {G("flags.d3", 0, 0, kSmall), G("flags.dgrace", 0, 0, kSmall)}},
    {0xB4, {G("flags.u4", 0, 0, kSmall), G("flags.ugrace", 0, 0, kSmall)}},
    {0xB5, {G("flags.d4", 0, 0, kSmall), G("flags.dgrace", 0, 0, kSmall)}},
    {0xB6, {G("flags.u5", 0, 0, kSmall), G("flags.ugrace", 0, 0, kSmall)}},
    {0xB7, {G("flags.d5", 0, 0, kSmall), G("flags.dgrace", 0, 0, kSmall)}},
    // Notes of the metronome mark: head and stem, the stem on the right ending where a flag begins.
    {0x3E, {G("noteheads.s2"), Rect(1.174f, -3.5f, 0.13f, 3.3f)}, 1.304f},
    {0x40, {G("noteheads.s1"), Rect(1.246f, -3.5f, 0.13f, 3.3f)}, 1.376f},
    {0x42, {G("dots.dot", 0, -1.0f / 3)}},
    {0x44, {G("noteheads.s0", 0, -0.5f)}},
    {0x45, {G("noteheads.sM1", 0, -0.75f)}},
    {0x4D, {G("noteheads.s2", 0, -0.5f)}},
    {0x4F, {G("noteheads.s1", 0, -0.5f)}},
    {0x5B, {G("noteheads.s2", 0, -0.25f, kSmall)}},
    {0xC4, {G("noteheads.s2diamond", 0, -0.5f)}},
    {0xC5, {G("noteheads.s2triangle", 0, -0.5f)}},
    {0xC6, {G("noteheads.s2slash", 0, -0.5f)}},
    {0xC7, {G("noteheads.s2cross", 0, -0.5f)}},
    {0xC8, {G("noteheads.s2xcircle", 0, -0.5f)}},
    // Flags: up flags hang from the stem's tip, down flags rise from it.
    {0x46, {G("flags.u3", 0, -3)}},
    {0x47, {G("flags.u4", 0, -3)}},
    {0x48, {G("flags.u5", 0, -3)}},
    {0x49, {G("flags.u6", 0, -3)}},
    {0x4A, {G("flags.u7", 0, -3)}},
    {0x54, {G("flags.d3", 0, -1.4f)}},
    {0x55, {G("flags.d4", 0, -1.4f)}},
    {0x56, {G("flags.d5", 0, -1.4f)}},
    {0x57, {G("flags.d6", 0, -1.4f)}},
    {0x58, {G("flags.d7", 0, -1.4f)}},
    {0x4B, {G("pedal.*")}},
    {0x59, {G("pedal.Ped")}},
    // Articulations, centred on their step.
    {0x50, {G("scripts.tenuto", 0.3f)}},
    {0x51, {G("scripts.umarcato", 0.25f, 0.55f)}},
    {0x52, {G("scripts.dmarcato", 0.25f, -0.55f)}},
    {0x53, {G("scripts.sforzato", 0.374f)}},
    {0x77, {G("scripts.prall", 0.416f)}},
    {0x78, {G("scripts.mordent", 0.416f)}},
    {0x79, {G("scripts.turn", 0.546f)}},
    {0x7A, {G("scripts.dfermata", 0.662f)}},
    {0x7C, {G("scripts.ufermata", 0.662f)}},
    {0xB1, {G("scripts.downbow", 0.374f, 0.666f)}},
    {0xB2, {G("scripts.upbow", 0.324f, 1.04f)}},
    {0x5E, {G("scripts.trill_element", 0, 0.4f)}},
    {0x60, {G("scripts.arpeggio", 0, -0.224f)}},
    // Rests of durations 1 to 9.
    {0x62, {G("rests.M1")}},
    {0x61, {G("rests.0")}},
    {0x63, {G("rests.1")}},
    {0x64, {G("rests.2", 0, -1.5f)}},
    {0x65, {G("rests.3", 0, -1)}},
    {0x66, {G("rests.4", 0, -1.5f)}},
    {0x67, {G("rests.5", 0, -1.5f)}},
    {0x68, {G("rests.6", 0, -1.5f)}},
    {0x69, {G("rests.7", 0, -2)}},
    {0x6A, {G("timesig.C44", 0, -1)}},
    {0x6B, {G("timesig.C22", 0, -1)}},
    {0x6C, {G("clefs.G_change")}},
    {0x6D, {G("clefs.F_change")}},
    {0x6E, {G("clefs.C_change")}},
    {0x6F, {G("clefs.G")}},
    {0x70, {G("clefs.F")}},
    {0x71, {G("clefs.C")}},
    {0xB3, {G("clefs.percussion")}},
    {0x72, {G("accidentals.sharp")}},
    {0x73, {G("accidentals.doublesharp")}},
    {0x74, {G("accidentals.flat")}},
    {0x75, {G("accidentals.flatflat")}},
    {0x76, {G("accidentals.natural")}},
    parenthesised(0xA0, "accidentals.sharp", 1.1f, 1),
    parenthesised(0xA1, "accidentals.doublesharp", 1.0f, 1),
    parenthesised(0xA2, "accidentals.flat", 0.8f, 1),
    parenthesised(0xA3, "accidentals.flatflat", 1.448f, 1),
    parenthesised(0xA4, "accidentals.natural", 0.664f, 1),
    {0xA5, {G("accidentals.sharp", 0, 0, kSmall)}},
    {0xA6, {G("accidentals.doublesharp", 0, 0, kSmall)}},
    {0xA7, {G("accidentals.flat", 0, 0, kSmall)}},
    {0xA8, {G("accidentals.flatflat", 0, 0, kSmall)}},
    {0xA9, {G("accidentals.natural", 0, 0, kSmall)}},
    parenthesised(0xAA, "accidentals.sharp", 1.1f, kSmall),
    parenthesised(0xAB, "accidentals.doublesharp", 1.0f, kSmall),
    parenthesised(0xAC, "accidentals.flat", 0.8f, kSmall),
    parenthesised(0xAD, "accidentals.flatflat", 1.448f, kSmall),
    parenthesised(0xAE, "accidentals.natural", 0.664f, kSmall),
    // Multi-measure rest: a thick bar between two upright strokes, centred on the middle line.
    {0x7B, {Rect(0, -1.0f, 4, 0.5f), Rect(0, -1.75f, 0.15f, 2), Rect(3.85f, -1.75f, 0.15f, 2)}, 4},
    // Coda and segno stand on the baseline, centred in their advance.
    {0x7D, {G("scripts.coda", 0.508f, -1.412f)}},
    {0x7E, {G("scripts.segno", 0.5f, -1.5f)}},
    // Repeat of the previous measure: a slash between two dots.
    {0x8B,
     {Slant(0.1f, 0.75f, 1.4f, 0.5f, 2.0f), G("dots.dot", -0.02f, -0.6f), G("dots.dot", 1.18f, 0.6f)},
     1.6f},
    // Tremolo strokes 1 to 4.
    {0x8F, {stroke(-0.8f)}},
    {0x90, {stroke(-1.3f), stroke(-0.55f)}},
    {0x91, {stroke(-1.8f), stroke(-1.05f), stroke(-0.3f)}},
    {0x92, {stroke(-2.3f), stroke(-1.55f), stroke(-0.8f), stroke(-0.05f)}},
    // Trill signs, plain and with a small accidental above.
    {0x9B, {G("scripts.trill", 1.288f)}, 2.4f},
    {0x9C, {G("scripts.trill", 1.288f), G("accidentals.sharp", 0.815f, -3.5f, kSmall)}, 2.4f},
    {0x9D, {G("scripts.trill", 1.288f), G("accidentals.flat", 0.88f, -2.9f, kSmall)}, 2.4f},
    {0x9E, {G("scripts.trill", 1.288f), G("accidentals.natural", 0.945f, -3.52f, kSmall)}, 2.4f},
    // Rehearsal marks 1 to 10 in a box.
    boxed(0x81, "one", 1.268f),
    boxed(0x82, "two", 1.464f),
    boxed(0x83, "three", 1.332f),
    boxed(0x84, "four", 1.6f),
    boxed(0x85, "five", 1.348f),
    boxed(0x86, "six", 1.356f),
    boxed(0x87, "seven", 1.348f),
    boxed(0x88, "eight", 1.464f),
    boxed(0x89, "nine", 1.356f),
    boxed(0x8A, "one", 1.268f, "zero", 1.464f),
    // ... and the letters A to J.
    boxedLetter(0xBA, "#letter:A"),
    boxedLetter(0xBB, "#letter:B"),
    boxedLetter(0xBC, "#letter:C"),
    boxedLetter(0xBD, "#letter:D"),
    boxedLetter(0xBE, "#letter:E"),
    boxedLetter(0xBF, "#letter:F"),
    boxedLetter(0xC0, "#letter:G"),
    boxedLetter(0xC1, "#letter:H"),
    boxedLetter(0xC2, "#letter:I"),
    boxedLetter(0xC3, "#letter:J"),
};

} // namespace

std::span<const MusicCode> musicCodeTable()
{
    return kCodes;
}

} // namespace vl
