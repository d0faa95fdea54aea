/*
 * Reads and writes the rectangle as a 16-bit page index followed by four 32-bit edges.
 */
#include "score/RecogRect.h"

#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

void CRecogRect::Read(CScoreReadStream& stream)
{
    // Edges from an earlier read must not survive a record that has no page and so ends early.
    Reset();
    m_page = static_cast<std::int16_t>(stream.ReadU16());
    if (m_page == -1)
        return;
    // Stored left, right, top, bottom.
    auto sides = stream.ReadFields(16);
    m_left = sides.U32();
    m_right = sides.U32();
    m_top = sides.U32();
    m_bottom = sides.U32();
}

void CRecogRect::Write(CScoreWriteStream& stream) const
{
    stream.Write(m_page);
    if (m_page == -1)
        return;
    stream.Write(m_left);
    stream.Write(m_right);
    stream.Write(m_top);
    stream.Write(m_bottom);
}
