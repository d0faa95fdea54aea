#include "midi/PitchSpellingTable.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint8_t kFlats = 32;
constexpr std::uint8_t kSharps = 128;

TEST(SpellMidiKey, WritesTheTablesLetterAndAccidentalInTheLettersOctave)
{
    struct Case
    {
        int key;
        std::uint8_t kind;
        int count;
        int octave, degree;
        std::uint8_t accidental;
    } const cases[] = {
        {61, kSharps, 0, 5, 1, 32},                                // D flat in C major
        {61, kSharps, 1, 5, 0, 128},                               // C sharp in G major
        {61, kFlats, 1, 5, 0, 128},                                // C sharp in F major
        {60, kFlats, 7, 5, 1, 48},                                 // D double flat with seven flats
        {60, kSharps, 5, 5, 0, 0},    {60, kSharps, 4, 4, 6, 128}, // B sharp belongs to the octave below
        {59, kFlats, 7, 5, 0, 32},                                 // C flat belongs to the octave above
        {71, kFlats, 7, 6, 0, 32},    {62, kSharps, 6, 5, 0, 192}, // C double sharp
        {61, 0, 3, 5, 1, 32},                                      // an unknown kind reads as C major
        {61, kSharps, 12, 5, 0, 128},                              // counts beyond seven are clamped
        {77, kSharps, 3, 6, 3, 0},                                 // F natural in A major, not E sharp
        {77, kSharps, 5, 6, 2, 128},                               // E sharp in B major
        {61, kFlats, -4, 5, 1, 32},   {0, kSharps, 4, -1, 6, 128}, {127, kFlats, 7, 10, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "key " << c.key << " kind " << int(c.kind) << " count " << c.count);
        const SpelledKey spelled = SpellMidiKey(c.key, c.kind, c.count);
        EXPECT_EQ(spelled.octave, c.octave);
        EXPECT_EQ(spelled.degree, c.degree);
        EXPECT_EQ(spelled.accidental, c.accidental);
    }
}

TEST(SpellMidiKey, EveryEntrySoundsItsPitchClassAndRerunningTheSetupChangesNothing)
{
    constexpr int kSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
    InitNotationTables();
    InitNotationTables();
    for (int pitch = 0; pitch < 12; ++pitch)
        for (const PitchSpelling& entry : PitchSpellingTable[pitch]) {
            ASSERT_LT(entry.step, 7u);
            ASSERT_LT(entry.accidental, 5u);
            EXPECT_EQ((kSemitones[entry.step] + static_cast<int>(entry.accidental) - 2 + 12) % 12, pitch);
        }
    EXPECT_EQ(PitchSpellingTable[0][0].step, 1u); // D double flat
    EXPECT_EQ(PitchSpellingTable[0][0].accidental, 0u);
}

} // namespace
