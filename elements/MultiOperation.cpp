/*
 * Gathers operations into one step, runs them in order and builds the step that reverses them. An
 * added operation is first offered to the earlier children of its merge key, newest first, and is
 * appended only when none can absorb it. A failed run and an undo both rest on the children's own
 * inverses, applied from the last child back to the first.
 */
#include "elements/MultiOperation.h"

#include "platform/core/Log.h"

#include <algorithm>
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
        std::size_t& latest = LatestOfKey(operation->GetMergeKey());
        // With children of keys A, B, A the chain for A starts at 3, goes on to 1 and ends at 0.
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
    // Pushed for operations that never merge too, so that both vectors keep the same index.
    m_olderOfKey.push_back(older);
    m_children.emplace_back(operation);
}

std::size_t& CMultiOperation::LatestOfKey(std::uint64_t key)
{
    const auto slotOf = [this](std::uint64_t wanted) -> std::pair<std::uint64_t, std::size_t>& {
        const std::size_t mask = m_latestOfKey.size() - 1;
        std::size_t at = static_cast<std::size_t>((wanted * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        while (m_latestOfKey[at].second != 0 && m_latestOfKey[at].first != wanted)
            at = (at + 1) & mask;
        return m_latestOfKey[at];
    };
    // Growing comes before the lookup because it would invalidate the returned reference. The size
    // stays a power of two for the mask, and half the slots stay free so that probing ends: with 8
    // keys in 16 slots the next call doubles the table.
    if ((m_keyCount + 1) * 2 > m_latestOfKey.size()) {
        std::vector<std::pair<std::uint64_t, std::size_t>> old(
            std::max<std::size_t>(16, m_latestOfKey.size() * 2));
        old.swap(m_latestOfKey);
        for (const auto& slot : old)
            if (slot.second != 0)
                slotOf(slot.first) = slot;
    }
    auto& slot = slotOf(key);
    if (slot.second == 0) {
        slot.first = key;
        ++m_keyCount;
    }
    return slot.second;
}

bool CMultiOperation::Execute()
{
    for (size_t i = 0; i < m_children.size(); ++i) {
        const bool done = m_children[i]->Execute();
        m_children[i]->Reset();
        if (done)
            continue;
        VL_LOG_WARNING("undo step: operation %zu of %zu failed; the step is taken back", i + 1, m_children.size());
        // The failing child gets no inverse, so it must have left nothing changed itself. An
        // inverse that fails is logged and the older ones still run.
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
        // One child without an inverse makes the whole step irreversible; the inverses gathered so
        // far are freed with the unfinished step.
        if (!childInverse)
            return nullptr;
        inverse->Add(childInverse);
    }
    return inverse.release();
}
