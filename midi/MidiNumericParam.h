#pragma once
// CMidiNumericParam: a field that holds a whole number, typed in decimal; CMidiNumericBoundParam: one
// whose number lies within inclusive bounds, and when it has choices, one choice per number from the
// minimum up. A bounded field may follow a program setting that shows it as a percentage of its range.

#include "midi/MidiParam.h"

#include <climits>

class CMidiNumericParam : public CMidiParam
{
public:
    CMidiNumericParam(int value, const CMidiTrackEvent* owner, int field)
        : CMidiNumericParam(Kind::Number, value, owner, field)
    {
    }

    int GetValue() const override { return m_value; }
    int GetMinimum() const override { return INT_MIN; }
    int GetMaximum() const override { return INT_MAX; }
    CString Format() const override;
    // A whole decimal number with nothing else around it.
    bool Parse(const CString& text) override;
    bool SetValue(int value) override;
    CString GetAllowedChars() const override { return "+-0123456789"; }
    virtual bool IsValueValid(int) const { return true; }

protected:
    CMidiNumericParam(Kind kind, int value, const CMidiTrackEvent* owner, int field)
        : CMidiParam(kind, owner, field), m_value(value)
    {
    }
    // Reads a whole decimal number; false when anything else is in the text.
    static bool parseNumber(const std::string& text, long long* value);
    // Takes a parsed number when it is valid.
    bool takeNumber(long long value);

private:
    int m_value;
};

class CMidiNumericBoundParam : public CMidiNumericParam
{
public:
    // `displaySetting`: a program setting that, when it reads 0, shows and takes the value as a percentage
    // of the range ("50 %"); 0 for none.
    CMidiNumericBoundParam(int value, int minimum, int maximum, const CMidiTrackEvent* owner, int field,
                           UINT displaySetting = 0)
        : CMidiNumericBoundParam(Kind::Number, value, minimum, maximum, owner, field)
    {
        m_displaySetting = displaySetting;
    }

    int GetMinimum() const override { return m_minimum; }
    int GetMaximum() const override { return m_maximum; }
    bool IsValueValid(int value) const override { return value >= m_minimum && value <= m_maximum; }
    // A number beyond the range takes the nearer bound.
    bool SetValue(int value) override;
    int GetCurrentIndex() const override { return GetValue() - m_minimum; }
    CString Format() const override;
    // In the percent display the leading number of the text is the percentage (none: 0), and a percentage
    // beyond 0-100 gives the nearer bound.
    bool Parse(const CString& text) override;

protected:
    CMidiNumericBoundParam(Kind kind, int value, int minimum, int maximum, const CMidiTrackEvent* owner,
                           int field)
        : CMidiNumericParam(kind, value, owner, field), m_minimum(minimum), m_maximum(maximum)
    {
    }
    bool takeChoice(int index) override { return SetValue(m_minimum + index); }
    // "%d" of every number from the minimum to the maximum.
    std::vector<CString> numbers() const;

private:
    bool showsPercent() const;

    int m_minimum;
    int m_maximum;
    UINT m_displaySetting = 0;
};
