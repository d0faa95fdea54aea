/*
 * Turns a byte list into spaced hexadecimal pairs and reads such text back.
 */
#include "midi/MidiHexDataParam.h"

#include <cctype>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

} // namespace

CString CMidiHexDataParam::Format() const
{
    CString text;
    for (size_t i = 0; i < m_bytes.size(); ++i)
        text.AppendFormat(i ? " %02X" : "%02X", m_bytes[i]);
    return text;
}

bool CMidiHexDataParam::Parse(const CString& text)
{
    std::vector<BYTE> bytes;
    // -1 means no first digit is waiting. For "7E", high becomes 7, then 7 * 16 + 14 = 126 is
    // stored.
    int high = -1;
    for (char c : trimmed(text)) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            // A space may separate pairs but not split one: "F 0" is refused.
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
    // Replaced only once the whole text is accepted, so refused text leaves the old bytes; empty
    // text gives an empty list.
    m_bytes = std::move(bytes);
    return true;
}
