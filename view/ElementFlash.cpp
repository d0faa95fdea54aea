/*
 * Marks one element at a time as flashed and, when a period is set, starts a view timer for it. A
 * new flash first ends the one before. The element is looked up again by id when needed, and m_on
 * tells whether that id counts. typeFret edits the flashed note and flashes it anew, which also
 * restarts the period.
 */
#include "view/ElementFlash.h"

#include "edit/ElementLookup.h"
#include "elements/TabulatureNoteChunk.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/msg/Messages.h"
#include "view/Velmora4View.h"

#include <algorithm>

namespace vl::view {

ElementFlash::~ElementFlash()
{
    if (CChunk* element = m_on && m_score ? vl::edit::findElement(*m_score, m_id) : nullptr)
        element->SetFlash(0);
    if (hasWindow())
        m_view->KillTimer(kTimer);
}

bool ElementFlash::hasWindow() const
{
    return m_view && m_view->GetSafeHwnd();
}

void ElementFlash::flash(CChunk* element, bool inserted)
{
    end();
    if (!element)
        return;
    element->SetFlash(inserted ? 1 : 2);
    m_id = element->GetId();
    m_on = true;
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    const int seconds = program ? program->GetPrefInt(kPrefSeconds) : 0;
    // The limit of 3600 seconds keeps the product at 3,600,000 at most, well inside a UINT. Zero
    // or a negative preference gives period 0, and then no timer starts.
    m_period = seconds > 0 ? static_cast<UINT>(std::min(seconds, 3600)) * 1000u : 0u;
    if (hasWindow()) {
        if (m_period != 0)
            m_view->SetTimer(kTimer, m_period, nullptr);
        m_view->Invalidate(TRUE);
    }
}

void ElementFlash::end()
{
    if (!m_on)
        return;
    // flashed() may find the element gone and clear m_on itself; the timer still has to stop and
    // the view to repaint, so the steps below run either way.
    if (CChunk* element = flashed()) {
        element->SetFlash(0);
        if (auto* note = dynamic_cast<CTabulatureNoteChunk*>(element))
            note->SetEntryState(0);
    }
    m_on = false;
    m_id = 0;
    m_period = 0;
    if (hasWindow()) {
        m_view->KillTimer(kTimer);
        m_view->Invalidate(TRUE);
    }
}

CChunk* ElementFlash::flashed()
{
    if (!m_on)
        return nullptr;
    CChunk* element = m_score ? vl::edit::findElement(*m_score, m_id) : nullptr;
    if (!element) {
        m_on = false;
        m_id = 0;
    }
    return element;
}

CTabulatureNoteChunk* ElementFlash::typeFret(UINT key, CUndoTransaction* transaction)
{
    auto* note = dynamic_cast<CTabulatureNoteChunk*>(flashed());
    if (!note)
        return nullptr;
    if (key >= '0' && key <= '9')
        note->TypeFretDigit(transaction, static_cast<int>(key - '0'));
    else if (key == VK_DELETE || key == VK_BACK)
        note->DeleteFretDigit(transaction);
    else {
        end();
        return nullptr;
    }
    // Flashing again ends the flash first, which clears the entry state the typing goes on with.
    const std::int32_t entry = note->GetEntryState();
    flash(note, false);
    note->SetEntryState(entry);
    return note;
}

} // namespace vl::view
