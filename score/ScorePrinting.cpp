/*
 * Builds one drawing context with the geometry of the score's parts registered in it, then draws
 * single pages through that context, each between its own BeginDraw and EndDraw.
 */
#include "score/ScorePrinting.h"

#include "render/ScoreDrawContext.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/layout/LayoutPage.h"

namespace vl {

std::unique_ptr<CScoreDrawContext> createPrintContext(CScore& score, int dpi, const IPropertiesOwner* program)
{
    auto context = std::make_unique<CScoreDrawContext>(&score.GetTextStyles());
    context->SetProgramSettings(program);
    // A dpi of zero or below falls back to 600, so the zoom is never worked out from a resolution
    // that isn't positive.
    context->SetZoom(CScoreDrawContext::PrinterZoom(dpi > 0 ? dpi : 600));
    // Printing lays every page at the origin.
    context->Reset(4);
    for (int i = 0; i < score.GetPartCount(); ++i)
        if (CPart* part = score.GetPart(i))
            part->RegisterGeometry(*context);
    return context;
}

bool printScorePage(CScore& score, CScoreDrawContext& context, CDC* dc, int index, bool colours,
                    bool rehearsalLetters)
{
    CLayoutPage* page = score.GetPage(index);
    if (!page || !dc)
        return false;
    context.BeginDraw(dc, !colours, true);
    context.SetRehearsalMarkStyle(rehearsalLetters);
    page->Draw(context, nullptr, 0);
    context.EndDraw();
    return true;
}

} // namespace vl
