/*
 * Reads recording and metronome settings from the program's settings, or from a built-in table
 * when none are installed. Writing goes to an owner the caller passes in, so a value set in
 * another owner is not seen by the getters.
 */
#include "playback/RecordingSettings.h"

#include "host/settings/PropertiesOwner.h"

namespace {

// The registered defaults, for a program whose settings are not installed (tools, tests).
int defaultOf(CRecordingSettings::Id id)
{
    switch (id) {
    case CRecordingSettings::kExternalClock:
    case CRecordingSettings::kSynchroStart:
    case CRecordingSettings::kMetronomePort:
        return 0;
    case CRecordingSettings::kAccentNote:
    case CRecordingSettings::kNormalNote:
        return 42;
    case CRecordingSettings::kAccentVelocity:
        return 120;
    case CRecordingSettings::kNormalVelocity:
        return 90;
    case CRecordingSettings::kMetronomeChannel:
        return 9;
    case CRecordingSettings::kCountInBars:
        return 2;
    default:
        // Covers the ids not listed above; for a flag it means on.
        return 1;
    }
}

} // namespace

// The owner is looked up on each call, so settings installed later take effect at once.
bool CRecordingSettings::flag(Id id)
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    return settings ? settings->GetSettingBool(id) : defaultOf(id) != 0;
}

int CRecordingSettings::value(Id id)
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    return settings ? settings->GetSettingInt(id) : defaultOf(id);
}

void CRecordingSettings::setFlag(IPropertiesOwner& owner, Id id, bool on)
{
    owner.SetSettingBool(id, on);
}

void CRecordingSettings::setValue(IPropertiesOwner& owner, Id id, int value)
{
    owner.SetSettingInt(id, value);
}
