// The score cursor's properties mode: a click on an element opens its dialog filled from the element and
// from the program's defaults. OK changes the score in one undo step and, when asked, the defaults; Cancel
// leaves both alone.

#include "view/ScoreCursor.h"

#include "app/toolbars/PalCustomDialogs.h"
#include "app/toolbars/Palette.h"
#include "dialogs/TempoDlg.h"
#include "dialogs/properties/ArpeggioPropDlg.h"
#include "dialogs/properties/BarlinePropertiesDlg.h"
#include "dialogs/properties/DynaChunkPropDlg.h"
#include "dialogs/properties/KeySignaturePropertiesDlg.h"
#include "dialogs/properties/StemPropDlg.h"
#include "dialogs/properties/TimeSignaturePropertiesDlg.h"
#include "dialogs/properties/TrillPropDlg.h"
#include "dialogs/properties/TupletPropertiesDlg.h"
#include "edit/MarkPropertyCommands.h"
#include "edit/NotePropertyCommands.h"
#include "edit/SignatureCommands.h"
#include "edit/StructureCommands.h"
#include "edit/TempoCommands.h"
#include "elements/ArpeggioChunk.h"
#include "elements/BarlineChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/DynamicsChunkData.h"
#include "elements/ExpressionChunk.h"
#include "elements/GuitarChordChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/NoteChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TempoChunkData.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TempoSymbolChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/TrillChunkData.h"
#include "elements/TupletChunkData.h"
#include "host/settings/PropertiesOwner.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"
#include "view/Velmora4View.h"

#include <algorithm>
#include <cstdlib>

using vl::makeTag;

namespace {

// Document preference: every measure plays as written.
constexpr UINT kPrefPlayAsWritten = 8321;
constexpr int kVelocityMin = 10, kVelocityMax = 127;
constexpr int kSoftFactory = 50, kLoudFactory = 105;
constexpr UINT kHairpinSoft = 1025, kHairpinLoud = 1026, kCrescendoSoft = 1028, kCrescendoLoud = 1029;
constexpr int kSlurExtendFactory = 25;
constexpr int kSlurExtendOff = 0x80;
constexpr UINT kFirstVolumeSetting = 1031;

IPropertiesOwner* program()
{
    return const_cast<IPropertiesOwner*>(IPropertiesOwner::GetProgramSettings());
}

int setting(UINT id, int fallback)
{
    const IPropertiesOwner* owner = program();
    return owner ? owner->GetSettingInt(id) : fallback;
}

void setSetting(UINT id, int value)
{
    if (IPropertiesOwner* owner = program())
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
    return decrescendo ? DefaultPair{loud, soft, kLoudFactory, kSoftFactory}
                       : DefaultPair{soft, loud, kSoftFactory, kLoudFactory};
}

void loadDefaults(CDynaChunkPropDlg& dlg, const DefaultPair& pair)
{
    dlg.m_firstDefault = setting(pair.beginSetting, pair.beginFactory);
    dlg.m_secondDefault = setting(pair.endSetting, pair.endFactory);
    dlg.m_firstFactory = pair.beginFactory;
    dlg.m_secondFactory = pair.endFactory;
}

// "Reset Defaults" puts the factory pair back, then "future files" stores the values; each value goes to
// the setting it was loaded from, so that a decrescendo does not swap the crescendo's defaults.
void storeDefaults(const CDynaChunkPropDlg& dlg, const DefaultPair& pair)
{
    if (dlg.m_resetPressed) {
        setSetting(pair.beginSetting, pair.beginFactory);
        setSetting(pair.endSetting, pair.endFactory);
    }
    if (dlg.m_futureFiles) {
        setSetting(pair.beginSetting, dlg.m_first);
        setSetting(pair.endSetting, dlg.m_second);
    }
}

void velocityRange(CDynaChunkPropDlg& dlg, bool decrescendo)
{
    dlg.m_firstLabel = "Start:";
    dlg.m_secondLabel = "Ending:";
    dlg.m_minimum = kVelocityMin;
    dlg.m_maximum = kVelocityMax;
    dlg.m_firstNotAboveSecond = !decrescendo;
    dlg.m_secondNotAboveFirst = decrescendo;
}

// A dynamics mark kind's volume when nothing was stored.
int factoryVolume(std::int32_t kind)
{
    return kind >= 0 && kind <= CDynaSymbolChunk::kMaxKind ? CDynaSymbolChunk::FactoryVolumeOf(kind) : 85;
}

// A tempo word kind's preset when nothing was stored (0: the score's default tempo).
int factoryTempo(std::int32_t kind)
{
    if (kind == 9)
        return 0;
    return kind >= 1 && kind <= 8 ? kind * 30 : CScoreCursor::kDefaultTempo;
}

struct TempoLineKind
{
    std::int32_t kind;
    const char* caption;
    int minimum, maximum;
    DefaultPair defaults;
    bool rising;
};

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
    return nullptr;
}

// How each tab of the note dialog plays: the articulation mark that shows it (-1: the fermata), the element
// parameter holding its byte, the setting of its default.
struct NoteTab
{
    int page;
    int mark;
    int param;
    UINT setting;
};

constexpr NoteTab kNoteTabs[] = {
    {CStemPropDlg::kAccent, 1, CStemChunk::kParamAccentPercent, 1065},
    {CStemPropDlg::kStaccato, 0, CStemChunk::kParamStaccatoPercent, 1068},
    {CStemPropDlg::kTenuto, 4, CStemChunk::kParamTenutoPercent, 1064},
};
constexpr NoteTab kFermataTab = {CStemPropDlg::kFermata, -1, CDurationChunk::kParamFermataPercent, 1066};
// The articulation bytes of the turn and the two mordents, and of the ornament's upper and lower accidental.
constexpr int kTurnMark = 3, kMordentMark = 5, kInvertedMordentMark = 6;
constexpr int kOrnamentUp = 13, kOrnamentDown = 14;

template <typename T>
T* dataOf(CChunk* owner)
{
    auto* piece = dynamic_cast<CLongChunk*>(owner);
    return piece ? dynamic_cast<T*>(piece->GetData()) : nullptr;
}

} // namespace

bool CScoreCursor::PropertiesClick(const ViewPoint& point)
{
    if (m_editor || !m_transaction)
        return false;
    ResetPosition();
    CLayoutArea* area = GetTouchedArea();
    const UINT active = static_cast<UINT>(CPalette::Instance().GetActiveTool());
    if (!area || !area->m_owner || !area->PassesFilter(GetPaletteModes() & kExclusiveModes, active, 0)) {
        // A bar of a multi-measure rest edits its count; elsewhere on the staff the staff's properties.
        if (EditMultiRestAt(point) || !m_row)
            return false;
        const int step = GetStepAt(point.deviceY) & 0xFFFF;
        if (step > m_row->GetTopStep() || step < m_row->GetBottomStep())
            return false;
        EditStaffProperties(*m_row);
        return true;
    }
    CChunk* owner = area->m_owner;
    switch (owner->GetTag()) {
    case makeTag("dyn~"):
        if (auto* data = dataOf<CDynamicsChunkData>(owner))
            EditHairpin(*data);
        return true;
    case makeTag("slu~"):
        if (auto* data = dataOf<CSlurChunkData>(owner))
            EditSlur(*data);
        return true;
    case makeTag("cre~"):
        if (auto* data = dataOf<CDynamicsChunkData>(owner))
            EditCrescendoText(*data);
        return true;
    case makeTag("dyns"):
        if (auto* symbol = dynamic_cast<CDynaSymbolChunk*>(owner))
            EditDynamicsSymbol(*symbol);
        return true;
    case makeTag("tri~"):
        if (auto* data = dataOf<CTrillChunkData>(owner))
            EditTrill(*data);
        return true;
    case makeTag("acc~"):
        if (auto* data = dataOf<CAccelerandoChunkData>(owner))
            EditAccelerando(*data);
        return true;
    case makeTag("temp"):
        if (auto* symbol = dynamic_cast<CTempoSymbolChunk*>(owner))
            EditTempoSymbol(*symbol);
        return true;
    case makeTag("temk"):
        if (auto* mark = dynamic_cast<CTempoMarkChunk*>(owner))
            EditTempoMark(*mark);
        return true;
    case makeTag("arpg"):
        if (auto* arpeggio = dynamic_cast<CArpeggioChunk*>(owner))
            EditArpeggio(*arpeggio);
        return true;
    case makeTag("kysg"):
        if (auto* key = dynamic_cast<CKeySignatureChunk*>(owner))
            EditKeySignature(*key);
        return true;
    case makeTag("tmsg"):
        if (auto* meter = dynamic_cast<CTimeSignatureChunk*>(owner))
            EditTimeSignature(*meter);
        return true;
    case makeTag("brln"):
        if (auto* barline = dynamic_cast<CBarlineChunk*>(owner))
            EditBarline(*barline, area->m_flags);
        return true;
    case makeTag("note"):
        if (auto* note = dynamic_cast<CNoteChunk*>(owner); note && note->GetStem())
            EditNoteOrRest(*note->GetStem(), note);
        return true;
    case makeTag("rest"):
        if (auto* rest = dynamic_cast<CDurationChunk*>(owner))
            EditNoteOrRest(*rest, nullptr);
        return true;
    case makeTag("tup~"):
        if (auto* data = dataOf<CTupletChunkData>(owner))
            EditTuplet(*data);
        return true;
    case makeTag("expr"):
        if (auto* expression = dynamic_cast<CExpressionChunk*>(owner))
            EditExpression(point.docX, 0, expression);
        return false;
    case makeTag("guch"):
        if (auto* chord = dynamic_cast<CGuitarChordChunk*>(owner))
            EditGuitarChord(*chord);
        return false;
    default:
        return false;
    }
}

void CScoreCursor::EditHairpin(CDynamicsChunkData& data)
{
    const std::int32_t kind = data.GetVariant();
    const bool decrescendo = kind == CDynamicsChunkData::kDecrescendo;
    CDynaChunkPropDlg dlg(m_view);
    dlg.m_caption = "Hairpin Properties";
    dlg.m_applyAllCaption = "Apply this velocity range to all Hairpins?";
    velocityRange(dlg, decrescendo);
    const DefaultPair pair = velocityPair(kHairpinSoft, kHairpinLoud, decrescendo);
    loadDefaults(dlg, pair);
    dlg.m_first = data.GetBeginVelocity();
    dlg.m_second = data.GetEndVelocity();
    if (dlg.DoModal() != IDOK)
        return;
    storeDefaults(dlg, pair);
    vl::edit::changeHairpin(editContext(), data, dlg.m_first, dlg.m_second, dlg.m_applyAll);
    SyncWithScore();
}

void CScoreCursor::EditSlur(CSlurChunkData& data)
{
    CDynaChunkPropDlg dlg(m_view);
    dlg.m_caption = "Slur Properties";
    dlg.m_secondLabel = "Extend duration:\n (in %)";
    dlg.m_applyAllCaption = "Apply extended duration (legato) to all slurs?";
    dlg.m_hideFirst = true;
    dlg.m_hideNone = false;
    dlg.m_minimum = 10;
    dlg.m_maximum = 50;
    const int stored = setting(CSlurChunkData::kExtendSetting, kSlurExtendFactory);
    dlg.m_secondDefault = stored & ~kSlurExtendOff;
    dlg.m_noneDefault = (stored & kSlurExtendOff) != 0;
    dlg.m_secondFactory = kSlurExtendFactory;
    dlg.m_second = data.GetExtendPercent();
    dlg.m_none = data.IsExtendOff();
    dlg.m_applyAll = true;
    if (dlg.DoModal() != IDOK)
        return;
    const int percent = std::abs(dlg.m_second);
    if (dlg.m_resetPressed)
        setSetting(CSlurChunkData::kExtendSetting, kSlurExtendFactory);
    if (dlg.m_futureFiles)
        setSetting(CSlurChunkData::kExtendSetting, percent | (dlg.m_none ? kSlurExtendOff : 0));
    vl::edit::changeSlur(editContext(), data, percent, !dlg.m_none, dlg.m_applyAll);
    SyncWithScore();
}

void CScoreCursor::EditCrescendoText(CDynamicsChunkData& data)
{
    const std::int32_t kind = data.GetVariant();
    const bool decrescendo = kind == CDynamicsChunkData::kDecrescendo;
    CDynaChunkPropDlg dlg(m_view);
    dlg.m_caption = decrescendo ? "Decrescendo Properties" : "Crescendo Properties";
    dlg.m_applyAllCaption = decrescendo ? "Apply this velocity range to all decrescendos?"
                                        : "Apply this velocity range to all crescendos?";
    velocityRange(dlg, decrescendo);
    const DefaultPair pair = velocityPair(kCrescendoSoft, kCrescendoLoud, decrescendo);
    loadDefaults(dlg, pair);
    dlg.m_first = data.GetBeginVelocity();
    dlg.m_second = data.GetEndVelocity();
    dlg.m_showName = true;
    dlg.m_name = data.GetUncommonName();
    if (dlg.DoModal() != IDOK)
        return;
    storeDefaults(dlg, pair);
    vl::edit::changeCrescendoText(editContext(), data, dlg.m_name, dlg.m_first, dlg.m_second, dlg.m_applyAll);
    SyncWithScore();
}

void CScoreCursor::EditDynamicsSymbol(CDynaSymbolChunk& symbol)
{
    const std::int32_t kind = symbol.GetKind();
    const bool ownsSetting = kind >= 0 && kind <= CDynaSymbolChunk::kMaxKind;
    const UINT volumeSetting = kFirstVolumeSetting + static_cast<UINT>(std::max(kind, 0));
    CDynaChunkPropDlg dlg(m_view);
    dlg.m_caption = "Dynamic Marking Properties";
    dlg.m_applyAllCaption = "Apply this volume to all dynamic markings of this type?";
    dlg.m_secondLabel = "Volume";
    dlg.m_hideFirst = true;
    dlg.m_minimum = kVelocityMin;
    dlg.m_maximum = kVelocityMax;
    dlg.m_second = symbol.GetVolume();
    dlg.m_showName = true;
    dlg.m_name = symbol.GetName();
    dlg.m_applyAll = true;
    dlg.m_secondDefault = ownsSetting ? (setting(volumeSetting, factoryVolume(kind)) & 0xFF) : 85;
    dlg.m_secondFactory = factoryVolume(kind);
    if (dlg.DoModal() != IDOK)
        return;
    if (dlg.m_futureFiles)
        dlg.m_secondDefault = dlg.m_second;
    if ((dlg.m_futureFiles || dlg.m_resetPressed) && ownsSetting)
        setSetting(volumeSetting, dlg.m_secondDefault & 0xFF);
    vl::edit::changeDynamicsMark(editContext(), symbol, dlg.m_name, dlg.m_second, dlg.m_applyAll);
    SyncWithScore();
}

void CScoreCursor::EditAccelerando(CAccelerandoChunkData& data)
{
    const std::int32_t kind = data.GetVariant();
    const TempoLineKind* entry = tempoLineKind(kind);
    CDynaChunkPropDlg dlg(m_view);
    dlg.m_firstLabel = "Start (in %):";
    dlg.m_secondLabel = "Ending (in %):";
    dlg.m_applyAllCaption = "Apply this tempo range to all tempo markings of this type? ";
    dlg.m_showName = true;
    dlg.m_name = data.GetUncommonName();
    if (entry) {
        dlg.m_caption = entry->caption;
        dlg.m_minimum = entry->minimum;
        dlg.m_maximum = entry->maximum;
        dlg.m_firstNotAboveSecond = entry->rising;
        dlg.m_secondNotAboveFirst = !entry->rising;
        loadDefaults(dlg, entry->defaults);
    } else {
        // A kind the program does not know keeps the values a tempo change's record can hold.
        dlg.m_minimum = 0;
        dlg.m_maximum = 65535;
        dlg.m_showReset = false;
        dlg.m_showFutureFiles = false;
        dlg.m_showApplyAll = false;
    }
    dlg.m_first = data.GetBeginValue();
    dlg.m_second = data.GetEndValue();
    if (dlg.DoModal() != IDOK)
        return;
    if (entry)
        storeDefaults(dlg, entry->defaults);
    vl::edit::changeTempoLine(editContext(), data, dlg.m_name, dlg.m_first, dlg.m_second, dlg.m_applyAll);
    SyncWithScore();
}

void CScoreCursor::EditTempoSymbol(CTempoSymbolChunk& symbol)
{
    const std::int32_t kind = symbol.GetKind();
    const bool ownsPreset = kind >= 1 && kind <= 9;
    const int scoreTempo = m_score->GetDefaultTempoInQuarters();
    CDynaChunkPropDlg dlg(m_view);
    dlg.m_caption = "Tempo Marking Properties";
    dlg.m_secondLabel = "Tempo:";
    dlg.m_applyAllCaption = "Apply this tempo setting to all tempo markings of this type? ";
    dlg.m_noneCaption = "Back to default";
    dlg.m_hideNone = false;
    dlg.m_hideFirst = true;
    dlg.m_minimum = 20;
    dlg.m_maximum = 400;
    dlg.m_showName = true;
    dlg.m_name = symbol.GetName();
    dlg.m_applyAll = true;
    // Tempo 0 follows the score's default tempo: the dialog shows that tempo with its check on.
    const auto show = [scoreTempo](int tempo, int& value, bool& followsScore) {
        followsScore = tempo == 0;
        value = followsScore ? scoreTempo : tempo;
    };
    show(symbol.GetTempo(), dlg.m_second, dlg.m_none);
    const int preset = ownsPreset ? GetTempoPreset(kind) : kDefaultTempo;
    show(preset, dlg.m_secondDefault, dlg.m_noneDefault);
    show(factoryTempo(kind), dlg.m_secondFactory, dlg.m_noneFactory);
    if (dlg.DoModal() != IDOK)
        return;
    const int tempo = dlg.m_none ? 0 : dlg.m_second;
    if (ownsPreset && dlg.m_futureFiles)
        SetTempoPreset(kind, tempo);
    else if (ownsPreset && dlg.m_resetPressed)
        SetTempoPreset(kind, dlg.m_noneDefault ? 0 : dlg.m_secondDefault);
    vl::edit::changeTempoWord(editContext(), symbol, dlg.m_name, tempo, dlg.m_applyAll);
    SyncWithScore();
}

void CScoreCursor::EditTrill(CTrillChunkData& data)
{
    CTrillPropDlg dlg(m_view);
    dlg.m_value = data.GetValue();
    if (dlg.DoModal() != IDOK)
        return;
    if (dlg.m_futureFiles)
        setSetting(CTrillPropDlg::kSettingLevel, dlg.m_value);
    vl::edit::changeTrill(editContext(), data, dlg.m_value, dlg.m_applyAll);
    SyncWithScore();
}

void CScoreCursor::EditArpeggio(CArpeggioChunk& arpeggio)
{
    CArpeggioPropDlg dlg(m_view);
    dlg.m_value = arpeggio.GetSpread();
    if (dlg.DoModal() != IDOK)
        return;
    vl::edit::changeArpeggio(editContext(), arpeggio, dlg.m_value, dlg.m_applyAll);
    if (dlg.m_futureFiles)
        setSetting(CArpeggioPropDlg::kSettingStyle, dlg.m_value);
    SyncWithScore();
}

void CScoreCursor::EditTempoMark(CTempoMarkChunk& mark)
{
    // Marks made from MIDI tempo events are not the user's to edit.
    if (!mark.GetData().display)
        return;
    CTempoDlg dlg(m_view);
    std::int32_t beat = 0, dots = 0, tempo = 0;
    mark.GetData(beat, dots, tempo);
    dlg.m_beat = beat;
    dlg.m_dots = dots;
    dlg.m_tempo = tempo;
    if (dlg.DoModal() != IDOK)
        return;
    vl::edit::changeTempoMark(editContext(), mark, dlg.m_beat, dlg.m_dots, dlg.m_tempo);
    SyncWithScore();
}

void CScoreCursor::EditKeySignature(CKeySignatureChunk& key)
{
    CKeySignaturePropertiesDlg dlg(key.GetCount(), key.GetKind(), key.GetCourtesy() != 0, m_view);
    if (dlg.DoModal() != IDOK)
        return;
    vl::edit::changeKeySignature(editContext(), key, dlg.GetCount(), dlg.GetKind(), dlg.GetCourtesy());
    afterSignatureChange();
}

void CScoreCursor::EditTimeSignature(CTimeSignatureChunk& meter)
{
    std::uint32_t beats = 0, unit = 0;
    meter.GetFraction(beats, unit);
    CTimeSignaturePropertiesDlg dlg(beats, unit, meter.GetCourtesy() != 0, m_view);
    if (dlg.DoModal() != IDOK)
        return;
    vl::edit::changeTimeSignature(editContext(), meter, dlg.GetBeats(), dlg.GetUnit(), dlg.GetCourtesy());
    afterSignatureChange();
}

void CScoreCursor::EditBarline(CBarlineChunk& barline, std::uint32_t areaFlags)
{
    // The playback flag belongs to the measures the barline closes: it is read and written on the
    // system before the barline, which every barline that ends a measure has.
    CSystem* system = barline.GetSystemBefore();
    const IPropertiesOwner* document = system ? system->GetDocumentPreferences() : nullptr;
    const bool locked = document && document->GetPrefInt(kPrefPlayAsWritten) == 1;
    CBarlinePropertiesDlg::Fields fields = CBarlinePropertiesDlg::FieldsOf(barline, system, locked);
    fields.splitEnabled =
        (areaFlags & (CBarlineChunk::kAreaStartsLine | CBarlineChunk::kAreaEndsLine)) == 0;
    CBarlinePropertiesDlg dlg(fields, m_view);
    if (dlg.DoModal() != IDOK)
        return;
    const CBarlinePropertiesDlg::Fields& result = dlg.GetFields();
    vl::edit::changeBarlineProperties(editContext(), barline, m_line,
                                      {.pageLayout = result.pageLayout,
                                       .invisible = result.invisible,
                                       .repeatCount = result.repeatCount,
                                       .playbackEnabled = result.playbackEnabled,
                                       .playsAsWritten = result.playback != 0,
                                       .split = result.split});
    afterSignatureChange();
}

void CScoreCursor::EditTuplet(CTupletChunkData& data)
{
    CTupletPropertiesDlg dlg(m_view);
    dlg.m_actual = data.GetActual();
    dlg.m_normal = data.GetNormal();
    dlg.SetText(data.GetLabel());
    if (dlg.DoModal() != IDOK)
        return;
    vl::edit::changeTuplet(editContext(), data, dlg.m_actual, dlg.m_normal, dlg.GetText(),
                           dlg.m_applyTo == 1);
    SyncWithScore();
}

void CScoreCursor::EditNoteOrRest(CDurationChunk& element, CNoteChunk* note)
{
    auto* stem = dynamic_cast<CStemChunk*>(&element);
    // Breves and whole notes have no head choice.
    if (element.GetDurationCode() < 3)
        note = nullptr;
    CStemPropDlg dlg(m_view);
    dlg.m_rest = stem == nullptr;
    dlg.m_duration = element.GetDurationCode();
    dlg.m_dots = element.GetDots();
    if (stem) {
        dlg.m_halfBeam = stem->GetParam(CStemChunk::kParamHalfBeam) != 0 ? 1 : 0;
        dlg.m_beamed = stem->IsBeamed();
        const CArticulationSet& marks = stem->GetArticulations();
        if (marks.Get(kTurnMark))
            dlg.m_ornament = CStemPropDlg::kTurn;
        else if (marks.Get(kMordentMark))
            dlg.m_ornament = CStemPropDlg::kMordent;
        else if (marks.Get(kInvertedMordentMark))
            dlg.m_ornament = CStemPropDlg::kInvertedMordent;
        dlg.m_up = marks.Get(kOrnamentUp);
        dlg.m_down = marks.Get(kOrnamentDown);
        for (const NoteTab& tab : kNoteTabs) {
            CStemPropDlg::Articulation& page = dlg.m_pages[static_cast<size_t>(tab.page)];
            page.carried = marks.Get(tab.mark) != 0;
            page.value = static_cast<std::uint8_t>(stem->GetParam(tab.param));
        }
    }
    CStemPropDlg::Articulation& fermata = dlg.m_pages[CStemPropDlg::kFermata];
    fermata.carried = element.GetFermata() != 0;
    fermata.value = element.GetFermataPercent();
    if (note) {
        dlg.m_headType = note->GetHeadType();
        dlg.m_selected = note->IsShownSelected() != FALSE;
    }
    if (dlg.DoModal() != IDOK)
        return;
    vl::edit::NoteProperties properties;
    properties.value = vl::edit::NoteValue(dlg.m_duration);
    properties.dots = dlg.m_dots;
    properties.halfBeam = dlg.m_halfBeam;
    properties.headToSimilar = dlg.m_applySimilar != FALSE;
    properties.ornamentUp = dlg.m_up;
    properties.ornamentDown = dlg.m_down;
    if (note) {
        properties.headType = dlg.m_headType;
        if (dlg.m_applySelected)
            properties.headToStems = CollectSelectedStems();
    }
    const auto play = [&dlg](const NoteTab& tab) {
        const CStemPropDlg::Articulation& page = dlg.m_pages[static_cast<size_t>(tab.page)];
        return vl::edit::ArticulationPlay{tab.mark, tab.param, page.carried, page.value, page.applyAll};
    };
    properties.articulations.push_back(play(kFermataTab));
    for (const NoteTab& tab : kNoteTabs)
        properties.articulations.push_back(play(tab));
    vl::edit::changeNoteProperties(editContext(), element, note, properties);
    // The defaults of the articulations this element carries (a rest carries the fermata alone).
    const auto storeDefault = [&](const NoteTab& tab) {
        const CStemPropDlg::Articulation& page = dlg.m_pages[static_cast<size_t>(tab.page)];
        if (page.carried && page.futureFiles)
            setSetting(tab.setting, page.value);
    };
    storeDefault(kFermataTab);
    if (stem)
        for (const NoteTab& tab : kNoteTabs)
            storeDefault(tab);
    SyncWithScore();
}

bool CScoreCursor::EditMultiRestAt(const ViewPoint& point)
{
    CMeasure* measure = nullptr;
    std::uint32_t position = 0;
    if (!m_row || !FindMeasurePosition(point.docX, measure, position))
        return false;
    CSystem* system = measure->GetSystem();
    const int step = GetStepAt(point.deviceY) & 0xFFFF;
    if (!system || system->GetMultiRestCount() == 0 || step > m_row->GetTopStep() ||
        step < m_row->GetBottomStep())
        return false;
    CPalCustomRestDlg dlg(m_view);
    dlg.m_values[0] = static_cast<int>(std::min<std::uint32_t>(system->GetMultiRestCount(), 127));
    if (dlg.DoModal() != IDOK)
        return true;
    vl::edit::setMultiRest(editContext(), *system, static_cast<std::uint32_t>(std::max(dlg.m_values[0], 1)));
    SyncWithScore();
    return true;
}

void CScoreCursor::afterSignatureChange()
{
    if (m_part)
        m_part->GetSystemManager().ComputeEventTimes();
    SyncWithScore();
}
