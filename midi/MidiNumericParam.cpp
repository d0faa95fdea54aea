/*
 * Turns typed text into a stored number and back. Parse trims and reads the text, takeNumber
 * narrows it to int, and the virtual SetValue has the last word, so a bounded field can clamp what
 * the plain one would take as it is. In the percent display, Format and Parse convert through the
 * range instead.
 */
#include "midi/MidiNumericParam.h"

#include "host/settings/PropertiesOwner.h"

#include <algorithm>

#include <cerrno>
#include <cstdlib>

CString CMidiNumericParam::Format() const
{
    CString text;
    text.Format("%d", m_value);
    return text;
}

bool CMidiNumericParam::parseNumber(const std::string& text, long long* value)
{
    // strtoll reads an empty text as 0 and stops at its end, so the test below would let it
    // through.
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0')
        return false;
    *value = v;
    return true;
}

bool CMidiNumericParam::takeNumber(long long value)
{
    if (value < INT_MIN || value > INT_MAX)
        return false;
    // SetValue is virtual: with bounds 0 to 127, a typed 300 is stored as 127.
    return SetValue(static_cast<int>(value));
}

bool CMidiNumericParam::Parse(const CString& text)
{
    long long value = 0;
    return parseNumber(trimmed(text), &value) && takeNumber(value);
}

bool CMidiNumericParam::SetValue(int value)
{
    if (!IsValueValid(value))
        return false;
    m_value = value;
    return true;
}

bool CMidiNumericBoundParam::SetValue(int value)
{
    // std::clamp needs ordered bounds. If the maximum is below the minimum, the result is the
    // minimum, which IsValueValid then refuses.
    return CMidiNumericParam::SetValue(std::clamp(value, m_minimum, std::max(m_minimum, m_maximum)));
}

std::vector<CString> CMidiNumericBoundParam::numbers() const
{
    std::vector<CString> choices;
    for (int n = m_minimum; n <= m_maximum; ++n) {
        CString text;
        text.Format("%d", n);
        choices.push_back(text);
    }
    return choices;
}

bool CMidiNumericBoundParam::showsPercent() const
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    // A range of one number has no percentage, and Format divides by the width.
    return m_displaySetting && m_maximum > m_minimum && settings &&
           settings->GetSettingInt(m_displaySetting) == 0;
}

CString CMidiNumericBoundParam::Format() const
{
    if (!showsPercent())
        return CMidiNumericParam::Format();
    const double share = static_cast<double>(GetValue() - m_minimum) * 100.0 / (m_maximum - m_minimum) + 0.5;
    CString text;
    text.Format("%d %%", static_cast<int>(share));
    return text;
}

bool CMidiNumericBoundParam::Parse(const CString& text)
{
    if (!showsPercent())
        return CMidiNumericParam::Parse(text);
    // For 0 to 127, typing 50 gives 50 * 127 / 100 = 63, and 63 is shown as 50 % again.
    const long long percent = std::clamp(std::strtoll(trimmed(text).c_str(), nullptr, 10), 0LL, 100LL);
    return SetValue(
        static_cast<int>(m_minimum + percent * (static_cast<long long>(m_maximum) - m_minimum) / 100));
}
