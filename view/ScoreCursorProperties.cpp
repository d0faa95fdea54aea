// The score cursor's properties mode: a click on an element opens its dialog filled from the element and
// from the program's defaults. OK changes the score in one undo step and, when asked, the defaults; Cancel
// leaves both alone.

#include "view/ScoreCursor.h"

#include "app/toolbars/PalCustomDialogs.h"
#include "dialogs/TempoDlg.h"
#include "dialogs/properties/ArpeggioPropDlg.h"
#include "dialogs/properties/BarlinePropertiesDlg.h"
#include "dialogs/properties/DynaChunkPropDlg.h"
#include "dialogs/properties/KeySignaturePropertiesDlg.h"
#include "dialogs/properties/StemPropDlg.h"
#include "dialogs/properties/TimeSignaturePropertiesDlg.h"
#include "dialogs/properties/TrillPropDlg.h"
#include "dialogs/properties/TupletPropertiesDlg.h"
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
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "host/settings/PropertiesOwner.h"
#include "score/LongChunk.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "app/toolbars/Palette.h"
#include "score/Measure.h"
#include "score/layout/LineStaff.h"
#include "view/Velmora4View.h"

#include <algorithm>
#include <cstdlib>

using vl::makeTag;

namespace {

constexpr UINT IDS_DYNAMICS_PROPERTIES = 44104, IDS_ACCELERANDO_PROPERTIES = 44108,
               IDS_DYNAMIC_SYMBOL_PROPERTIES = 44109, IDS_TEMPO_PROPERTIES = 44111,
               IDS_ARPEGGIO_PROPERTIES = 44163, IDS_PROPERTIES = 44164;
// Document preference: every measure plays as written.
constexpr UINT kPrefPlayAsWritten = 8321;
constexpr int kSystemPlaybackParam = 5;
constexpr int kVelocityMin = 10, kVelocityMax = 127;
constexpr int kSoftFactory = 50, kLoudFactory = 105;
constexpr UINT kHairpinSoft = 1025, kHairpinLoud = 1026, kCrescendoSoft = 1028, kCrescendoLoud = 1029;
constexpr int kSlurExtendFactory = 25;
constexpr int kSlurExtendOff = 0x80;
constexpr UINT kFirstVolumeSetting = 1031;

// Every note of the staff whose stem has the note value (duration code and dots) of `like` takes the head.
void applyHeadToSimilarNotes(CUndoTransaction* transaction, const CStaff& staff, const CStemChunk& like,
                             std::int32_t headType)
{
    for (int m = 0; m < staff.GetMeasureCount(); ++m)
        if (const CMeasure* measure = staff.GetMeasureAt(m))
            for (const CVerticalEventChunk* event : measure->GetVerticalEvents())
                for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                    if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceElement(slot));
                        stem && stem->GetDurationCode() == like.GetDurationCode() &&
                        stem->GetDots() == like.GetDots())
                        for (CNoteChunk* note : stem->GetNotes())
                            note->ChangeHeadType(transaction, headType);
}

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
    if (dlg.m_applyAll && (kind == CDynamicsChunkData::kCrescendo || decrescendo))
        m_score->ChangeHairpinVelocities(*m_transaction, kind, dlg.m_first, dlg.m_second);
    else
        data.ChangeVelocities(m_transaction, dlg.m_first, dlg.m_second);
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
    if (dlg.m_applyAll)
        m_score->ChangeSlurExtension(*m_transaction, percent, !dlg.m_none);
    else
        data.ChangeExtendDuration(m_transaction, percent, !dlg.m_none);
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
    beginStep(IDS_DYNAMICS_PROPERTIES);
    data.ChangeUncommonName(m_transaction, dlg.m_name);
    if (dlg.m_applyAll && (kind == CDynamicsChunkData::kCrescendo || decrescendo))
        m_score->ChangeDynamicsVelocities(*m_transaction, kind, dlg.m_first, dlg.m_second);
    else
        data.ChangeVelocities(m_transaction, dlg.m_first, dlg.m_second);
    endStep();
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
    beginStep(IDS_DYNAMIC_SYMBOL_PROPERTIES);
    symbol.ChangeUncommonName(m_transaction, dlg.m_name);
    if (dlg.m_futureFiles)
        dlg.m_secondDefault = dlg.m_second;
    if ((dlg.m_futureFiles || dlg.m_resetPressed) && ownsSetting)
        setSetting(volumeSetting, dlg.m_secondDefault & 0xFF);
    if (dlg.m_applyAll)
        m_score->ChangeDynamicsSymbols(*m_transaction, dlg.m_second, kind);
    else
        symbol.ChangeVolume(m_transaction, dlg.m_second);
    endStep();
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
    beginStep(IDS_ACCELERANDO_PROPERTIES);
    data.ChangeUncommonName(m_transaction, dlg.m_name);
    if (dlg.m_applyAll && entry)
        m_score->ChangeAccelerandoTempi(*m_transaction, kind, dlg.m_first, dlg.m_second);
    else
        data.ChangeTempi(m_transaction, dlg.m_first, dlg.m_second);
    endStep();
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
    beginStep(IDS_TEMPO_PROPERTIES);
    symbol.ChangeUncommonName(m_transaction, dlg.m_name);
    if (ownsPreset && dlg.m_futureFiles)
        SetTempoPreset(kind, tempo);
    else if (ownsPreset && dlg.m_resetPressed)
        SetTempoPreset(kind, dlg.m_noneDefault ? 0 : dlg.m_secondDefault);
    if (dlg.m_applyAll)
        m_score->ChangeTempoSymbols(*m_transaction, tempo, kind);
    else
        symbol.ChangeTempo(m_transaction, tempo);
    endStep();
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
    if (dlg.m_applyAll)
        m_score->ChangeTrillValue(*m_transaction, dlg.m_value);
    else
        data.ChangeValue(m_transaction, dlg.m_value & 63);
    SyncWithScore();
}

void CScoreCursor::EditArpeggio(CArpeggioChunk& arpeggio)
{
    CArpeggioPropDlg dlg(m_view);
    dlg.m_value = arpeggio.GetSpread();
    if (dlg.DoModal() != IDOK)
        return;
    beginStep(IDS_ARPEGGIO_PROPERTIES);
    if (dlg.m_applyAll)
        m_score->ChangeArpeggios(*m_transaction, dlg.m_value);
    else
        arpeggio.ChangeProperty(m_transaction, dlg.m_value);
    if (dlg.m_futureFiles)
        setSetting(CArpeggioPropDlg::kSettingStyle, dlg.m_value);
    endStep();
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
    beginStep(CTempoMarkChunk::kPropertiesText);
    mark.ChangeData(m_transaction, dlg.m_beat, dlg.m_dots, dlg.m_tempo);
    endStep();
    SyncWithScore();
}

void CScoreCursor::EditKeySignature(CKeySignatureChunk& key)
{
    CKeySignaturePropertiesDlg dlg(key.GetCount(), key.GetKind(), key.GetCourtesy() != 0, m_view);
    if (dlg.DoModal() != IDOK)
        return;
    beginStep(IDS_PROPERTIES);
    key.ChangeKey(m_transaction, dlg.GetCount(), dlg.GetKind(), dlg.GetCourtesy() ? 1 : 0);
    endStep();
    afterSignatureChange();
}

void CScoreCursor::EditTimeSignature(CTimeSignatureChunk& meter)
{
    std::uint32_t beats = 0, unit = 0;
    meter.GetFraction(beats, unit);
    CTimeSignaturePropertiesDlg dlg(beats, unit, meter.GetCourtesy() != 0, m_view);
    if (dlg.DoModal() != IDOK)
        return;
    beginStep(IDS_PROPERTIES);
    meter.Change(m_transaction, dlg.GetBeats(), dlg.GetUnit(), dlg.GetCourtesy() ? 1 : 0);
    endStep();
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
    beginStep(IDS_PROPERTIES);
    if (system && result.playbackEnabled)
        system->ChangeParam(m_transaction, kSystemPlaybackParam, result.playback == 0 ? 1 : 0);
    barline.SetParam(m_transaction, CBarlineChunk::kParamPageLayout, result.pageLayout);
    barline.SetParam(m_transaction, CBarlineChunk::kParamHidden, result.invisible ? 1 : 0);
    if (result.repeatCount != barline.GetParam(CBarlineChunk::kParamRepeatCount))
        barline.SetParam(m_transaction, CBarlineChunk::kParamRepeatCount, result.repeatCount);
    if (result.split && m_line)
        m_line->SplitAtBarline(m_transaction, &barline, 0);
    endStep();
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
    // A count below two groups nothing: it is taken as one.
    const std::int32_t actual = dlg.m_actual < 2 ? 1 : dlg.m_actual;
    const std::int32_t normal = dlg.m_normal < 2 ? 1 : dlg.m_normal;
    dlg.m_actual = actual;
    dlg.m_normal = normal;
    const CString text = dlg.GetText();
    beginStep(IDS_PROPERTIES);
    if (dlg.m_applyTo == 1)
        m_score->ChangeTupletTexts(*m_transaction, actual, normal, text);
    else
        data.ChangeData(m_transaction, actual, normal, text);
    endStep();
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
    beginStep(IDS_PROPERTIES);
    if (note) {
        const CStaff* staff = element.GetMeasure() ? element.GetMeasure()->GetStaff() : nullptr;
        if (dlg.m_applySimilar && stem && staff)
            applyHeadToSimilarNotes(m_transaction, *staff, *stem, dlg.m_headType);
        else
            note->ChangeHeadType(m_transaction, dlg.m_headType);
        if (dlg.m_applySelected)
            for (CStemChunk* selected : CollectSelectedStems())
                for (CNoteChunk* head : selected->GetNotes())
                    head->ChangeHeadType(m_transaction, dlg.m_headType);
    }
    if (stem)
        stem->ChangeParam(m_transaction, CStemChunk::kParamHalfBeam, dlg.m_halfBeam);
    element.ChangeDurationCode(m_transaction, std::clamp(dlg.m_duration, 1, 9));
    element.ChangeDots(m_transaction, dlg.m_dots, false);
    const std::uint32_t modes = GetPaletteModes();
    if (CMeasure* measure = element.GetMeasure()) {
        if (modes & kAutoBeaming)
            measure->RebuildBeams(m_transaction);
        if (modes & kAutoSpacing)
            measure->RespaceSystem(m_transaction);
    }
    const auto applyTab = [&](const NoteTab& tab) {
        const CStemPropDlg::Articulation& page = dlg.m_pages[static_cast<size_t>(tab.page)];
        if (!page.carried)
            return;
        if (page.applyAll)
            m_score->ChangeDurationParams(*m_transaction, tab.param, page.value, tab.mark < 0);
        else
            element.ChangeParam(m_transaction, tab.param, page.value);
        if (page.futureFiles)
            setSetting(tab.setting, page.value);
    };
    applyTab(kFermataTab);
    if (stem) {
        for (const NoteTab& tab : kNoteTabs)
            applyTab(tab);
        CArticulationSet marks = stem->GetArticulations();
        marks.Set(kOrnamentUp, dlg.m_up);
        marks.Set(kOrnamentDown, dlg.m_down);
        if (!(marks == stem->GetArticulations()))
            stem->ChangeArticulations(m_transaction, marks);
    }
    endStep();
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
    beginStep(IDS_PROPERTIES);
    system->SetMultiRest(m_transaction, static_cast<std::uint32_t>(std::max(dlg.m_values[0], 1)));
    endStep();
    SyncWithScore();
    return true;
}

void CScoreCursor::afterSignatureChange()
{
    if (m_part)
        m_part->GetSystemManager().ComputeEventTimes();
    SyncWithScore();
}
