/*
 * Trims before cutting, so surrounding white space does not use up the length limit.
 */
#include "midi/MidiStringParam.h"

bool CMidiStringParam::Parse(const CString& text)
{
    std::string s = trimmed(text);
    if (m_maximumLength >= 0 && s.size() > static_cast<size_t>(m_maximumLength))
        s.resize(static_cast<size_t>(m_maximumLength));
    m_text = CString(s);
    return true;
}
