#pragma once
// A document of the model alone: a score, the counter new objects draw their ids from, an undo list and
// the transaction that fills it. Tests of edits that need no application build their grids on it.

#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "host/ScoreHost.h"
#include "score/Score.h"

#include <cstdint>
#include <memory>

namespace vl::test {

class ModelDocument : public IScoreHost
{
public:
    ModelDocument() = default;
    ModelDocument(const ModelDocument&) = delete;
    ModelDocument& operator=(const ModelDocument&) = delete;

    CScore* GetScore() const override { return m_score.get(); }
    std::uint32_t* GetIdCounter() override { return &m_idCounter; }
    IPropertiesOwner* GetDocumentSettings() override { return nullptr; }
    CPaletteStateRecord* GetPaletteStateRecord() override { return nullptr; }
    IMidiSongHost* GetMidiSongHost() override { return nullptr; }

    CUndoList& GetUndoList() { return m_undoList; }
    CUndoTransaction& GetTransaction() { return m_transaction; }

private:
    std::unique_ptr<CScore> m_score = std::make_unique<CScore>();
    std::uint32_t m_idCounter = 0;
    CUndoList m_undoList;
    CUndoTransaction m_transaction{this, &m_undoList, &m_idCounter};
};

} // namespace vl::test
