/*
 * Runs the head finder on a rectangle of a stave, adds the heads not yet held to a list, passes
 * the finder's results on to the stemless groups when there are any, and sets the rectangle to the
 * bounds of the heads.
 */
#include "recognition/symbols/WholeNoteRecognizer.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/symbols/StemlessGroups.h"

#include <algorithm>
#include <cstdint>

bool CWholeNoteRecognizer::Accept(TRect32& rect, int stave)
{
    // Clamping works on a copy, so a refused rectangle goes back to the caller unchanged.
    TRect32 page = rect;
    m_runs.ClampRect32ToPage(page);
    if (page.right <= page.left || page.bottom <= page.top)
        return false;
    TRect16 blob;
    SetRect16(blob, page.left, page.top, page.right, page.bottom);
    if (!m_finder.FindStemlessHeads(blob, stave))
        return false;
    // The inverted extremes let the first head set all four sides; at least one head is certain
    // here.
    TRect32 heads{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int h = 0; h < m_finder.GetFoundCount(); ++h) {
        const TRect16& r = m_finder.GetHead(h);
        const int position = m_finder.GetPosition(h);
        // A head whose ring the zone search cut into two blobs is found from both: it is kept once.
        const bool held = std::any_of(m_heads.begin(), m_heads.end(), [&](const TStemlessHead& o) {
            return o.stave == stave && o.position == position && o.rect.left < r.right && r.left < o.rect.right &&
                   o.rect.top < r.bottom && r.top < o.rect.bottom;
        });
        if (!held)
            m_heads.push_back(TStemlessHead{stave, r, position, m_finder.LedgerCount()});
        heads = TRect32{std::min<int>(heads.left, r.left), std::min<int>(heads.top, r.top),
                        std::max<int>(heads.right, r.right), std::max<int>(heads.bottom, r.bottom)};
    }
    if (m_groups)
        m_groups->AddSymbolHeads(stave, m_finder);
    rect = heads;
    return true;
}
