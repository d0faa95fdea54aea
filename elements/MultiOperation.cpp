#include "elements/MultiOperation.h"

#include "platform/core/Log.h"

#include <utility>

CMultiOperation::CMultiOperation(UINT nameId)
{
    SetNameId(nameId);
}

CMultiOperation::CMultiOperation(const CString& name)
{
    SetName(name);
}

void CMultiOperation::Add(COperation* operation)
{
    operation->Reset();
    std::size_t older = 0;
    if (operation->GetMergeKind() != 0) {
        // The latest child that can absorb it; only children of the same key can.
        std::size_t& latest = m_latestOfKey[operation->GetMergeKey()];
        for (std::size_t index = latest; index != 0; index = m_olderOfKey[index - 1]) {
            COperation& child = *m_children[index - 1];
            if (child.CanMerge(*operation)) {
                child.Merge(operation);
                child.Reset();
                return;
            }
        }
        older = std::exchange(latest, m_children.size() + 1);
    }
    m_olderOfKey.push_back(older);
    m_children.emplace_back(operation);
}

bool CMultiOperation::Execute()
{
    for (size_t i = 0; i < m_children.size(); ++i) {
        const bool done = m_children[i]->Execute();
        m_children[i]->Reset();
        if (done)
            continue;
        VL_LOG_WARNING("undo step: operation %zu of %zu failed; the step is taken back", i + 1, m_children.size());
        for (size_t j = i; j-- > 0;) {
            std::unique_ptr<COperation> inverse(m_children[j]->CreateInverse());
            if (!inverse || !inverse->Execute())
                VL_LOG_ERROR("undo step: operation %zu could not be taken back", j + 1);
        }
        return false;
    }
    return true;
}

COperation* CMultiOperation::CreateInverse() const
{
    CString name;
    name.Format("%s - inverted", GetName().c_str());
    auto inverse = std::make_unique<CMultiOperation>(name);
    for (auto child = m_children.rbegin(); child != m_children.rend(); ++child) {
        COperation* childInverse = (*child)->CreateInverse();
        if (!childInverse)
            return nullptr;
        inverse->Add(childInverse);
    }
    return inverse.release();
}
