#pragma once
// CUndoTransaction: the scope of one user edit. Begin and End nest; the outermost Begin opens a group that
// collects the operations executed until the outermost End commits it to the undo list as one step.
// Without an undo list the operations still run but nothing is recorded; element change functions ask
// KeepsUndo to choose between an operation and the direct setter.

#include "platform/core/Types.h"

#include <cstdint>
#include <memory>

class CMultiOperation;
class COperation;
class CScore;
class CUndoList;
class IScoreHost;

class CUndoTransaction
{
public:
    // Without a counter the transaction keeps one of its own, starting at 0.
    CUndoTransaction(IScoreHost* document, CUndoList* undoList, std::uint32_t* idCounter);
    CUndoTransaction(const CUndoTransaction&) = delete;
    CUndoTransaction& operator=(const CUndoTransaction&) = delete;
    ~CUndoTransaction();

    // Opens one level; the outermost names the undo step by a string-table id, after its document has
    // prepared for the edit (IScoreHost::PrepareForEdit).
    void Begin(UINT nameId);
    // Runs the operation in the open group and keeps it there (merged into an earlier one where it
    // continues it). False, and the operation deleted, when no group is open or the operation fails.
    bool Execute(COperation* operation);
    // Closes one level; the outermost commits a non-empty group to the undo list. An End without a Begin
    // is logged and ignored.
    void End();
    // Takes back everything executed in the open group and closes every level. The callers' remaining
    // End calls are then ignored.
    void Cancel();
    std::uint32_t NewObjectId();
    // The transaction open on this thread (between its outermost Begin and End), if any.
    static CUndoTransaction* GetOpen();

    bool KeepsUndo() const { return m_undoList != nullptr; }
    bool IsOpen() const { return m_group != nullptr; }
    int GetNestingLevel() const { return m_level; }
    IScoreHost* GetDocument() const { return m_document; }
    std::uint32_t* GetIdCounter() const { return m_counter; }
    CUndoList* GetUndoList() const { return m_undoList; }
    // When set, score operations run in this score instead of the document's (a score being built aside).
    void SetScoreOverride(CScore* score) { m_scoreOverride = score; }
    CScore* GetScoreOverride() const { return m_scoreOverride; }

private:
    int m_level = 0;
    // The transaction that was open on this thread when this one opened.
    CUndoTransaction* m_outer = nullptr;
    IScoreHost* m_document;
    CScore* m_scoreOverride = nullptr;
    std::unique_ptr<CMultiOperation> m_group;
    CUndoList* m_undoList;
    std::uint32_t* m_counter;
    std::unique_ptr<std::uint32_t> m_ownCounter;
};
