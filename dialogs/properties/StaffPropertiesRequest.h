#pragma once
// The staff dialog of a properties-mode click on a staff: filled from the row's staff (name, drum set,
// the type its first measure shows), answered with the properties for the edit layer, or nothing on
// Cancel.

#include "edit/StaffCommands.h"

#include <optional>

class CLineStaff;
class CWnd;

namespace vl::dialogs {

class StaffPropertiesRequest
{
public:
    explicit StaffPropertiesRequest(CWnd* parent) : m_parent(parent) {}

    // `keepLineWidths` is the document's to say: the cursor sets it.
    std::optional<vl::edit::StaffProperties> ask(const CLineStaff& row) const;

private:
    CWnd* m_parent;
};

} // namespace vl::dialogs
