#pragma once
// CMidiHexDataParam: a field of data bytes, shown and typed as hexadecimal pairs. The list has no
// in-place control for it.

#include "midi/MidiParam.h"

class CMidiHexDataParam : public CMidiParam
{
public:
    CMidiHexDataParam(std::vector<BYTE> bytes, const CMidiTrackEvent* owner, int field)
        : CMidiParam(Kind::Bytes, owner, field), m_bytes(std::move(bytes))
    {
    }

    const std::vector<BYTE>& GetBytes() const override { return m_bytes; }
    // "F0 7E 09".
    CString Format() const override;
    // Pairs of hexadecimal digits, apart or together; a lone digit refuses the text.
    bool Parse(const CString& text) override;
    CString GetAllowedChars() const override { return "0123456789ABCDEF "; }

private:
    std::vector<BYTE> m_bytes;
};
