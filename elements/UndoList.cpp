/*
 * Keeps the executed steps and the redo tail in one vector split by a position: steps below it are
 * applied, steps from it on can be run again. Undo and Redo only move the position, and Push cuts
 * the tail before appending. Undo and Redo commit the MIDI twin themselves, while a pushed edit
 * gets that from the transaction's End.
 */
#include "elements/UndoList.h"

#include "elements/Operation.h"
#include "host/ScoreHost.h"
#include "midi/MidiElementTwins.h"

CUndoList::CUndoList() = default;

CUndoList::~CUndoList()
{
    // Newest first, as the redo tail is dropped.
    while (!m_groups.empty())
        m_groups.pop_back();
}

void CUndoList::CountChange()
{
    ++m_changes;
    if (!m_document || !m_document->GetScore())
        return;
    // The recovery count is optional: a document that does not implement the counter interface is
    // passed over.
    if (auto* counter = dynamic_cast<IAutosaveCounter*>(m_document))
        counter->CountChange();
}

void CUndoList::commitMidi()
{
    // What the step changed in the score plays from now on.
    if (m_document)
        CommitMidiTwinOf(m_document->GetScore());
}

void CUndoList::Push(COperation* group)
{
    CountChange();
    // With three steps and two undone, the position is 1: steps 3 and 2 are dropped, the new one
    // is appended and the position becomes 2.
    while (static_cast<int>(m_groups.size()) > m_position)
        m_groups.pop_back();
    m_groups.push_back({std::unique_ptr<COperation>(group), {}});
    m_position = static_cast<int>(m_groups.size());
}

void CUndoList::SetLineOfNewestStep(LineReach line)
{
    // Nothing to redo means the last entry is the step executed last; after an undo, back() would
    // be a different step.
    if (m_position > 0 && !CanRedo())
        m_groups.back().line = std::move(line);
}

const CUndoList::LineReach& CUndoList::lineAt(int index) const
{
    // Static because a reference is returned; its empty systems stand for the whole layout. At the
    // head, GetLineOfUndo asks for index -1 and gets this.
    static const LineReach whole;
    return index >= 0 && index < static_cast<int>(m_groups.size()) ? m_groups[static_cast<size_t>(index)].line
                                                                   : whole;
}

const CUndoList::LineReach& CUndoList::GetLineOfUndo() const
{
    return lineAt(m_position - 1);
}

const CUndoList::LineReach& CUndoList::GetLineOfRedo() const
{
    return lineAt(m_position);
}

bool CUndoList::Undo()
{
    if (!CanUndo())
        return false;
    // The inverse is built for this one undo and then discarded; the stored group stays in place
    // so that Redo can execute it again.
    std::unique_ptr<COperation> inverse(m_groups[static_cast<size_t>(m_position - 1)].group->CreateInverse());
    if (!inverse || !inverse->Execute())
        return false;
    CountChange();
    --m_position;
    commitMidi();
    return true;
}

bool CUndoList::Redo()
{
    if (!CanRedo())
        return false;
    if (!m_groups[static_cast<size_t>(m_position)].group->Execute())
        return false;
    CountChange();
    ++m_position;
    commitMidi();
    return true;
}

std::vector<CString> CUndoList::GetStepNames(UINT command) const
{
    std::vector<CString> names;
    const auto add = [&](const COperation& group) {
        CString name;
        name.LoadString(group.GetNameId());
        names.push_back(name);
        // Tested after the name is added, so the 1000th name is still listed and then the loop
        // stops.
        return static_cast<int>(names.size()) < kMaxListedSteps;
    };
    if (command == kUndoCommand) {
        for (int i = m_position - 1; i >= 0 && add(*m_groups[static_cast<size_t>(i)].group); --i) {
        }
    } else if (command == kRedoCommand) {
        for (size_t i = static_cast<size_t>(m_position); i < m_groups.size() && add(*m_groups[i].group);
             ++i) {
        }
    }
    return names;
}
