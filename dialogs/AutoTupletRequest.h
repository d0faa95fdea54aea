#pragma once
// The question a tuplet put twice running over beamed groups of the same rhythm raises: whether every such
// group of the staff takes it too. It is asked only while the document suggests auto tuplets, and its
// check box stops the suggestions in that document.

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <optional>

class IPropertiesOwner;

namespace vl::dialogs {

class AutoTupletRequest
{
public:
    // Document preference: suggest auto tuplets.
    static constexpr UINT kPrefSuggest = 8253;

    explicit AutoTupletRequest(HWND owner) : m_owner(owner) {}

    // Nothing when the document's settings (null: none) do not suggest auto tuplets; else whether the
    // answer was Yes. A ticked check box switches the suggestion off whatever the answer.
    std::optional<bool> ask(IPropertiesOwner* document, const CString& question) const;

private:
    HWND m_owner;
};

} // namespace vl::dialogs
