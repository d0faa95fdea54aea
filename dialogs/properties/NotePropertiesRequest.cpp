/*
 * Carries a stem's or rest's properties into the note dialog and, after OK, back out as a
 * NoteChoice. `ask` copies duration, dots and fermata for either kind of element, and `fillStem`
 * adds beam, ornament and articulations for a stem. The NoteTab rows drive filling, storing and
 * answering alike, so one row keeps a dialog page, its mark, its parameter and its setting
 * together. The ticked defaults go to the program settings before the answer is built; the score
 * itself is not changed here.
 */
#include "dialogs/properties/NotePropertiesRequest.h"

#include "dialogs/properties/StemPropDlg.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "host/settings/PropertiesOwner.h"

namespace vl::dialogs {
namespace {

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

const CStemPropDlg::Articulation& notePage(const CStemPropDlg& dlg, const NoteTab& tab)
{
    return dlg.m_pages[static_cast<size_t>(tab.page)];
}

void fillStem(CStemPropDlg& dlg, const CStemChunk& stem)
{
    dlg.m_halfBeam = stem.GetParam(CStemChunk::kParamHalfBeam) != 0 ? 1 : 0;
    dlg.m_beamed = stem.IsBeamed();
    const CArticulationSet& marks = stem.GetArticulations();
    // The first mark found wins: a stem carrying both a turn and a mordent opens as a turn. With
    // none of the three set, m_ornament keeps the value the dialog was constructed with.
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
        page.value = static_cast<std::uint8_t>(stem.GetParam(tab.param));
    }
}

// The defaults of the articulations the element carries (a rest carries the fermata alone).
void storeNoteDefaults(const CStemPropDlg& dlg, bool stem)
{
    // GetProgramSettings hands out a const pointer while SetSettingInt needs a mutable one, hence
    // the cast. The pointer may be null, which `store` tests before each write.
    IPropertiesOwner* program = const_cast<IPropertiesOwner*>(IPropertiesOwner::GetProgramSettings());
    const auto store = [&](const NoteTab& tab) {
        const CStemPropDlg::Articulation& page = notePage(dlg, tab);
        // A page's value becomes the default only when the element carries that articulation and
        // the future-files box is ticked; otherwise the stored setting stays as it is.
        if (program && page.carried && page.futureFiles)
            program->SetSettingInt(tab.setting, page.value);
    };
    store(kFermataTab);
    if (stem)
        for (const NoteTab& tab : kNoteTabs)
            store(tab);
}

} // namespace

std::optional<NoteChoice> NotePropertiesRequest::ask(const CDurationChunk& element,
                                                     const CNoteChunk* note) const
{
    const auto* stem = dynamic_cast<const CStemChunk*>(&element);
    CStemPropDlg dlg(m_parent);
    // A failed cast is what marks the element as a rest, and the same null pointer later limits
    // `storeNoteDefaults` to the fermata.
    dlg.m_rest = stem == nullptr;
    dlg.m_duration = element.GetDurationCode();
    dlg.m_dots = element.GetDots();
    if (stem)
        fillStem(dlg, *stem);
    // The fermata is read through CDurationChunk, so it is filled here for rests too and not in
    // `fillStem`.
    CStemPropDlg::Articulation& fermata = dlg.m_pages[CStemPropDlg::kFermata];
    fermata.carried = element.GetFermata() != 0;
    fermata.value = element.GetFermataPercent();
    if (note) {
        dlg.m_headType = note->GetHeadType();
        dlg.m_selected = note->IsShownSelected() != FALSE;
    }
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    storeNoteDefaults(dlg, stem != nullptr);
    NoteChoice choice;
    vl::edit::NoteProperties& properties = choice.properties;
    properties.value = vl::edit::NoteValue(dlg.m_duration);
    properties.dots = dlg.m_dots;
    properties.halfBeam = dlg.m_halfBeam;
    properties.headToSimilar = dlg.m_applySimilar != FALSE;
    properties.ornamentUp = dlg.m_up;
    properties.ornamentDown = dlg.m_down;
    // Without a clicked head the dialog's head fields are ignored, and the answer keeps the
    // defaults of NoteProperties and NoteChoice.
    if (note) {
        properties.headType = dlg.m_headType;
        choice.headToSelected = dlg.m_applySelected != FALSE;
    }
    const auto play = [&dlg](const NoteTab& tab) {
        const CStemPropDlg::Articulation& page = notePage(dlg, tab);
        return vl::edit::ArticulationPlay{tab.mark, tab.param, page.carried, page.value, page.applyAll};
    };
    // The list has four entries, fermata first and then the kNoteTabs order, for a rest as well.
    // `carried` travels with each entry to tell which articulations the element has.
    properties.articulations.push_back(play(kFermataTab));
    for (const NoteTab& tab : kNoteTabs)
        properties.articulations.push_back(play(tab));
    return choice;
}

} // namespace vl::dialogs
