#include "recognition/text/ChordSymbolParser.h"

#include "score/records/GuitarChunkData.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace {

// The note letter index of a root or bass character: C 1 ... B 7; 0 when it names no note.
std::uint8_t noteIndex(char c)
{
    static constexpr std::string_view kLetters = "CDEFGAB";
    if (c == 'c')
        return 1;
    const std::size_t i = kLetters.find(c);
    return i == std::string_view::npos || c == '\0' ? 0 : std::uint8_t(i + 1);
}

template <std::size_t N> void store(std::array<char, N>& field, std::string_view text)
{
    field.fill('\0');
    std::copy_n(text.begin(), std::min(text.size(), N - 1), field.begin());
}

struct Reader
{
    const std::string& s;
    std::size_t p = 1;
    bool at(std::string_view literal) const
    {
        return p < s.size() && std::string_view(s).substr(p, literal.size()) == literal;
    }
    // Takes the literal when it stands at p.
    bool take(std::string_view literal)
    {
        if (!at(literal))
            return false;
        p += literal.size();
        return true;
    }
};

struct Alteration
{
    std::string_view form;
    bool bracketed; // also read without its opening or its closing bracket
};

constexpr Alteration kAlterations[] = {
    {"(6)", true},  {"(7)", true},    {"(9)", true},     {"(11)", true}, {"(13)", true},
    {"(b5)", true}, {"(#5)", true},   {"(b7)", true},    {"(#7)", true}, {"(b9)", true},
    {"(#9)", true}, {"(add9)", true}, {"(add13)", true}, {"-5", false},  {"+5", false},
    {"#7", false},  {"-9", false},    {"+9", false},     {"+11", false}, {"#", false},
    {"b", false},   {"(#)", false},   {"(b)", false},    {"sus", false}, {"(maj7)", true},
};

// The stored text of the alteration read at p, or empty.
std::string_view readAlteration(Reader& r)
{
    for (const Alteration& a : kAlterations) {
        if (r.take(a.form))
            return a.form == "(#)" ? "#" : a.form == "(b)" ? "b" : a.form;
        if (a.bracketed && (r.take(a.form.substr(0, a.form.size() - 1)) || r.take(a.form.substr(1))))
            return a.form;
    }
    return {};
}

} // namespace

bool ParseChordSymbol(CString text, CGuitarChunkData& chord)
{
    std::string s = text.str();
    std::erase(s, ' ');
    std::replace(s.begin(), s.end(), 'l', '1');
    std::replace(s.begin(), s.end(), 'I', '1');
    std::replace(s.begin(), s.end(), '%', 'b');
    if (s.empty() || !noteIndex(s[0]))
        return false;
    store(chord.augmentation, "");
    store(chord.tonality, "");
    chord.root = noteIndex(s[0]);
    Reader r{s};
    if (r.take("#"))
        chord.root |= CGuitarChunkData::kSharp;
    else if (r.take("b"))
        chord.root |= CGuitarChunkData::kFlat;

    // A small o after the root is the diminished sign, a plus the augmented one.
    static constexpr std::pair<std::string_view, std::string_view> kQualities[] = {
        {"min", "m"}, {"maj", "M"}, {"aug", "aug"}, {"dim", "dim"}, {"ma", "M"},
        {"m", "m"},   {"M", "M"},   {"o", "dim"},   {"+", "aug"},
    };
    for (const auto& [form, quality] : kQualities)
        if (r.take(form)) {
            store(chord.tonality, quality);
            break;
        }

    std::string_view extension;
    for (std::string_view form : {"11", "13", "6", "7", "9"})
        if (r.take(form)) {
            extension = form;
            break;
        }
    store(chord.extension, extension);
    store(chord.augmentation, readAlteration(r));

    bool slash = false;
    if (r.p < s.size() && s[r.p] == '/') {
        slash = true;
        ++r.p;
        if (r.p < s.size() && noteIndex(s[r.p]))
            chord.bass = noteIndex(s[r.p]);
    }
    // One more character is passed over: the bass letter, or a stray one at the end.
    ++r.p;
    // An accidental counts for the bass only when a bass letter was read.
    const bool bass = slash && (chord.bass & CGuitarChunkData::kLetterMask) != 0;
    if (r.take("#")) {
        if (bass)
            chord.bass |= CGuitarChunkData::kSharp;
    } else if (r.take("b")) {
        if (bass)
            chord.bass |= CGuitarChunkData::kFlat;
    }
    return r.p >= s.size();
}
