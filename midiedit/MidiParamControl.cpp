/*
 * Picks and builds the editor control for a field by testing it from the most special case to the
 * most general: hex data, channel, a field with choices, then free text. A list is created first,
 * filled next and only then set to the field's value, because that selection is an index into its
 * entries.
 */
#include "midiedit/MidiParamControl.h"

#include "midi/MidiHexDataParam.h"
#include "midi/MidiNumericBoundParams.h"
#include "midiedit/InstrumentColor.h"
#include "midiedit/MidiColorParamCombo.h"
#include "midiedit/MidiParamCombo.h"
#include "midiedit/MidiParamEdit.h"
#include "platform/dlg/ControlStyles.h"
#include "playback/MidiChannelRouter.h"

namespace {

constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;

std::unique_ptr<CWnd> channelList(CMidiChannelParam& param, const RECT& rect, CWnd* parent, UINT id)
{
    auto list = std::make_unique<CMidiColorParamCombo>(&param);
    if (!list->Create(kListStyle, rect, parent, id))
        return nullptr;
    const std::vector<CString> choices = param.GetChoices();
    for (size_t i = 0; i < choices.size(); ++i) {
        // The colour number starts one below the field's minimum: with a minimum of 1, the third
        // choice (i = 2) gets 1 - 1 + 2 = 2.
        const int n = param.GetMinimum() - 1 + static_cast<int>(i);
        list->AddColor(param.IsOnStaff() ? GetVoiceColor(n) : CMidiChannelRouter::GetChannelColor(n),
                       choices[i]);
    }
    list->ShowValue();
    return list;
}

} // namespace

std::unique_ptr<CWnd> CreateMidiParamControl(CMidiParam& param, const RECT& rect, CWnd* parent, UINT id)
{
    if (dynamic_cast<CMidiHexDataParam*>(&param))
        return nullptr;
    // Tested before the general choices below, which would otherwise give the channel a plain list
    // without colours.
    if (auto* channel = dynamic_cast<CMidiChannelParam*>(&param))
        return channelList(*channel, rect, parent, id);
    const std::vector<CString> choices = param.GetChoices();
    if (choices.empty()) {
        auto edit = std::make_unique<CMidiParamEdit>(&param);
        // When creation fails, the unique_ptr still owns the edit and destroys it on return.
        return edit->Create(rect, parent, id) ? std::move(edit) : nullptr;
    }
    auto list = std::make_unique<CMidiParamCombo>(&param);
    if (!list->Create(kListStyle | CBS_HASSTRINGS, rect, parent, id))
        return nullptr;
    for (const CString& choice : choices)
        list->AddString(choice);
    list->ShowValue();
    return list;
}
