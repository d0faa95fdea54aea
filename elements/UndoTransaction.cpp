/*
 * Gathers the operations of one edit into a group while tracking nested levels. Execute runs each
 * operation before adding it, so the group holds only what succeeded. The outermost End hands the
 * group to the undo list, whereas Cancel executes its inverse. A thread-local pointer names the
 * open transaction, and each transaction remembers the one it displaced so that closing restores
 * it.
 */
#include "elements/UndoTransaction.h"

#include "elements/MultiOperation.h"
#include "elements/UndoList.h"
#include "host/ScoreHost.h"
#include "midi/MidiElementTwins.h"
#include "platform/core/Log.h"

#include <utility>

namespace {

thread_local CUndoTransaction* g_open = nullptr;

} // namespace

CUndoTransaction::CUndoTransaction(IScoreHost* document, CUndoList* undoList, std::uint32_t* idCounter)
    : m_document(document), m_undoList(undoList), m_counter(idCounter)
{
    if (!m_counter) {
        m_ownCounter = std::make_unique<std::uint32_t>(0);
        m_counter = m_ownCounter.get();
    }
}

CUndoTransaction::~CUndoTransaction()
{
    if (m_group)
        VL_LOG_WARNING("undo transaction destroyed while open; its edits stay applied unrecorded");
    if (g_open == this)
        g_open = m_outer;
}

CUndoTransaction* CUndoTransaction::GetOpen()
{
    return g_open;
}

void CUndoTransaction::Begin(UINT nameId)
{
    if (++m_level == 1) {
        // Runs before the group exists and before this transaction becomes the open one, so
        // GetOpen still returns the outer one here.
        if (m_document)
            m_document->PrepareForEdit();
        m_group = std::make_unique<CMultiOperation>(nameId);
        m_outer = std::exchange(g_open, this);
    }
}

bool CUndoTransaction::Execute(COperation* operation)
{
    // Takes ownership at once, so each early return deletes the operation.
    std::unique_ptr<COperation> owned(operation);
    if (!owned || !m_group)
        return false;
    owned->BindToTransaction(m_document, m_scoreOverride);
    if (!owned->Execute())
        return false;
    m_group->Add(owned.release());
    return true;
}

void CUndoTransaction::End()
{
    if (m_level == 0) {
        VL_LOG_WARNING("undo transaction: End without an open level is ignored");
        return;
    }
    // After two Begins, the first End lowers the level to 1 and returns; the second reaches 0 and
    // commits.
    if (--m_level > 0)
        return;
    if (g_open == this)
        g_open = m_outer;
    std::unique_ptr<CMultiOperation> group = std::move(m_group);
    // An empty group is not pushed, so an edit that executed nothing leaves the redo tail intact.
    if (group && group->GetCount() > 0 && m_undoList)
        m_undoList->Push(group.release());
    // The edit plays from now on.
    if (m_document)
        CommitMidiTwinOf(m_document->GetScore());
}

void CUndoTransaction::Cancel()
{
    if (m_level > 1)
        VL_LOG_WARNING("undo transaction: cancelled from an inner level; the whole edit is taken back");
    // Zero at any depth, so the callers' outstanding End calls take the ignored branch.
    m_level = 0;
    if (g_open == this)
        g_open = m_outer;
    std::unique_ptr<CMultiOperation> group = std::move(m_group);
    if (!group)
        return;
    // The group has already left the member, so the transaction no longer counts as open while the
    // inverse runs.
    std::unique_ptr<COperation> inverse(group->CreateInverse());
    if (!inverse || !inverse->Execute())
        VL_LOG_ERROR("undo transaction: the cancelled edit could not be taken back");
    if (m_document)
        CommitMidiTwinOf(m_document->GetScore());
}

// The counter holds the last id given: from 0 the first id is 1, and after 0xFFFFFFFF the next is
// 1 again.
std::uint32_t CUndoTransaction::NewObjectId()
{
    // 0 names no object: a counter that wraps skips it.
    if (++*m_counter == 0)
        ++*m_counter;
    return *m_counter;
}
