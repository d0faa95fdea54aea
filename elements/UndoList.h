#pragma once
// CUndoList: a document's history of undo steps, oldest first, with the position of the step executed
// last. Pushing a step drops the redo tail. Every push, undo and redo counts one change toward autosave.

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <memory>
#include <vector>

class COperation;

class CUndoList
{
public:
    // Commands whose drop-down lists the steps.
    static constexpr UINT kUndoCommand = 57643;
    static constexpr UINT kRedoCommand = 57644;
    static constexpr int kMaxListedSteps = 1000;

    CUndoList();
    CUndoList(const CUndoList&) = delete;
    CUndoList& operator=(const CUndoList&) = delete;
    ~CUndoList();

    void Push(COperation* group);
    // Takes back the step at the position; false when there is none or it could not be taken back (the
    // model is then as it was and the position stays).
    bool Undo();
    // Runs the step after the position again; false when there is none or it failed (nothing changed).
    bool Redo();
    bool CanUndo() const { return m_position > 0; }
    bool CanRedo() const { return m_position < static_cast<int>(m_groups.size()); }
    int GetUndoCount() const { return m_position; }
    int GetRedoCount() const { return static_cast<int>(m_groups.size()) - m_position; }
    // The names of the steps a drop-down offers for the command, the next one to undo or redo first, at
    // most 1000.
    std::vector<CString> GetStepNames(UINT command) const;
    // Changes counted toward autosave.
    int GetChangeCount() const { return m_changes; }

private:
    std::vector<std::unique_ptr<COperation>> m_groups;
    int m_position = 0; // steps executed; 0 is the head
    int m_changes = 0;
};
