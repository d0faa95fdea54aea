#pragma once
// CMidiTimeParam: an event's absolute time, shown and typed as the song shows times (ticks, or
// measure:beat:tick); CMidiDurationParam: a length from the event's start, as measures:beats:ticks of
// the event's system.

#include "midi/MidiNumericParam.h"

class CMidiTimeParam : public CMidiNumericParam
{
public:
    CMidiTimeParam(int value, const CMidiTrackEvent* owner, int field)
        : CMidiTimeParam(Kind::Time, value, owner, field)
    {
    }

    int GetMinimum() const override { return 0; }
    bool IsValueValid(int value) const override { return value >= 0; }
    CString Format() const override;
    bool Parse(const CString& text) override;
    // Digits, and the colon between measure, beat and tick unless the song shows plain ticks.
    CString GetAllowedChars() const override;

protected:
    CMidiTimeParam(Kind kind, int value, const CMidiTrackEvent* owner, int field)
        : CMidiNumericParam(kind, value, owner, field)
    {
    }
};

class CMidiDurationParam : public CMidiTimeParam
{
public:
    CMidiDurationParam(int value, const CMidiTrackEvent* owner, int field)
        : CMidiTimeParam(Kind::Duration, value, owner, field)
    {
    }

    // Empty without a system to count in.
    CString Format() const override;
    // "measures:beats:ticks"; refused without a system to count in.
    bool Parse(const CString& text) override;
    CString GetAllowedChars() const override { return "0123456789:"; }
};
