#pragma once
// CMidiStringParam: a field that holds a text, cut to a longest length when it has one.

#include "midi/MidiParam.h"

class CMidiStringParam : public CMidiParam
{
public:
    // `maximumLength` below 0: no limit.
    CMidiStringParam(const CString& text, const CMidiTrackEvent* owner, int field, int maximumLength = -1)
        : CMidiParam(Kind::Text, owner, field), m_text(text), m_maximumLength(maximumLength)
    {
    }

    const CString& GetText() const override { return m_text; }
    CString Format() const override { return m_text; }
    // Any text, without the white space around it.
    bool Parse(const CString& text) override;

private:
    CString m_text;
    int m_maximumLength;
};
