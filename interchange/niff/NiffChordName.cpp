/*
 * Splits a chord symbol from left to right: each step cuts its piece off the front of the text, so
 * the steps depend on their order. "C@9sus" becomes "Cb9sus", then root 1 + 128 = 129, no quality,
 * extension "9" and alteration "sus". What no step recognizes ends up in the alteration.
 */
#include "interchange/niff/NiffChordName.h"

#include <cctype>
#include <cstring>

namespace {

bool startsWithNoCase(const std::string& text, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

std::string trimmed(const std::string& text)
{
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && space(text[begin]))
        ++begin;
    while (end > begin && space(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

std::uint8_t CNiffChordName::takeRoot(std::string& text)
{
    if (text.empty())
        return 0;
    // strchr also matches the terminating zero of the letter list, so a zero character in the text
    // is ruled out by the second test below. For "Bb" the letter gives 6 + 1 = 7 and the flat 128,
    // so 135.
    const char* found = std::strchr("CDEFGAB", std::toupper(static_cast<unsigned char>(text[0])));
    if (!found || *found == '\0')
        return 0;
    std::uint8_t note = static_cast<std::uint8_t>(found - "CDEFGAB" + 1);
    text.erase(0, 1);
    if (!text.empty() && text[0] == '#') {
        note += 64;
        text.erase(0, 1);
    } else if (!text.empty() && text[0] == 'b') {
        note += 128;
        text.erase(0, 1);
    }
    return note;
}

CNiffChordName::CNiffChordName(const std::string& input)
{
    std::string text = trimmed(input);
    for (char& c : text)
        if (c == '@')
            c = 'b';
    root = takeRoot(text);
    // Longer spellings stand before their own beginnings: with "m" first, "maj7" would lose only
    // the "m" and leave "aj7". The piece is copied from the text, so its upper or lower case is
    // kept.
    for (const char* q : {"maj", "ma", "min", "mi", "m", "dim", "aug"}) {
        if (startsWithNoCase(text, q)) {
            quality = text.substr(0, std::strlen(q));
            text.erase(0, std::strlen(q));
            break;
        }
    }
    if (startsWithNoCase(text, "sus")) {
        extension = text.substr(0, 3);
        text.erase(0, 3);
    } else {
        std::size_t digits = 0;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
            ++digits;
        extension = text.substr(0, digits);
        text.erase(0, digits);
    }
    const std::size_t slash = text.find('/');
    // Without a slash the position is npos and substr takes the whole rest.
    alteration = text.substr(0, slash);
    if (slash != std::string::npos) {
        std::string after = text.substr(slash + 1);
        bass = takeRoot(after);
    }
}
