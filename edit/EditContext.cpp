/*
 * Carries out what follows an edit in a measure and brackets a command in an undo step. Both work
 * through the context's transaction and accept a null one: the step then does nothing, while
 * followUp still rebuilds and respaces, passing the null on. Beams come before spacing, because
 * the choice of respacing depends on whether they were rebuilt.
 */
#include "edit/EditContext.h"

#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/System.h"

namespace vl::edit {

void CEditContext::followUp(CMeasure* measure, bool beams, Respace respace, EventTimes times) const
{
    if (!measure)
        return;
    const bool rebeamed = beams && m_modes.autoBeaming;
    if (rebeamed)
        measure->RebuildBeams(m_transaction);
    if (m_modes.autoSpacing) {
        // Auto spacing overrides the `respace` argument, so even Respace::none respaces the system
        // here.
        if (CSystem* system = measure->GetSystem(); system && times == EventTimes::current && !rebeamed)
            system->RespaceAtCurrentTimes(m_transaction);
        else if (system)
            system->Respace(m_transaction);
    } else if (respace == Respace::always || (respace == Respace::tablatureOnly && measure->IsTablature())) {
        measure->RespaceSystem(m_transaction);
    }
}

std::uint32_t CEditContext::newObjectId() const
{
    return m_transaction ? m_transaction->NewObjectId() : 0;
}

CEditStep::CEditStep(const CEditContext& context, UINT nameId) : m_transaction(context.transaction())
{
    if (m_transaction)
        m_transaction->Begin(nameId);
}

CEditStep::~CEditStep()
{
    // A command may have cancelled the step (Cancel closes every level); then there is nothing to end.
    if (m_transaction && m_transaction->GetNestingLevel() > 0)
        m_transaction->End();
}

} // namespace vl::edit
