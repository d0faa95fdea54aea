/*
 * Puts a yes-or-no question to the user unless a document preference has switched it off, and
 * returns no value when nothing was asked. The message's check box clears that preference for
 * later calls.
 */
#include "dialogs/AutoTupletRequest.h"

#include "host/settings/PropertiesOwner.h"
#include "platform/dlg/CheckedMessageBox.h"

namespace vl::dialogs {

namespace {

// The question's caption and its check box.
constexpr UINT IDS_AUTO_TUPLETS_CAPTION = 25130, IDS_AUTO_TUPLETS_STOP = 25131;

} // namespace

std::optional<bool> AutoTupletRequest::ask(IPropertiesOwner* document, const CString& question) const
{
    if (!document || !document->GetPreferences() || !document->GetPrefBool(kPrefSuggest))
        return std::nullopt;
    bool stop = false;
    const int answer =
        MessageBoxWithCheck(m_owner, question, CString::Load(IDS_AUTO_TUPLETS_CAPTION),
                            MB_YESNO | MB_ICONQUESTION, CString::Load(IDS_AUTO_TUPLETS_STOP), stop);
    // The check box counts with either answer, and this call still returns the answer given.
    if (stop)
        document->SetPrefBool(kPrefSuggest, false);
    return answer == IDYES;
}

} // namespace vl::dialogs
