#include "view/ScoreCursor.h"

#include "score/Score.h"

void CScoreCursor::SyncWithScore()
{
    const std::uint32_t generation = m_score ? m_score->GetLayoutGeneration() : 0;
    if (generation == m_generation)
        return;
    m_generation = generation;
    m_page = nullptr;
    m_line = nullptr;
    m_row = nullptr;
}
