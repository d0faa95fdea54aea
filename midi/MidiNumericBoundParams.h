#pragma once
// The bounded fields that are edited in a list of their choices: a channel (or, on a staff's track, a
// voice), a program, a pitch, a key signature and its mode, and a metre's numerator and denominator.

#include "midi/MidiNumericParam.h"

// Counted from 1 as the column shows it: channels 1-16, or voices 1-4 on a staff's track.
class CMidiChannelParam : public CMidiNumericBoundParam
{
public:
    CMidiChannelParam(int value, bool onStaff, const CMidiTrackEvent* owner, int field)
        : CMidiNumericBoundParam(value, 1, onStaff ? 4 : 16, owner, field), m_onStaff(onStaff)
    {
    }

    // The field holds a voice of the score's staff rather than a MIDI channel.
    bool IsOnStaff() const { return m_onStaff; }
    // " 1" up to "16".
    std::vector<CString> GetChoices() const override;

private:
    bool m_onStaff;
};

// A program 0-127, listed by the names of the song's program name set.
class CMidiInstrumentParam : public CMidiNumericBoundParam
{
public:
    CMidiInstrumentParam(int value, const CMidiTrackEvent* owner, int field)
        : CMidiNumericBoundParam(value, 0, 127, owner, field)
    {
    }

    std::vector<CString> GetChoices() const override;
};

// A key 0-127, shown by its name and listed from the highest key down.
class CMidiPitchParam : public CMidiNumericBoundParam
{
public:
    CMidiPitchParam(int value, const CMidiTrackEvent* owner, int field)
        : CMidiNumericBoundParam(Kind::Pitch, value, 0, 127, owner, field)
    {
    }

    CString Format() const override;
    // A number or a name: "C-5", "c#-5", "F#4".
    bool Parse(const CString& text) override;
    std::vector<CString> GetChoices() const override;
    int GetCurrentIndex() const override { return GetMaximum() - GetValue(); }

protected:
    bool takeChoice(int index) override { return SetValue(GetMaximum() - index); }
};

// Sharps (positive) or flats (negative), -7 to 7: "3 b", "C", "2 #".
class CMidiKeySignatureParam : public CMidiNumericBoundParam
{
public:
    CMidiKeySignatureParam(int value, const CMidiTrackEvent* owner, int field)
        : CMidiNumericBoundParam(value, -7, 7, owner, field)
    {
    }

    CString Format() const override;
    // A number, or the text the field shows.
    bool Parse(const CString& text) override;
    std::vector<CString> GetChoices() const override;
};

// 0 major, 1 minor.
class CMidiTonalityParam : public CMidiNumericBoundParam
{
public:
    CMidiTonalityParam(int value, const CMidiTrackEvent* owner, int field)
        : CMidiNumericBoundParam(value, 0, 1, owner, field)
    {
    }

    CString Format() const override;
    // A number, or the mode's name.
    bool Parse(const CString& text) override;
    std::vector<CString> GetChoices() const override;
};

class CMidiMetrumNumerator : public CMidiNumericBoundParam
{
public:
    CMidiMetrumNumerator(int value, const CMidiTrackEvent* owner, int field)
        : CMidiNumericBoundParam(value, 1, 32, owner, field)
    {
    }

    std::vector<CString> GetChoices() const override { return numbers(); }
};

// Listed as the powers of two up to the maximum: 1, 2, 4 ... 64.
class CMidiMetrumDenominator : public CMidiNumericBoundParam
{
public:
    CMidiMetrumDenominator(int value, const CMidiTrackEvent* owner, int field)
        : CMidiNumericBoundParam(value, 1, 64, owner, field)
    {
    }

    std::vector<CString> GetChoices() const override;
    // -1 when the value is not one of the powers.
    int GetCurrentIndex() const override;

protected:
    bool takeChoice(int index) override { return index < 31 && SetValue(1 << index); }
};
