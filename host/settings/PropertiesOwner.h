#pragma once
// The mix-in of the two owners of settings, the application and every score document: a preferences set
// (shown by the preferences dialog), a settings set (values the program remembers on its own), and the
// builder through which the catalogues fill them. Everything else reads and writes a setting here by id.

#include "host/settings/PropertyBuilder.h"
#include "platform/core/String.h"

#include <memory>

class CPropertySet;
class CScoreReadStream;
class CScoreWriteStream;

class IPropertiesOwner
{
public:
    IPropertiesOwner();
    virtual ~IPropertiesOwner();
    IPropertiesOwner(const IPropertiesOwner&) = delete;
    IPropertiesOwner& operator=(const IPropertiesOwner&) = delete;

    // Each replaces the set of its slot by an empty one and points the builder at it.
    void CreatePreferencesSet(BYTE persist);
    void CreateSettingsSet(BYTE persist);
    void SetPreferencesTitle(LPCTSTR title);

    // The program's own settings owner, which the application registers for the model code that reads a
    // program-wide setting; null when none is registered (tests, tools).
    static const IPropertiesOwner* GetProgramSettings();
    static void SetProgramSettings(const IPropertiesOwner* owner);

    CPropertyBuilder& GetBuilder() { return m_builder; }
    CPropertySet* GetPreferences() const { return m_preferences.get(); }
    CPropertySet* GetSettings() const { return m_settings.get(); }

    // A missing set, id or type gives false, -1 (0 without a set), -1.0 (0.0), 0, or the text "error"
    // (an empty text without a set).
    bool GetPrefBool(UINT id) const;
    bool GetSettingBool(UINT id) const;
    int GetPrefInt(UINT id) const;
    int GetSettingInt(UINT id) const;
    double GetPrefDouble(UINT id) const;
    DWORD GetPrefDword(UINT id) const;
    DWORD GetSettingDword(UINT id) const;
    CString GetPrefString(UINT id) const;
    CString GetSettingString(UINT id) const;

    // Set the value (not the edit copy) of an item of that type, and store it when the set persists.
    void SetPrefBool(UINT id, bool value);
    void SetSettingBool(UINT id, bool value);
    void SetPrefInt(UINT id, int value);
    void SetSettingInt(UINT id, int value);
    void SetSettingDword(UINT id, DWORD value);
    void SetSettingString(UINT id, LPCTSTR value);

    // Every item of both sets takes its default.
    void ResetAllToDefaults();
    // Every item of both sets takes its stored value, or its default where nothing is stored.
    void LoadAllFromRegistry();

    // The preferences set, then the settings set, inside a score file; false when they are damaged.
    bool ReadProperties(CScoreReadStream& stream);
    void WriteProperties(CScoreWriteStream& stream) const;

private:
    void createSet(std::unique_ptr<CPropertySet>& slot, BYTE persist);

    std::unique_ptr<CPropertySet> m_preferences;
    std::unique_ptr<CPropertySet> m_settings;
    CPropertyBuilder m_builder;
};
