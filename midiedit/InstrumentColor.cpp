/*
 * Looks up note colours from the program settings at each call, so nothing is cached here. The
 * staff and its voice number come from the instrument in one call, and the voice then selects one
 * of four consecutive preferences.
 */
#include "midiedit/InstrumentColor.h"

#include "host/settings/PropertiesOwner.h"
#include "midi/MidiInstrument.h"
#include "playback/MidiChannelRouter.h"
#include "score/Staff.h"
#include "score/records/InstrumentTemplateTable.h"

namespace {

// Setting 160 chooses the colouring; its low two bits pick one of these (0 black).
constexpr UINT kSettingColouring = 160;
constexpr int kByVoice = 1, kByPart = 2;
constexpr UINT kFirstVoiceColour = 1554;

} // namespace

COLORREF GetInstrumentColor(const CMidiInstrument& instrument)
{
    int voice = 0;
    const CStaff* staff = instrument.GetStaff(&voice);
    const CInstrumentTemplate* preset = staff ? staff->GetInstrumentTemplate() : nullptr;
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    // Without a staff, a template or the settings, the channel decides.
    if (!preset || !settings)
        return CMidiChannelRouter::GetChannelColor(instrument.GetChannel());
    // A value of 5 masks to 1, by voice; 3 matches no case and gives black.
    switch (settings->GetSettingDword(kSettingColouring) & 3) {
    case kByVoice:
        return GetVoiceColor(voice);
    case kByPart:
        return COLORREF(preset->colour);
    default:
        return 0;
    }
}

COLORREF GetVoiceColor(int voice)
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    // Voice 5 wraps to 1 and reads preference 1555.
    return settings ? COLORREF(settings->GetPrefDword(kFirstVoiceColour + UINT(voice & 3))) : 0;
}
