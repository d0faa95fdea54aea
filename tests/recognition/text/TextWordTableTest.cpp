/*
 * Texts go through LookupTextWord one at a time, and the answer, type, kind and canonical spelling
 * are compared with a row of expected values. A second test walks the table itself up to its empty
 * closing word, counting entries and collecting spellings to show repeats.
 */
#include "recognition/text/TextWordTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct WordCase
{
    const char* text;
    bool found;
    // This and the fields below count only when found is true; rows that expect a miss just fill
    // them.
    ETextWordType type;
    int kind;
    const char* canonical;
};

} // namespace

TEST(TextWordTable, ReadsTheWordsOfTheScoreAndTheirMisreadings)
{
    // Near pairs mark how far matching may stretch: "atempo" and "a  tempo" are found but "m f" is
    // not, "FINE" is but "Dim" is not.
    const WordCase cases[] = {
        {"f", true, ETextWordType::Dynamics, 8, ""},
        {"F", false, {}, 0, ""}, // forte is case-sensitive
        {"P", true, ETextWordType::Dynamics, 5, ""},
        {" mf ", true, ETextWordType::Dynamics, 7, ""},
        {"m f", false, {}, 0, ""},
        {"D.C.", true, ETextWordType::Jump, 11, ""},
        {"D..C", true, ETextWordType::Jump, 11, ""}, // "DC" in the second pass
        {"cresc~", true, ETextWordType::Crescendo, 1, "cresc."},
        {"A TEMPO", true, ETextWordType::Tempo, 9, ""},
        {"atempo", true, ETextWordType::Tempo, 9, ""},
        {"a  tempo", true, ETextWordType::Tempo, 9, ""},
        {"dim", true, ETextWordType::Crescendo, 2, "dim."},
        {"dim.", true, ETextWordType::Crescendo, 2, "dim."},
        {"Dim", false, {}, 0, ""},
        {"poco rit.", true, ETextWordType::TempoChange, 9, "poco rit."},
        {"rit_", true, ETextWordType::TempoChange, 9, ""},
        {"D.S. Al Coda", true, ETextWordType::Jump, 2, ""},
        {"D.S. AI Coda", true, ETextWordType::Jump, 2, ""}, // "Al" as the word builder commits it
        {"D.S. Ai Coda", false, {}, 0, ""},
        {"FINE", true, ETextWordType::Jump, 5, ""},
        {"(1)- Coda", true, ETextWordType::Jump, 8, ""},
        {"Allegretto", true, ETextWordType::Tempo, 6, ""},
        {"tr", true, ETextWordType::Trill, 0, ""},
        {"8vb", true, ETextWordType::Ottava, 6, ""},
        {"", false, {}, 0, ""},
        {"~*@", false, {}, 0, ""},
        {".,-_", false, {}, 0, ""},
    };
    for (const WordCase& c : cases) {
        ETextWordType type{};
        // No row expects -1 or "unchanged", so a hit that leaves kind or canonical unwritten
        // fails, even for "tr" with kind 0 and an empty canonical.
        std::int32_t kind = -1;
        CString canonical = "unchanged";
        const CString text = c.text;
        EXPECT_EQ(LookupTextWord(text, &type, &kind, canonical), c.found) << c.text;
        EXPECT_EQ(text, c.text) << "the caller's text stays";
        if (!c.found)
            continue;
        EXPECT_EQ(type, c.type) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_EQ(canonical, c.canonical) << c.text;
    }
}

TEST(TextWordTable, HoldsSeventySixDistinctWords)
{
    std::set<std::string> words;
    int n = 0;
    // The empty word is the only stop, so without it the walk would run past the table.
    for (const TTextWord* entry = TextWordTable; entry->word[0]; ++entry, ++n)
        words.insert(entry->word);
    EXPECT_EQ(n, 76);
    EXPECT_EQ(kTextWordCount, 77) << "and the empty word that ends it";
    // A repeated spelling would still count in n but not in the set, giving 76 against 75.
    EXPECT_EQ(words.size(), 76u);
    CString canonical;
    EXPECT_TRUE(LookupTextWord("fine", nullptr, nullptr, canonical)) << "outputs are optional";
}
