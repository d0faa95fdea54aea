/*
 * Puts up one modal dialog per request and returns its result as a plain value struct or number.
 * The key and time signature dialogs take their starting values in the constructor, the tuplet and
 * rest dialogs through their members, and the barline dialog through a Fields record that is also
 * read back. The score elements are only read, and an empty optional stands for every close other
 * than OK.
 */
#include "dialogs/properties/SignaturePropertiesRequest.h"

#include "app/toolbars/PalCustomDialogs.h"
#include "dialogs/properties/BarlinePropertiesDlg.h"
#include "dialogs/properties/KeySignaturePropertiesDlg.h"
#include "dialogs/properties/TimeSignaturePropertiesDlg.h"
#include "dialogs/properties/TupletPropertiesDlg.h"
#include "elements/BarlineChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/TupletChunkData.h"
#include "host/settings/PropertiesOwner.h"
#include "score/System.h"

#include <algorithm>

namespace vl::dialogs {
namespace {

// Document preference: every measure plays as written.
constexpr UINT kPrefPlayAsWritten = 8321;

} // namespace

std::optional<KeyChoice> SignaturePropertiesRequest::keySignature(const CKeySignatureChunk& key) const
{
    CKeySignaturePropertiesDlg dlg(key.GetCount(), key.GetKind(), key.GetCourtesy() != 0, m_parent);
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    return KeyChoice{dlg.GetCount(), dlg.GetKind(), dlg.GetCourtesy()};
}

std::optional<MeterChoice> SignaturePropertiesRequest::timeSignature(const CTimeSignatureChunk& meter) const
{
    std::uint32_t beats = 0, unit = 0;
    // GetFraction writes both numbers through its reference arguments.
    meter.GetFraction(beats, unit);
    CTimeSignaturePropertiesDlg dlg(beats, unit, meter.GetCourtesy() != 0, m_parent);
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    return MeterChoice{dlg.GetBeats(), dlg.GetUnit(), dlg.GetCourtesy()};
}

std::optional<vl::edit::BarlineProperties> SignaturePropertiesRequest::barline(CBarlineChunk& barline,
                                                                               bool canSplit) const
{
    // The playback flag belongs to the measures the barline closes: it is read and written on the
    // system before the barline, which every barline that ends a measure has.
    const CSystem* system = barline.GetSystemBefore();
    // Each step allows for a missing link: without a system there are no preferences to ask, and
    // `locked` comes out false. The preference locks only when it is exactly 1.
    const IPropertiesOwner* document = system ? system->GetDocumentPreferences() : nullptr;
    const bool locked = document && document->GetPrefInt(kPrefPlayAsWritten) == 1;
    CBarlinePropertiesDlg::Fields fields = CBarlinePropertiesDlg::FieldsOf(barline, system, locked);
    // FieldsOf is not told about the line position, so the split permission is set separately,
    // before the dialog copies or shows the fields.
    fields.splitEnabled = canSplit;
    CBarlinePropertiesDlg dlg(fields, m_parent);
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    const CBarlinePropertiesDlg::Fields& result = dlg.GetFields();
    // `playback` is a number in the dialog but a yes or no in the answer: 0 gives playsAsWritten =
    // false, any other value true.
    return vl::edit::BarlineProperties{.pageLayout = result.pageLayout,
                                       .invisible = result.invisible,
                                       .repeatCount = result.repeatCount,
                                       .playbackEnabled = result.playbackEnabled,
                                       .playsAsWritten = result.playback != 0,
                                       .split = result.split};
}

std::optional<TupletChoice> SignaturePropertiesRequest::tuplet(const CTupletChunkData& data) const
{
    CTupletPropertiesDlg dlg(m_parent);
    dlg.m_actual = data.GetActual();
    dlg.m_normal = data.GetNormal();
    dlg.SetText(data.GetLabel());
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    // The tuplet dialog's choice is a number as well; 1 means apply to all, and the rest of its
    // values leave applyAll false.
    return TupletChoice{dlg.m_actual, dlg.m_normal, dlg.GetText(), dlg.m_applyTo == 1};
}

std::optional<std::uint32_t> SignaturePropertiesRequest::multiRestCount(std::uint32_t count) const
{
    CPalCustomRestDlg dlg(m_parent);
    // The limit is applied while the count is still unsigned: 200 is shown as 127, and a huge
    // count can't turn negative in the cast to int. There is no lower limit here, so a count of 0
    // is shown as 0.
    dlg.m_values[0] = static_cast<int>(std::min<std::uint32_t>(count, 127));
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    // Raising to 1 comes before the cast back. An entry of 0 gives 1, and so does -1, which would
    // otherwise turn into 4294967295.
    return static_cast<std::uint32_t>(std::max(dlg.m_values[0], 1));
}

} // namespace vl::dialogs
