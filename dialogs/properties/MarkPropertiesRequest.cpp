/*
 * Runs one modal dialog for a mark and returns the user's choice, or an empty optional unless OK
 * closed it. The range dialogs share a path: layOutRange sets texts and bounds, the defaults and
 * the mark's values go in, DoModal runs, and the result is packed from the dialog's members. Marks
 * are taken as const, so applying the choice is up to the caller. Program settings are written
 * only after OK, and tempoWord writes none itself but hands a new preset back.
 */
#include "dialogs/properties/MarkPropertiesRequest.h"

#include "dialogs/TempoDlg.h"
#include "dialogs/properties/ArpeggioPropDlg.h"
#include "dialogs/properties/DynaChunkPropDlg.h"
#include "dialogs/properties/TrillPropDlg.h"
#include "elements/ArpeggioChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/DynamicsChunkData.h"
#include "elements/SlurChunkData.h"
#include "elements/TempoChunkData.h"
#include "elements/TempoSymbolChunk.h"
#include "elements/TrillChunkData.h"
#include "host/settings/PropertiesOwner.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace vl::dialogs {
namespace {

constexpr int kMarkVelocityMin = 10, kMarkVelocityMax = 127;
constexpr int kMarkSoftFactory = 50, kMarkLoudFactory = 105;
constexpr UINT kHairpinSoft = 1025, kHairpinLoud = 1026, kCrescendoSoft = 1028, kCrescendoLoud = 1029;
constexpr int kSlurExtendFactory = 25;
// This bit lies above the largest percentage the slur dialog allows, 50, so one setting can hold
// both: 25 percent switched off is 153.
constexpr int kSlurExtendOff = 0x80;
constexpr UINT kFirstVolumeSetting = 1031;
constexpr int kScoreDefaultTempo = 120;

IPropertiesOwner* markProgram()
{
    // The settings come as a pointer to const; the cast lets setMarkSetting write through it.
    return const_cast<IPropertiesOwner*>(IPropertiesOwner::GetProgramSettings());
}

int markSetting(UINT id, int fallback)
{
    const IPropertiesOwner* owner = markProgram();
    // The fallback serves only when there is no settings owner; otherwise the owner's answer is
    // taken as it is.
    return owner ? owner->GetSettingInt(id) : fallback;
}

void setMarkSetting(UINT id, int value)
{
    if (IPropertiesOwner* owner = markProgram())
        owner->SetSettingInt(id, value);
}

// Where the range dialog's two defaults live: each value in its own setting, with its factory value.
struct DefaultPair
{
    UINT beginSetting, endSetting;
    int beginFactory, endFactory;
};

// A decrescendo starts loud: its begin comes from (and goes back to) the loud setting.
DefaultPair velocityPair(UINT soft, UINT loud, bool decrescendo)
{
    // A hairpin that is a decrescendo gets begin setting 1026 with factory value 105 and end
    // setting 1025 with 50.
    return decrescendo ? DefaultPair{loud, soft, kMarkLoudFactory, kMarkSoftFactory}
                       : DefaultPair{soft, loud, kMarkSoftFactory, kMarkLoudFactory};
}

void loadDefaults(CDynaChunkPropDlg& dlg, const DefaultPair& pair)
{
    // The dialog needs both sets: "Back to default" loads the current defaults, and "Reset
    // Defaults" replaces them with the factory values.
    dlg.m_firstDefault = markSetting(pair.beginSetting, pair.beginFactory);
    dlg.m_secondDefault = markSetting(pair.endSetting, pair.endFactory);
    dlg.m_firstFactory = pair.beginFactory;
    dlg.m_secondFactory = pair.endFactory;
}

// "Reset Defaults" puts the factory pair back, then "future files" stores the values; each value goes to
// the setting it was loaded from, so that a decrescendo does not swap the crescendo's defaults.
void storeDefaults(const CDynaChunkPropDlg& dlg, const DefaultPair& pair)
{
    // The order matters when both were chosen: the values from the dialog overwrite the factory
    // pair. After a reset alone, the dialog's values still go back to the caller but are not
    // stored.
    if (dlg.m_resetPressed) {
        setMarkSetting(pair.beginSetting, pair.beginFactory);
        setMarkSetting(pair.endSetting, pair.endFactory);
    }
    if (dlg.m_futureFiles) {
        setMarkSetting(pair.beginSetting, dlg.m_first);
        setMarkSetting(pair.endSetting, dlg.m_second);
    }
}

// A one-slider dialog from the mark's value; "future files" keeps the value in its setting.
std::optional<LevelChoice> askLevel(CSettingSliderDlg& dlg, int value, UINT setting)
{
    // The dialog comes in by reference to its base class, so the trill and arpeggio dialogs keep
    // their own overrides while sharing this sequence.
    dlg.m_value = value;
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    if (dlg.m_futureFiles)
        setMarkSetting(setting, dlg.m_value);
    return LevelChoice{dlg.m_value, dlg.m_applyAll};
}

// How the range dialog shows for a kind of mark: its texts (null keeps the dialog's own), its bounds,
// what it hides and whether "apply to all" starts checked.
struct RangeLayout
{
    const char* caption = nullptr;
    const char* applyAllCaption = nullptr;
    const char* firstLabel = nullptr;
    const char* secondLabel = nullptr;
    const char* noneCaption = nullptr;
    int minimum = 0, maximum = 127;
    bool hideFirst = false;
    bool hideNone = true;
    bool applyAll = false;
};

void layOutRange(CDynaChunkPropDlg& dlg, const RangeLayout& layout)
{
    // Each pair holds the address of a dialog field, so the assignment reaches the dialog although
    // the pair itself is const. A null text is skipped, which is how a slur keeps the caption
    // "None".
    for (const auto& [text, field] :
         {std::pair{layout.caption, &dlg.m_caption},
          std::pair{layout.applyAllCaption, &dlg.m_applyAllCaption},
          std::pair{layout.firstLabel, &dlg.m_firstLabel}, std::pair{layout.secondLabel, &dlg.m_secondLabel},
          std::pair{layout.noneCaption, &dlg.m_noneCaption}})
        if (text)
            *field = text;
    // Unlike the texts, these are assigned unconditionally, so a member left out of the layout
    // still replaces the dialog's own value with the layout's default.
    dlg.m_minimum = layout.minimum;
    dlg.m_maximum = layout.maximum;
    dlg.m_hideFirst = layout.hideFirst;
    dlg.m_hideNone = layout.hideNone;
    dlg.m_applyAll = layout.applyAll;
}

void showName(CDynaChunkPropDlg& dlg, const CString& name)
{
    dlg.m_showName = true;
    dlg.m_name = name;
}

MarkChoice choiceOf(const CDynaChunkPropDlg& dlg)
{
    // The values are matched to MarkChoice by position; reordering its members would swap first
    // with second, or none with applyAll, without a compile error.
    return {dlg.m_first, dlg.m_second, dlg.m_name, dlg.m_none, dlg.m_applyAll};
}

// A dynamics mark kind's volume when nothing was stored.
int factoryVolume(std::int32_t kind)
{
    // The range is checked before the lookup, so FactoryVolumeOf is asked only about kinds from 0
    // to kMaxKind.
    return kind >= 0 && kind <= CDynaSymbolChunk::kMaxKind ? CDynaSymbolChunk::FactoryVolumeOf(kind) : 85;
}

// A tempo word kind's preset when nothing was stored (0: the score's default tempo).
int factoryTempo(std::int32_t kind)
{
    // Kind 4 gives 120 and kind 8 gives 240; kind 9 follows the score, and kinds outside 1 to 9
    // get 120.
    if (kind == 9)
        return 0;
    return kind >= 1 && kind <= 8 ? kind * 30 : kScoreDefaultTempo;
}

// One kind of tempo change: its slider bounds and defaults in percent, and whether it speeds up,
// which decides the coupling of the two sliders.
struct TempoLineKind
{
    std::int32_t kind;
    const char* caption;
    int minimum, maximum;
    DefaultPair defaults;
    bool rising;
};

// tempoLine takes everything specific to a kind from this table, so a new entry here also gets
// bounds, stored defaults and coupling there.
constexpr TempoLineKind kTempoLines[] = {
    {3, "Accelerando Properties", 100, 400, {1047, 1048, 100, 150}, true},
    {4, "Descelerando Properties", 15, 100, {1049, 1050, 100, 35}, false},
    {9, "Ritenuto Properties", 15, 100, {1051, 1052, 100, 50}, false},
};

const TempoLineKind* tempoLineKind(std::int32_t kind)
{
    for (const TempoLineKind& entry : kTempoLines)
        if (entry.kind == kind)
            return &entry;
    // Null marks an unknown kind, and the caller has to test for it; a found entry points into the
    // constant table and stays valid.
    return nullptr;
}

} // namespace

std::optional<MarkChoice> MarkPropertiesRequest::velocityLine(const CDynamicsChunkData& data,
                                                              bool hairpin) const
{
    // Every variant other than kDecrescendo is handled as a crescendo.
    const bool decrescendo = data.GetVariant() == CDynamicsChunkData::kDecrescendo;
    CDynaChunkPropDlg dlg(m_parent);
    layOutRange(dlg, {.caption = hairpin       ? "Hairpin Properties"
                                 : decrescendo ? "Decrescendo Properties"
                                               : "Crescendo Properties",
                      .applyAllCaption = hairpin       ? "Apply this velocity range to all Hairpins?"
                                         : decrescendo ? "Apply this velocity range to all decrescendos?"
                                                       : "Apply this velocity range to all crescendos?",
                      .firstLabel = "Start:",
                      .secondLabel = "Ending:",
                      .minimum = kMarkVelocityMin,
                      .maximum = kMarkVelocityMax});
    if (!hairpin)
        showName(dlg, data.GetUncommonName());
    // The coupling keeps a crescendo from starting above its end and a decrescendo from starting
    // below it. It acts when a slider moves, so a pair that is already out of order opens as it
    // was stored.
    dlg.m_firstNotAboveSecond = !decrescendo;
    dlg.m_secondNotAboveFirst = decrescendo;
    const DefaultPair pair = hairpin ? velocityPair(kHairpinSoft, kHairpinLoud, decrescendo)
                                     : velocityPair(kCrescendoSoft, kCrescendoLoud, decrescendo);
    loadDefaults(dlg, pair);
    // The mark's values go in unchecked and the dialog brings them into 10 to 127: a begin
    // velocity of 0 shows as 10 and comes back as 10 on OK.
    dlg.m_first = data.GetBeginVelocity();
    dlg.m_second = data.GetEndVelocity();
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    storeDefaults(dlg, pair);
    return choiceOf(dlg);
}

std::optional<MarkChoice> MarkPropertiesRequest::hairpin(const CDynamicsChunkData& data) const
{
    return velocityLine(data, true);
}

std::optional<MarkChoice> MarkPropertiesRequest::crescendoText(const CDynamicsChunkData& data) const
{
    return velocityLine(data, false);
}

std::optional<MarkChoice> MarkPropertiesRequest::slur(const CSlurChunkData& data) const
{
    CDynaChunkPropDlg dlg(m_parent);
    layOutRange(dlg, {.caption = "Slur Properties",
                      .applyAllCaption = "Apply extended duration (legato) to all slurs?",
                      .secondLabel = "Extend duration:\n (in %)",
                      .minimum = 10,
                      .maximum = 50,
                      .hideFirst = true,
                      .hideNone = false,
                      .applyAll = true});
    const int stored = markSetting(CSlurChunkData::kExtendSetting, kSlurExtendFactory);
    // The setting is split into percentage and switch: a stored 168 becomes a default of 40 with
    // the "None" check on.
    dlg.m_secondDefault = stored & ~kSlurExtendOff;
    dlg.m_noneDefault = (stored & kSlurExtendOff) != 0;
    // m_noneFactory stays false, so a reset means 25 percent with the extension on, the same as
    // the plain 25 written to the setting below.
    dlg.m_secondFactory = kSlurExtendFactory;
    dlg.m_second = data.GetExtendPercent();
    dlg.m_none = data.IsExtendOff();
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    // The hidden first slider is still clamped and read, so choice.first comes back as the lower
    // bound, 10, and says nothing about the slur.
    MarkChoice choice = choiceOf(dlg);
    choice.second = std::abs(dlg.m_second);
    if (dlg.m_resetPressed)
        setMarkSetting(CSlurChunkData::kExtendSetting, kSlurExtendFactory);
    // Runs after the reset so that the chosen value wins if both were asked for. The switch is
    // packed back in: 40 percent with "None" checked is stored as 168.
    if (dlg.m_futureFiles)
        setMarkSetting(CSlurChunkData::kExtendSetting, choice.second | (dlg.m_none ? kSlurExtendOff : 0));
    return choice;
}

std::optional<MarkChoice> MarkPropertiesRequest::dynamicsMark(const CDynaSymbolChunk& symbol) const
{
    const std::int32_t kind = symbol.GetKind();
    const bool ownsSetting = kind >= 0 && kind <= CDynaSymbolChunk::kMaxKind;
    // Each kind has its own setting counted from 1031, so kind 3 uses 1034. The max keeps a
    // negative kind from wrapping in the unsigned cast; ownsSetting decides whether the number is
    // used at all.
    const UINT volumeSetting = kFirstVolumeSetting + static_cast<UINT>(std::max(kind, 0));
    CDynaChunkPropDlg dlg(m_parent);
    layOutRange(dlg, {.caption = "Dynamic Marking Properties",
                      .applyAllCaption = "Apply this volume to all dynamic markings of this type?",
                      .secondLabel = "Volume",
                      .minimum = kMarkVelocityMin,
                      .maximum = kMarkVelocityMax,
                      .hideFirst = true,
                      .applyAll = true});
    showName(dlg, symbol.GetName());
    dlg.m_second = symbol.GetVolume();
    dlg.m_secondDefault = ownsSetting ? (markSetting(volumeSetting, factoryVolume(kind)) & 0xFF) : 85;
    dlg.m_secondFactory = factoryVolume(kind);
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    // After a reset, m_secondDefault already holds the factory volume; with "future files" the
    // chosen volume takes its place. One write below then serves both cases.
    if (dlg.m_futureFiles)
        dlg.m_secondDefault = dlg.m_second;
    // Without ownsSetting, a kind of -1 would overwrite setting 1031, which belongs to kind 0.
    if ((dlg.m_futureFiles || dlg.m_resetPressed) && ownsSetting)
        setMarkSetting(volumeSetting, dlg.m_secondDefault & 0xFF);
    return choiceOf(dlg);
}

std::optional<MarkChoice> MarkPropertiesRequest::tempoLine(const CAccelerandoChunkData& data) const
{
    // Null for a kind that is not in the table; each later use of the entry has to allow for that.
    const TempoLineKind* entry = tempoLineKind(data.GetVariant());
    CDynaChunkPropDlg dlg(m_parent);
    // A kind the program does not know keeps the values a tempo change's record can hold.
    layOutRange(dlg, {.caption = entry ? entry->caption : nullptr,
                      .applyAllCaption = "Apply this tempo range to all tempo markings of this type? ",
                      .firstLabel = "Start (in %):",
                      .secondLabel = "Ending (in %):",
                      .minimum = entry ? entry->minimum : 0,
                      .maximum = entry ? entry->maximum : 65535});
    showName(dlg, data.GetUncommonName());
    if (entry) {
        // An accelerando may not start above its ending percentage; the two slowing kinds may not
        // start below theirs.
        dlg.m_firstNotAboveSecond = entry->rising;
        dlg.m_secondNotAboveFirst = !entry->rising;
        loadDefaults(dlg, entry->defaults);
    } else {
        // An unknown kind has no settings to load or store, so the controls that would ask for it
        // are hidden, and storeDefaults is skipped after OK.
        dlg.m_showReset = false;
        dlg.m_showFutureFiles = false;
        dlg.m_showApplyAll = false;
    }
    dlg.m_first = data.GetBeginValue();
    dlg.m_second = data.GetEndValue();
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    if (entry)
        storeDefaults(dlg, entry->defaults);
    return choiceOf(dlg);
}

std::optional<TempoWordChoice> MarkPropertiesRequest::tempoWord(const CTempoSymbolChunk& symbol,
                                                                int scoreTempo, int preset) const
{
    const std::int32_t kind = symbol.GetKind();
    // Other kinds open with a default of 120 and never return a preset.
    const bool ownsPreset = kind >= 1 && kind <= 9;
    CDynaChunkPropDlg dlg(m_parent);
    // The dialog's "none" check button is reused under another caption: while it is checked, the
    // tempo slider is disabled and the mark follows the score.
    layOutRange(dlg, {.caption = "Tempo Marking Properties",
                      .applyAllCaption = "Apply this tempo setting to all tempo markings of this type? ",
                      .secondLabel = "Tempo:",
                      .noneCaption = "Back to default",
                      .minimum = 20,
                      .maximum = 400,
                      .hideFirst = true,
                      .hideNone = false,
                      .applyAll = true});
    showName(dlg, symbol.GetName());
    // Tempo 0 follows the score's default tempo: the dialog shows that tempo with its check on.
    const auto show = [scoreTempo](int tempo, int& value, bool& followsScore) {
        // With a score tempo of 96, tempo 0 shows 96 with the check on, while tempo 140 shows 140
        // with it off.
        followsScore = tempo == 0;
        value = followsScore ? scoreTempo : tempo;
    };
    show(symbol.GetTempo(), dlg.m_second, dlg.m_none);
    // Default and factory tempo pass through the same conversion as the mark's own, so "Back to
    // default" and "Reset Defaults" carry the check state along with the number.
    show(ownsPreset ? preset : kScoreDefaultTempo, dlg.m_secondDefault, dlg.m_noneDefault);
    show(factoryTempo(kind), dlg.m_secondFactory, dlg.m_noneFactory);
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    // While the check is on, the slider only displays the score's tempo; returning 0 instead keeps
    // the mark following later changes of it.
    TempoWordChoice choice{dlg.m_name, dlg.m_none ? 0 : dlg.m_second, dlg.m_applyAll, std::nullopt};
    // "Future files" takes precedence over a reset, as in storeDefaults. After a reset alone the
    // dialog's defaults hold the factory values, so kind 4 returns 120 and kind 9 returns 0. With
    // neither, preset stays empty and the caller has nothing to store.
    if (ownsPreset && dlg.m_futureFiles)
        choice.preset = choice.tempo;
    else if (ownsPreset && dlg.m_resetPressed)
        choice.preset = dlg.m_noneDefault ? 0 : dlg.m_secondDefault;
    return choice;
}

std::optional<LevelChoice> MarkPropertiesRequest::trill(const CTrillChunkData& data) const
{
    CTrillPropDlg dlg(m_parent);
    // The setting passed here is the one "future files" writes the chosen level to.
    return askLevel(dlg, data.GetValue(), CTrillPropDlg::kSettingLevel);
}

std::optional<LevelChoice> MarkPropertiesRequest::arpeggio(const CArpeggioChunk& arpeggio) const
{
    CArpeggioPropDlg dlg(m_parent);
    return askLevel(dlg, arpeggio.GetSpread(), CArpeggioPropDlg::kSettingStyle);
}

std::optional<CTempoMarkChunk::Data>
MarkPropertiesRequest::metronomeMark(const CTempoMarkChunk::Data* start) const
{
    CTempoDlg dlg(m_parent);
    // Without a start, the dialog opens with the values its constructor gave it.
    if (start) {
        dlg.m_beat = start->beat;
        dlg.m_dots = start->dots;
        dlg.m_tempo = start->tempo;
    }
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    // A new record is built instead of a copy of start, so only beat, dots and tempo are carried
    // over.
    CTempoMarkChunk::Data data;
    data.beat = dlg.m_beat;
    data.dots = dlg.m_dots;
    data.tempo = dlg.m_tempo;
    return data;
}

} // namespace vl::dialogs
