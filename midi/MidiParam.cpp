#include "midi/MidiParam.h"

#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiSystem.h"
#include "midi/TrackEvent.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string trimmed(const CString& text)
{
    std::string s = text.c_str();
    size_t begin = 0, end = s.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(s[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1])))
        --end;
    return s.substr(begin, end - begin);
}

// A whole decimal number, nothing else around it.
bool parseInt(const std::string& s, long long* value)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0')
        return false;
    *value = v;
    return true;
}

// "C-5", "c#-5", "F#4": letter, optional sharp, optional dash, octave; key = octave * 12 + semitone.
bool parsePitchName(const std::string& s, long long* key)
{
    static const int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    if (s.empty())
        return false;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    if (letter < 'A' || letter > 'G')
        return false;
    int semitone = kSemitones[letter - 'A'];
    size_t at = 1;
    if (at < s.size() && s[at] == '#') {
        ++semitone;
        ++at;
    }
    if (at < s.size() && s[at] == '-')
        ++at;
    long long octave = 0;
    if (!parseInt(s.substr(at), &octave) || octave < 0 || octave > 10)
        return false;
    *key = octave * 12 + semitone;
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

const CMidiSystem* systemOf(const CMidiTrackEvent* event)
{
    return event && event->GetMeasure() ? event->GetMeasure()->GetSystem() : nullptr;
}

} // namespace

CMidiParam CMidiParam::Number(int field, int value, int minimum, int maximum)
{
    CMidiParam p(field, Kind::Number);
    p.m_value = value;
    p.m_minimum = minimum;
    p.m_maximum = maximum;
    return p;
}

CMidiParam CMidiParam::Time(int field, const CMidiTrackEvent* event, int absoluteTime)
{
    CMidiParam p = Number(field, absoluteTime, 0, INT_MAX);
    p.m_kind = Kind::Time;
    p.m_event = event;
    return p;
}

CMidiParam CMidiParam::Duration(int field, const CMidiTrackEvent* event, int duration)
{
    CMidiParam p = Number(field, duration, 0, INT_MAX);
    p.m_kind = Kind::Duration;
    p.m_event = event;
    return p;
}

CMidiParam CMidiParam::Pitch(int field, int key)
{
    CMidiParam p = Number(field, key, 0, 127);
    p.m_kind = Kind::Pitch;
    return p;
}

CMidiParam CMidiParam::Text(int field, const CString& text)
{
    CMidiParam p(field, Kind::Text);
    p.m_text = text;
    return p;
}

CMidiParam CMidiParam::Bytes(int field, std::vector<BYTE> bytes)
{
    CMidiParam p(field, Kind::Bytes);
    p.m_bytes = std::move(bytes);
    return p;
}

CString CMidiParam::Format() const
{
    CString text;
    switch (m_kind) {
    case Kind::Number:
        text.Format("%d", m_value);
        break;
    case Kind::Time: {
        const CMidi* song = m_event ? m_event->GetSong() : nullptr;
        if (song && song->GetPartCount() > 0)
            return song->FormatTime(m_value);
        text.Format("%d", m_value);
        break;
    }
    case Kind::Duration: {
        const CMidiSystem* system = systemOf(m_event);
        if (!system)
            break;
        int bars = 0, beats = 0, ticks = 0;
        system->SplitDuration(m_value, &bars, &beats, &ticks);
        text.Format("%d:%d:%04d", bars, beats, ticks);
        break;
    }
    case Kind::Pitch:
        return vl::midi::GetPitchName(m_value);
    case Kind::Text:
        return m_text;
    case Kind::Bytes:
        for (size_t i = 0; i < m_bytes.size(); ++i)
            text.AppendFormat(i ? " %02X" : "%02X", m_bytes[i]);
        break;
    }
    return text;
}

bool CMidiParam::SetValue(int value)
{
    if (!IsNumeric() || value < m_minimum || value > m_maximum)
        return false;
    m_value = value;
    return true;
}

bool CMidiParam::Parse(const CString& text)
{
    const std::string s = trimmed(text);
    long long value = 0;
    switch (m_kind) {
    case Kind::Number:
        if (!parseInt(s, &value))
            return false;
        break;
    case Kind::Time: {
        const CMidi* song = m_event ? m_event->GetSong() : nullptr;
        if (song && song->GetPartCount() > 0)
            value = song->ParseTimeText(CString(s));
        else if (!parseInt(s, &value))
            return false;
        if (value < 0)
            return false;
        break;
    }
    case Kind::Duration: {
        const CMidiSystem* system = systemOf(m_event);
        int bars = 0, beats = 0, ticks = 0;
        char rest = 0;
        if (!system || std::sscanf(s.c_str(), "%d:%d:%d%c", &bars, &beats, &ticks, &rest) != 3 || bars < 0 ||
            beats < 0 || ticks < 0)
            return false;
        value = system->JoinDuration(bars, beats, ticks);
        break;
    }
    case Kind::Pitch:
        if (!parseInt(s, &value) && !parsePitchName(s, &value))
            return false;
        break;
    case Kind::Text:
        m_text = CString(s);
        return true;
    case Kind::Bytes: {
        std::vector<BYTE> bytes;
        int high = -1;
        for (char c : s) {
            if (std::isspace(static_cast<unsigned char>(c))) {
                if (high >= 0)
                    return false; // a lone digit
                continue;
            }
            const int digit = hexDigit(c);
            if (digit < 0)
                return false;
            if (high < 0) {
                high = digit;
            } else {
                bytes.push_back(static_cast<BYTE>(high * 16 + digit));
                high = -1;
            }
        }
        if (high >= 0)
            return false;
        m_bytes = std::move(bytes);
        return true;
    }
    }
    if (value < m_minimum || value > m_maximum)
        return false;
    m_value = static_cast<int>(value);
    return true;
}

CString CMidiParam::GetAllowedChars() const
{
    switch (m_kind) {
    case Kind::Number:
        return "-0123456789";
    case Kind::Time:
    case Kind::Duration:
        return "0123456789:";
    case Kind::Pitch:
        return "ABCDEFGabcdefg#-0123456789";
    case Kind::Bytes:
        return "0123456789ABCDEFabcdef ";
    case Kind::Text:
        break;
    }
    return CString();
}

bool CMidiParam::Apply(const CString& text)
{
    if (!Parse(text))
        return false;
    m_state = EditState::Applied;
    return true;
}

bool CMidiParam::ApplyIndex(int index)
{
    if (!SetValue(m_minimum + index))
        return false;
    m_state = EditState::Applied;
    return true;
}
