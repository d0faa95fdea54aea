/*
 * Recognises musical words by comparing a read text with a fixed table, and hands back the entry's
 * type, its kind and, where the entry has one, a canonical spelling. The lookup first strips a few
 * stray characters and searches; only if that fails does it strip punctuation too and search
 * again. The search runs from the top and the first match wins, with case respected or ignored as
 * each entry says.
 */
#include "recognition/text/TextWordTable.h"

#include <cctype>
#include <string>

namespace {
constexpr ETextWordType D = ETextWordType::Dynamics, C = ETextWordType::Crescendo,
                        A = ETextWordType::TempoChange, T = ETextWordType::Tempo, J = ETextWordType::Jump,
                        R = ETextWordType::Trill, O = ETextWordType::Ottava;
} // namespace

// An entry holds the word, its type, its kind, whether case matters and the canonical text. Case
// matters for "f", so "F" is not taken for it, while "P" does match "p". Entries with '.', ',',
// '-' or '_' can match only in the first search, as the second has removed these characters. The
// entry with the empty word ends the search and must stay last.
const TTextWord TextWordTable[] = {
    {"p", D, 5, false, ""},
    {"(p)", D, 5, false, ""},
    {"pp", D, 4, false, ""},
    {"ppp", D, 3, false, ""},
    {"pppp", D, 13, false, ""},
    {"f", D, 8, true, ""},
    {"(f)", D, 8, true, ""},
    {"ff", D, 9, true, ""},
    {"fff", D, 10, true, ""},
    {"ffff", D, 14, true, ""},
    {"fp", D, 15, true, ""},
    {"mf", D, 7, true, ""},
    {"mp", D, 6, true, ""},
    {"cresc", C, 1, true, "cresc."},
    {"cresc.", C, 1, true, "cresc."},
    {"cresc,", C, 1, true, "cresc."},
    {"crescendo", C, 1, true, ""},
    {"decrescendo", C, 2, true, ""},
    {"decr", C, 2, true, ""},
    {"decr.", C, 2, true, ""},
    {"dim.", C, 2, true, "dim."},
    {"dim", C, 2, true, "dim."},
    {"decresc.", C, 2, true, ""},
    {"decresc", C, 2, true, ""},
    {"accel", A, 3, false, ""},
    {"accel.", A, 3, false, ""},
    {"accelerando", A, 3, false, ""},
    {"descel", A, 4, false, ""},
    {"descel.", A, 4, false, ""},
    {"descelerando", A, 4, false, ""},
    {"poco ritard", A, 9, false, "poco ritard."},
    {"poco rit", A, 9, false, "poco rit."},
    {"poco rit.", A, 9, false, "poco rit."},
    {"rit", A, 9, false, ""},
    {"rit.", A, 9, false, ""},
    {"rit,", A, 9, false, ""},
    {"rit_", A, 9, false, ""},
    {"ritard.", A, 9, false, "ritard."},
    {"ritard", A, 9, false, "ritard."},
    {"Lento", T, 1, false, ""},
    {"Largo", T, 2, false, ""},
    {"Adagio", T, 3, false, ""},
    {"Andante", T, 4, false, ""},
    {"Allegro", T, 5, false, ""},
    {"Allegretto", T, 6, false, ""},
    {"Presto", T, 7, false, ""},
    {"Prestissimo", T, 8, false, ""},
    {"atempo", T, 9, false, ""},
    {"a tempo", T, 9, false, ""},
    {"fine", J, 5, false, ""},
    {"DC", J, 11, false, ""},
    {"D.C.", J, 11, false, ""},
    {"D. C.", J, 11, false, ""},
    {"DS", J, 12, false, ""},
    {"D.S.", J, 12, false, ""},
    {"D. S.", J, 12, false, ""},
    {"To Coda", J, 9, false, ""},
    {"To Coda -", J, 9, false, ""},
    {"ToCoda", J, 9, false, ""},
    // A coda sign read as a bracketed one.
    {"(l)- Coda", J, 8, false, ""},
    {"(1)- Coda", J, 8, false, ""},
    {"(I)- Coda", J, 8, false, ""},
    {"Coda", J, 8, false, ""},
    // A segno sign read as a letter.
    {"D.S. Al Coda", J, 2, false, ""},
    {"D.X. Al Coda", J, 2, false, ""},
    {"D.X Al Coda", J, 2, false, ""},
    {"D S Al Coda", J, 2, false, ""},
    {"S al Coda", J, 2, false, ""},
    {"D S. Al C da", J, 2, false, ""},
    {"D. C. Al Coda", J, 1, false, ""},
    {"tr", R, 0, true, ""},
    {"Tr", R, 0, true, ""},
    {"8va", O, 5, true, ""},
    {"8 a", O, 5, true, ""},
    {"8a", O, 5, true, ""},
    {"8vb", O, 6, true, ""},
    {"", D, 0, false, ""},
};
// The closing entry is included, so the last real word is at kTextWordCount - 2.
const int kTextWordCount = int(sizeof(TextWordTable) / sizeof(TextWordTable[0]));

namespace {

void removeAll(std::string& s, const char* characters)
{
    std::erase_if(
        s, [characters](char c) { return std::string_view(characters).find(c) != std::string_view::npos; });
}

// One left-to-right pass: three blanks become two.
void halveDoubleBlanks(std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        out += s[i];
        // Skipping the second blank of a pair means that four blanks also leave two, and a lone
        // pair leaves one.
        if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ' ')
            ++i;
    }
    s = std::move(out);
}

// Letters alike but for case. A read capital I also stands for the word's l: the word builder turns every l
// of a word without small letters into an I, so a printed "Al" arrives as "AI".
bool sameLetters(const std::string& a, const char* b)
{
    const std::string_view w(b);
    if (a.size() != w.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(w[i])) &&
            !(a[i] == 'I' && w[i] == 'l'))
            return false;
    return true;
}

const TTextWord* find(const std::string& text)
{
    // An empty text matches nothing, because the loop stops at the empty entry before comparing
    // it.
    for (const TTextWord* entry = TextWordTable; entry->word[0]; ++entry)
        if (entry->caseSensitive ? text == entry->word : sameLetters(text, entry->word))
            return entry;
    return nullptr;
}

} // namespace

// The outputs are written only on success; type and kind may be null when the caller does not want
// them.
bool LookupTextWord(const CString& text, ETextWordType* type, std::int32_t* kind, CString& canonical)
{
    CString copy = text;
    copy.Trim();
    std::string s = copy.str();
    removeAll(s, "~*@^$");
    halveDoubleBlanks(s);
    const TTextWord* entry = find(s);
    if (!entry) {
        // This catches entries read with extra punctuation: "mf." becomes "mf". Trimming again
        // matters, as "Coda -" leaves "Coda " here, and "~ p" came out of the first stripping with
        // a leading blank.
        removeAll(s, ".-,_");
        halveDoubleBlanks(s);
        CString again(s);
        again.Trim();
        entry = find(again.str());
    }
    if (!entry)
        return false;
    if (type)
        *type = entry->type;
    if (kind)
        *kind = entry->kind;
    // Overwritten even when the entry has no text, so a caller's earlier value does not survive a
    // match.
    canonical = entry->text;
    return true;
}
