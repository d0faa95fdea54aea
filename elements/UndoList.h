#pragma once
// CUndoList: a document's history of undo steps, oldest first, with the position of the step executed
// last. Pushing a step drops the redo tail. Every push, undo and redo counts one change toward autosave:
// the list's own count, and the document's recovery copy when the document holds a score. A step may say
// which one layout line it changed, so that taking it back or running it again lays out just that line.

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <memory>
#include <vector>

class COperation;
class IScoreHost;

// What counts a document's changes toward its recovery copy; the document answers for its autosaver.
class IAutosaveCounter
{
public:
    virtual ~IAutosaveCounter() = default;
    virtual void CountChange() = 0;
};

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

    // The document whose changes the list counts; none by default.
    void SetDocument(IScoreHost* document) { m_document = document; }
    IScoreHost* GetDocument() const { return m_document; }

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
    // Empties the list box and fills it with those names, in that order. Any list with ResetContent and
    // AddString will do, so the history needs no window class.
    template <class ListBox> void FillListBox(ListBox* listBox, UINT command) const
    {
        if (!listBox)
            return;
        listBox->ResetContent();
        for (const CString& name : GetStepNames(command))
            listBox->AddString(name);
    }
    // Changes counted toward autosave.
    int GetChangeCount() const { return m_changes; }

    // The one layout line a step changed, when its edit laid out that line alone: the part's id and the
    // ids of the line's systems in order. Empty systems: the step may reach the whole layout.
    struct LineReach
    {
        std::uint32_t partId = 0;
        std::vector<std::uint32_t> systemIds;
    };
    // Notes the line of the step just pushed (the newest, with nothing to redo); otherwise nothing.
    void SetLineOfNewestStep(LineReach line);
    // The line of the step Undo takes back next, and of the step Redo runs next.
    const LineReach& GetLineOfUndo() const;
    const LineReach& GetLineOfRedo() const;

private:
    struct Step
    {
        std::unique_ptr<COperation> group;
        LineReach line;
    };
    void commitMidi();
    void CountChange();
    const LineReach& lineAt(int index) const;

    std::vector<Step> m_groups;
    int m_position = 0; // steps executed; 0 is the head
    int m_changes = 0;
    IScoreHost* m_document = nullptr;
};
