#pragma once
// CMidiParam: the field editor of one column of the event list, the root of one class per kind of field
// (numbers within bounds, channels, programs, pitches, keys, metres, times, lengths, texts, bytes). It
// holds the field's value and checks what the user types: a text that does not parse, or a number out of
// bounds, is refused and the value stays as it was. The event that made it applies the accepted value
// through its undoable edits.

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <string>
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
    enum class EditState { Editing, Applied, Cancelled };

    virtual ~CMidiParam() = default;
    CMidiParam(const CMidiParam&) = delete;
    CMidiParam& operator=(const CMidiParam&) = delete;

    int GetField() const { return m_field; }
    Kind GetKind() const { return m_kind; }
    bool IsNumeric() const { return m_kind != Kind::Text && m_kind != Kind::Bytes; }
    // The event whose field is edited; may be null.
    const CMidiTrackEvent* GetOwner() const { return m_owner; }
    virtual int GetValue() const { return 0; }
    virtual int GetMinimum() const { return 0; }
    virtual int GetMaximum() const { return 0; }
    virtual const CString& GetText() const;
    virtual const std::vector<BYTE>& GetBytes() const;

    // What the list shows for the value.
    virtual CString Format() const = 0;
    // Takes a typed text; false (value unchanged) when it does not parse or lies out of bounds.
    virtual bool Parse(const CString& text) = 0;
    // Takes a number; false (value unchanged) when it lies out of bounds or the field is not numeric.
    virtual bool SetValue(int) { return false; }

    // The editing of the field in a control. The control lets through only the allowed characters (empty:
    // any). A field with choices is edited in a list of them, opened on GetCurrentIndex (-1: none); the
    // others in an edit box. Apply takes the control's content (false, and editing goes on, when it is
    // refused); Cancel ends without a change.
    virtual CString GetAllowedChars() const { return CString(); }
    virtual std::vector<CString> GetChoices() const { return {}; }
    virtual int GetCurrentIndex() const { return -1; }
    bool Apply(const CString& text);
    bool ApplyIndex(int index);
    void Cancel() { m_state = EditState::Cancelled; }
    EditState GetEditState() const { return m_state; }

protected:
    CMidiParam(Kind kind, const CMidiTrackEvent* owner, int field)
        : m_field(field), m_kind(kind), m_owner(owner)
    {
    }
    // Takes the value that the choice at `index` (0 or more) stands for.
    virtual bool takeChoice(int) { return false; }
    // The typed text without the white space around it.
    static std::string trimmed(const CString& text);

private:
    int m_field;
    Kind m_kind;
    const CMidiTrackEvent* m_owner;
    EditState m_state = EditState::Editing;
};
