#pragma once
// COperation: one undoable change. It carries where its target lies (as object ids), the new value and
// enough of the old one to build its own inverse; it resolves its target each time it runs.
// CAtomOperation: a single change bound to a document.

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <cstdint>

class CScore;
class IScoreHost;

class COperation
{
public:
    COperation() = default;
    COperation(const COperation&) = delete;
    COperation& operator=(const COperation&) = delete;
    virtual ~COperation() = default;

    // A new operation that takes this one back.
    virtual COperation* CreateInverse() const = 0;
    // Applies the change; false (nothing changed) when the target is gone or refuses.
    virtual bool Execute() = 0;
    // Whether this operation can absorb the later one (a drag continuing where it ended).
    virtual bool CanMerge(const COperation&) const { return false; }
    // Takes over the later operation's new value and deletes it.
    virtual void Merge(COperation* other) { delete other; }
    // Forgets what the last run resolved, so the next run finds its target again by id.
    virtual void Reset() {}
    // Binds the operation to the document of the transaction that runs it and, for a score operation, to
    // the score that transaction builds aside (when it names one). An operation bound to nothing ignores it.
    virtual void BindToTransaction(IScoreHost* /*document*/, CScore* /*scoreOverride*/) {}
    // Operations that can merge have equal keys, so a step finds a merge partner without trying every
    // earlier operation.
    virtual std::uint64_t GetMergeKey() const { return static_cast<std::uint32_t>(m_mergeKind); }

    const CString& GetName() const { return m_name; }
    UINT GetNameId() const { return m_nameId; }
    std::int32_t GetMergeKind() const { return m_mergeKind; }

protected:
    void SetName(const CString& name) { m_name = name; }
    void SetNameId(UINT id) { m_nameId = id; }
    void SetMergeKind(std::int32_t kind) { m_mergeKind = kind; }

private:
    CString m_name;
    UINT m_nameId = 0;
    std::int32_t m_mergeKind = 0; // 0: never merges
};

class CAtomOperation : public COperation
{
public:
    virtual void SetDocument(IScoreHost* document) = 0;
    void BindToTransaction(IScoreHost* document, CScore* /*scoreOverride*/) override
    {
        SetDocument(document);
    }
    // Same merge kind (not 0); the locator classes compare their targets as well.
    virtual bool IsSameTarget(const CAtomOperation& other) const
    {
        return GetMergeKind() != 0 && GetMergeKind() == other.GetMergeKind();
    }
};
