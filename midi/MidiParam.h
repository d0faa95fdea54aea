#pragma once
// CMidiParam: the field editor of one column of the event list. It holds the field's value and checks
// what the user types: a bounded number, a time or a length in the song's bars and beats, a pitch name, a
// text, or bytes in hexadecimal. A text that does not parse, or a number out of bounds, is refused and the
// value stays as it was. The event applies the accepted value through its undoable edits.

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <vector>

class CMidiTrackEvent;

class CMidiParam
{
public:
    enum class Kind {
        Number,   // a decimal number within bounds
        Time,     // an absolute time, shown and typed as the song shows times
        Duration, // a length from the event's start, as bars:beats:ticks
        Pitch,    // a key, shown as a pitch name; typed as a name or a number
        Text,
        Bytes, // hexadecimal pairs
    };

    static CMidiParam Number(int field, int value, int minimum, int maximum);
    static CMidiParam Time(int field, const CMidiTrackEvent* event, int absoluteTime);
    static CMidiParam Duration(int field, const CMidiTrackEvent* event, int duration);
    static CMidiParam Pitch(int field, int key);
    static CMidiParam Text(int field, const CString& text);
    static CMidiParam Bytes(int field, std::vector<BYTE> bytes);

    int GetField() const { return m_field; }
    Kind GetKind() const { return m_kind; }
    bool IsNumeric() const { return m_kind != Kind::Text && m_kind != Kind::Bytes; }
    int GetValue() const { return m_value; }
    int GetMinimum() const { return m_minimum; }
    int GetMaximum() const { return m_maximum; }
    const CString& GetText() const { return m_text; }
    const std::vector<BYTE>& GetBytes() const { return m_bytes; }

    // What the list shows for the value.
    CString Format() const;
    // Takes a typed text; false (value unchanged) when it does not parse or lies out of bounds.
    bool Parse(const CString& text);
    // Takes a number; false (value unchanged) when it lies out of bounds or the field is not numeric.
    bool SetValue(int value);

    // The editing of the field in a control. The control lets through only the allowed characters (empty:
    // any); a list control shows the value as the choice at GetCurrentIndex from the minimum. Apply takes
    // the control's content (false, and editing goes on, when it is refused); Cancel ends without a change.
    enum class EditState { Editing, Applied, Cancelled };
    CString GetAllowedChars() const;
    int GetCurrentIndex() const { return m_value - m_minimum; }
    bool Apply(const CString& text);
    bool ApplyIndex(int index);
    void Cancel() { m_state = EditState::Cancelled; }
    EditState GetEditState() const { return m_state; }

private:
    CMidiParam(int field, Kind kind) : m_field(field), m_kind(kind) {}

    int m_field;
    Kind m_kind;
    int m_value = 0;
    int m_minimum = 0;
    int m_maximum = 0;
    CString m_text;
    std::vector<BYTE> m_bytes;
    const CMidiTrackEvent* m_event = nullptr;
    EditState m_state = EditState::Editing;
};
