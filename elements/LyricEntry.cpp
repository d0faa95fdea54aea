#include "elements/LyricEntry.h"

#include "render/ScoreDrawContext.h"
#include "render/TextBlockPainter.h"
#include "score/records/ETextStyleMgr.h"
#include "score/records/TextLines.h"

std::int32_t CLyricEntry::MeasureWidth(CScoreDrawContext& context, int textStyle)
{
    m_width = 0;
    const CETextStyleMgr* styles = context.GetTextStyles();
    CDC* dc = context.GetDrawDC();
    // The hyphen and the extender are drawn between the syllables and take no room of their own.
    if (!dc || !styles || textStyle < 0 || textStyle >= styles->GetCount() || m_text.IsEmpty() ||
        IsLoneHyphen() || IsLoneExtender())
        return m_width;
    const CTextLines lines(m_text, textStyle);
    CTextBlockPainter painter(dc, &lines, styles, 100.0, true);
    m_width = painter.GetMaxLineWidth();
    return m_width;
}
