#include "app/Velmora4Doc.h"

#include "midi/Midi.h"
#include "score/Score.h"

IMPLEMENT_DYNCREATE(CVelmora4Doc, CDocument)

CVelmora4Doc::CVelmora4Doc()
    : m_score(std::make_unique<CScore>()), m_midi(std::make_unique<CMidi>()),
      m_transaction(this, &m_undoList, &m_idCounter)
{
    m_score->SetDocument(this);
}

CVelmora4Doc::~CVelmora4Doc() = default;
