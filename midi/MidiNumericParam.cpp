#include "midi/MidiNumericParam.h"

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
