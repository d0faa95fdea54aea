/*
 * Moves the transpose choices between the program settings, this object and the type page. Load
 * checks each stored number against its range, and ApplyToPage hands the values to the page's
 * setters. ReadFromPage collects them again through the getters, and Save writes them back, with
 * the five switches packed into one flags number.
 */
#include "dialogs/transpose/TransposeSettings.h"

#include "dialogs/transpose/TransposeTypePage.h"
#include "host/settings/PropertiesOwner.h"

namespace {

IPropertiesOwner* program()
{
    // The cast is needed because writeInt calls SetSettingInt through this pointer.
    return const_cast<IPropertiesOwner*>(IPropertiesOwner::GetProgramSettings());
}

// An out-of-range value is replaced by the fallback, not clamped: 20 stored semitones load as 0,
// not 12. Without a settings object the fallback is returned too.
int readInt(unsigned id, int low, int high, int fallback)
{
    const IPropertiesOwner* settings = program();
    const int value = settings ? settings->GetSettingInt(id) : fallback;
    return value >= low && value <= high ? value : fallback;
}

void writeInt(unsigned id, int value)
{
    if (IPropertiesOwner* settings = program())
        settings->SetSettingInt(id, value);
}

} // namespace

void CTransposeSettings::Load()
{
    mode = readInt(kModeSetting, 0, 2, 1);
    // 1 is up, -1 down, 2 closest, and 0 leaves the notes unmoved.
    direction = readInt(kDirectionSetting, -1, 2, 2);
    semitones = readInt(kSemitonesSetting, -12, 12, 0);
    octaves = readInt(kOctavesSetting, -2, 2, 0);
    strategy = readInt(kStrategySetting, 0, 1, 1);
    // The limit of 31 is all five bits set. The default is 2 | 4 = 6, which turns on adjustStems
    // and transposeSymbols.
    const int flags = readInt(kFlagsSetting, 0, 31, kDefaultFlags);
    enharmonic = (flags & kEnharmonicBit) != 0;
    adjustStems = (flags & kAdjustStemsBit) != 0;
    transposeSymbols = (flags & kTransposeSymbolsBit) != 0;
    askForChord = (flags & kAskForChordBit) != 0;
    moveRests = (flags & kMoveRestsBit) != 0;
}

void CTransposeSettings::Save() const
{
    writeInt(kModeSetting, mode);
    writeInt(kDirectionSetting, direction);
    writeInt(kSemitonesSetting, semitones);
    writeInt(kOctavesSetting, octaves);
    writeInt(kStrategySetting, strategy);
    writeInt(kFlagsSetting, (enharmonic ? kEnharmonicBit : 0) | (adjustStems ? kAdjustStemsBit : 0) |
                                (transposeSymbols ? kTransposeSymbolsBit : 0) |
                                (askForChord ? kAskForChordBit : 0) | (moveRests ? kMoveRestsBit : 0));
}

void CTransposeSettings::ApplyToPage(CTransposeTypePage& page) const
{
    page.SetMode(mode);
    page.SetDirection(direction);
    page.SetSemitones(semitones);
    page.SetOctaves(octaves);
    page.SetStrategy(strategy);
    // The values are matched by position, so their order must follow that of Options.
    page.SetOptions({enharmonic, adjustStems, transposeSymbols, askForChord, moveRests});
}

void CTransposeSettings::ReadFromPage(const CTransposeTypePage& page)
{
    mode = page.GetMode();
    direction = page.GetDirection();
    semitones = page.GetSemitones();
    octaves = page.GetOctaves();
    strategy = page.GetStrategy();
    const CTransposeTypePage::Options options = page.GetOptions();
    enharmonic = options.enharmonic;
    adjustStems = options.adjustStems;
    transposeSymbols = options.transposeSymbols;
    askForChord = options.askForChord;
    moveRests = options.moveRests;
}
