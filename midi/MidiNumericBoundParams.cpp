/*
 * Converts bounded MIDI event fields to and from the text a user sees: GetChoices lists the
 * options, Format shows the current value and Parse reads typed text. The key signature and mode
 * fields try their own wording first and leave other input to CMidiNumericBoundParam, while the
 * pitch field tries a plain number before a note name. Pitch and denominator values are computed
 * from a choice's position, so the list order and the index mapping must change together.
 */
#include "midi/MidiNumericBoundParams.h"

#include "midi/InstrumentNames.h"
#include "midi/Midi.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiStrings.h"
#include "midi/TrackEvent.h"

#include <cctype>

namespace {

} // namespace

std::vector<CString> CMidiChannelParam::GetChoices() const
{
    std::vector<CString> choices;
    for (int n = GetMinimum(); n <= GetMaximum(); ++n) {
        CString text;
        text.Format(" %2u", static_cast<unsigned>(n));
        choices.push_back(text);
    }
    return choices;
}

std::vector<CString> CMidiInstrumentParam::GetChoices() const
{
    // Without an owner, a song or an instrument list the names come from the General MIDI set.
    CMidi* song = GetOwner() ? GetOwner()->GetSong() : nullptr;
    const CMidiInstrumentList* instruments = song ? song->GetInstrumentList() : nullptr;
    const int set = instruments ? instruments->GetNameKind() : kNameSetGeneralMidi;
    std::vector<CString> choices;
    for (int program = GetMinimum(); program <= GetMaximum(); ++program)
        choices.push_back(GetInstrumentName(program, set));
    return choices;
}

CString CMidiPitchParam::Format() const
{
    return vl::midi::GetPitchName(GetValue());
}

bool CMidiPitchParam::Parse(const CString& text)
{
    // "C-5", "c#-5", "F#4": letter, optional sharp, optional dash, octave; key = octave * 12 + semitone.
    static const int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    const std::string s = trimmed(text);
    long long key = 0;
    if (parseNumber(s, &key))
        return takeNumber(key);
    if (s.empty())
        return false;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    if (letter < 'A' || letter > 'G')
        return false;
    // The table starts at A, so C has index 2 and semitone 0. "F#4" gives 5 + 1 + 4 * 12 = 54.
    int semitone = kSemitones[letter - 'A'];
    size_t at = 1;
    if (at < s.size() && s[at] == '#') {
        ++semitone;
        ++at;
    }
    // The dash only separates and is no minus sign: "C-5" is octave 5, key 60.
    if (at < s.size() && s[at] == '-')
        ++at;
    long long octave = 0;
    // The octave limit alone does not keep the key within 127: "G-10" is 127, but "G#-10" comes to
    // 128.
    if (!parseNumber(s.substr(at), &octave) || octave < 0 || octave > 10)
        return false;
    return takeNumber(octave * 12 + semitone);
}

std::vector<CString> CMidiPitchParam::GetChoices() const
{
    std::vector<CString> choices;
    // Row 0 is the highest key, so key 60 stands in row 127 - 60 = 67, as GetCurrentIndex and
    // takeChoice count it.
    for (int key = GetMaximum(); key >= GetMinimum(); --key)
        choices.push_back(vl::midi::GetPitchName(key));
    return choices;
}

namespace {

CString keyText(int key)
{
    CString text;
    if (key < 0)
        text.Format("%d b", -key);
    else if (key > 0)
        text.Format("%d #", key);
    else
        text = "C";
    return text;
}

} // namespace

CString CMidiKeySignatureParam::Format() const
{
    return keyText(GetValue());
}

bool CMidiKeySignatureParam::Parse(const CString& text)
{
    const CString typed(trimmed(text));
    // The text has to match in full, so "3 b" gives -3, while "3b" without the space goes on to
    // the base class.
    for (int key = GetMinimum(); key <= GetMaximum(); ++key)
        if (typed == keyText(key))
            return SetValue(key);
    return CMidiNumericBoundParam::Parse(text);
}

std::vector<CString> CMidiKeySignatureParam::GetChoices() const
{
    std::vector<CString> choices;
    for (int key = GetMinimum(); key <= GetMaximum(); ++key)
        choices.push_back(keyText(key));
    return choices;
}

CString CMidiTonalityParam::Format() const
{
    return CString::Load(GetValue() ? vl::midi::kStrMinor : vl::midi::kStrMajor);
}

bool CMidiTonalityParam::Parse(const CString& text)
{
    const CString typed(trimmed(text));
    if (typed == CString::Load(vl::midi::kStrMajor))
        return SetValue(0);
    if (typed == CString::Load(vl::midi::kStrMinor))
        return SetValue(1);
    return CMidiNumericBoundParam::Parse(text);
}

std::vector<CString> CMidiTonalityParam::GetChoices() const
{
    // Major comes first so that each name's position equals its value, 0 or 1.
    return {CString::Load(vl::midi::kStrMajor), CString::Load(vl::midi::kStrMinor)};
}

std::vector<CString> CMidiMetrumDenominator::GetChoices() const
{
    std::vector<CString> choices;
    for (int power = 1; power <= GetMaximum(); power *= 2) {
        CString text;
        text.Format("%d", power);
        choices.push_back(text);
    }
    return choices;
}

int CMidiMetrumDenominator::GetCurrentIndex() const
{
    int index = 0;
    // The index counts the doublings, the inverse of 1 << index in takeChoice: 8 is found at index
    // 3, while 6 is passed over and ends in -1.
    for (int power = 1; power <= GetMaximum(); power *= 2, ++index)
        if (power == GetValue())
            return index;
    return -1;
}
