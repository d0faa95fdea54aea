#pragma once
// The highlights the score view shows at once, without a paint: the element under the pointer or in the
// selection drawn lit or plain again, and a measure's mark. The note-entry preview is inverted drawing,
// so it is erased before anything is drawn over it and drawn again after.

class CDC;
class CLayoutArea;
class CLineStaff;
class CMeasure;
class CNoteEntryPreview;
class CScoreDrawContext;
class CVelmora4View;

namespace vl::view {

class ScoreHighlights
{
public:
    ScoreHighlights(CScoreDrawContext& context, CNoteEntryPreview& preview, CVelmora4View* view)
        : m_context(context), m_preview(preview), m_view(view)
    {
    }

    /// The area's element lit or not, and drawn so against its own row; `previewRow` is where the preview
    /// stands.
    void drawArea(CLayoutArea* area, bool show, const CLineStaff* previewRow);
    /// The measure's mark set or cleared; the preview, erased, is left for its next update to draw.
    void markMeasure(CMeasure* measure, bool show, const CLineStaff* previewRow);

private:
    void togglePreview(CDC* dc, const CLineStaff* row);

    CScoreDrawContext& m_context;
    CNoteEntryPreview& m_preview;
    CVelmora4View* m_view;
};

} // namespace vl::view
