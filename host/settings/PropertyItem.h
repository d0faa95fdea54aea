#pragma once
// The typed items of a property set. Every value item keeps three copies of its value: the value that the
// program reads, the default fixed at registration, and the edit copy that the preferences dialog shows
// and changes until it commits.

#include "host/settings/LogFontRecord.h"
#include "host/settings/PropertyControl.h"
#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <memory>
#include <vector>

class CPropertyGroup;
class CScoreReadStream;
class CScoreWriteStream;

// The type letters, as they are stored in front of every item record of a score file.
enum PropertyType : int {
    kPropertyBase = 'u',
    kPropertyBool = 'b',
    kPropertyInt = 'i',
    kPropertyDouble = 'd',
    kPropertyString = 's',
    kPropertyFilePath = 'p',
    kPropertyFont = 'f',
    kPropertyDword = '2',
    kPropertyCommand = 'c',
};

class CPropertyItem
{
public:
    virtual ~CPropertyItem();
    CPropertyItem(const CPropertyItem&) = delete;
    CPropertyItem& operator=(const CPropertyItem&) = delete;

    // Writes the value to the program's settings store (section "Settings", value name the id in hex).
    virtual void SaveToRegistry() const = 0;
    // commit FALSE: edit copy := value; commit TRUE: value := edit copy.
    virtual void Exchange(BOOL commit) = 0;
    virtual void ResetEdit() = 0;
    // Reads the stored value, the default where none is stored, into the edit copy or the value.
    virtual void LoadFromRegistry(BOOL intoEdit) = 0;
    // The item's record in a score file: its type letter, then its value. The version of the file being
    // read decides the record's form; the newest form is written. A command has no record.
    virtual void ReadFrom(CScoreReadStream& stream);
    virtual void WriteTo(CScoreWriteStream& stream) const;

    UINT GetId() const { return m_id; }
    CPropertyGroup* GetGroup() const { return m_group; }
    int GetType() const { return m_type; }
    // 0 until a control that edits the item is registered; then that control's kind.
    int GetEditorKind() const { return m_editorKind; }
    const std::vector<std::unique_ptr<CPropertyControl>>& GetControls() const { return m_controls; }
    void AddControl(std::unique_ptr<CPropertyControl> control);

    // The value name of the item in the settings store: "%x" of the id.
    CString GetRegistryName() const;

protected:
    CPropertyItem(UINT id, CPropertyGroup* group, int type) : m_id(id), m_group(group), m_type(type) {}

private:
    UINT m_id;
    CPropertyGroup* m_group;
    int m_type;
    int m_editorKind = 0;
    std::vector<std::unique_ptr<CPropertyControl>> m_controls;
};

// The part every value item shares: the three copies and the exchanges between them.
template <class Value, class Edit = Value> class CPropertyValueItem : public CPropertyItem
{
public:
    const Value& GetValue() const { return m_value; }
    void SetValue(const Value& value) { m_value = value; }
    const Value& GetDefault() const { return m_default; }
    const Edit& GetEdit() const { return m_edit; }
    void SetEdit(const Edit& edit) { m_edit = edit; }

    void Exchange(BOOL commit) override
    {
        if (commit)
            m_value = fromEdit(m_edit);
        else
            m_edit = static_cast<Edit>(m_value);
    }
    void ResetEdit() override { m_edit = static_cast<Edit>(m_default); }
    void LoadFromRegistry(BOOL intoEdit) override
    {
        const Value stored = readStored();
        if (intoEdit)
            m_edit = static_cast<Edit>(stored);
        else
            m_value = stored;
    }

protected:
    CPropertyValueItem(UINT id, CPropertyGroup* group, int type, const Value& defaultValue)
        : CPropertyItem(id, group, type), m_value(defaultValue), m_default(defaultValue),
          m_edit(static_cast<Edit>(defaultValue))
    {
    }
    // The stored value, or the default when the store has none.
    virtual Value readStored() const = 0;
    static Value fromEdit(const Edit& edit) { return static_cast<Value>(edit); }

    Value m_value;
    Value m_default;
    Edit m_edit;
};

// A check box's state is an int; the value is 0 or 1.
template <> inline BYTE CPropertyValueItem<BYTE, int>::fromEdit(const int& edit)
{
    return edit != 0 ? 1 : 0;
}

class CPropertyItem_bool : public CPropertyValueItem<BYTE, int>
{
public:
    CPropertyItem_bool(UINT id, CPropertyGroup* group, BOOL defaultValue);
    void SaveToRegistry() const override;
    void ReadFrom(CScoreReadStream& stream) override;
    void WriteTo(CScoreWriteStream& stream) const override;

protected:
    BYTE readStored() const override;
};

class CPropertyItem_int : public CPropertyValueItem<std::int32_t>
{
public:
    CPropertyItem_int(UINT id, CPropertyGroup* group, std::int32_t defaultValue);
    void SaveToRegistry() const override;
    void ReadFrom(CScoreReadStream& stream) override;
    void WriteTo(CScoreWriteStream& stream) const override;

protected:
    std::int32_t readStored() const override;
};

// Colours (COLORREF) and flag words.
class CPropertyItem_dword : public CPropertyValueItem<std::uint32_t>
{
public:
    CPropertyItem_dword(UINT id, CPropertyGroup* group, std::uint32_t defaultValue);
    void SaveToRegistry() const override;
    void ReadFrom(CScoreReadStream& stream) override;
    void WriteTo(CScoreWriteStream& stream) const override;

protected:
    std::uint32_t readStored() const override;
};

// Kept in the store and in files as hundredths.
class CPropertyItem_double : public CPropertyValueItem<double>
{
public:
    CPropertyItem_double(UINT id, CPropertyGroup* group, double defaultValue);
    void SaveToRegistry() const override;
    void ReadFrom(CScoreReadStream& stream) override;
    void WriteTo(CScoreWriteStream& stream) const override;

    // value × 100 truncated toward zero, clamped to the 32-bit range.
    static std::int32_t toHundredths(double value);
    static double fromHundredths(std::int32_t hundredths) { return hundredths / 100.0; }

protected:
    double readStored() const override;
};

class CPropertyItem_string : public CPropertyValueItem<CString>
{
public:
    CPropertyItem_string(UINT id, CPropertyGroup* group, const CString& defaultValue);
    void SaveToRegistry() const override;
    void ReadFrom(CScoreReadStream& stream) override;
    void WriteTo(CScoreWriteStream& stream) const override;

protected:
    CPropertyItem_string(UINT id, CPropertyGroup* group, int type, const CString& defaultValue)
        : CPropertyValueItem(id, group, type, defaultValue)
    {
    }
    CString readStored() const override;
};

// A string whose edit box has a browse button.
class CPropertyItem_filepath : public CPropertyItem_string
{
public:
    CPropertyItem_filepath(UINT id, CPropertyGroup* group, const CString& defaultValue);
};

class CPropertyItem_font : public CPropertyValueItem<LOGFONT>
{
public:
    CPropertyItem_font(UINT id, CPropertyGroup* group, const LOGFONT& defaultValue);
    void SaveToRegistry() const override;
    void ReadFrom(CScoreReadStream& stream) override;
    void WriteTo(CScoreWriteStream& stream) const override;

protected:
    LOGFONT readStored() const override;
};

// A button in the preferences dialog: no value, nothing stored anywhere.
class CPropertyItem_command : public CPropertyItem
{
public:
    CPropertyItem_command(UINT id, CPropertyGroup* group, UINT command)
        : CPropertyItem(id, group, kPropertyCommand), m_command(command)
    {
    }
    UINT GetCommand() const { return m_command; }

    void SaveToRegistry() const override {}
    void Exchange(BOOL) override {}
    void ResetEdit() override {}
    void LoadFromRegistry(BOOL) override {}

private:
    UINT m_command;
};

namespace vl {
// The section of the settings store that holds every item.
inline constexpr const char* kSettingsSection = "Settings";
// A value item of a stored type letter with a neutral default, or null for a letter of no value type.
std::unique_ptr<CPropertyItem> createPropertyItemOfType(int type, UINT id);
} // namespace vl
