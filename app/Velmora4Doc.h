#pragma once
// CVelmora4Doc: a score document. It owns the score, its MIDI song, the undo history, the transaction
// every edit runs in and the counter from which new objects draw their ids.

#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "platform/docview/Document.h"

#include <cstdint>
#include <memory>

class CMidi;
class CScore;

class CVelmora4Doc : public CDocument
{
    DECLARE_DYNCREATE(CVelmora4Doc)
public:
    CVelmora4Doc();
    ~CVelmora4Doc() override;

    CScore* GetScore() const { return m_score.get(); }
    CMidi* GetMidi() const { return m_midi.get(); }
    CUndoList& GetUndoList() { return m_undoList; }
    CUndoTransaction& GetTransaction() { return m_transaction; }
    std::uint32_t* GetIdCounter() { return &m_idCounter; }

private:
    std::unique_ptr<CScore> m_score;
    std::unique_ptr<CMidi> m_midi;
    CUndoList m_undoList;
    std::uint32_t m_idCounter = 0;
    CUndoTransaction m_transaction;
};
