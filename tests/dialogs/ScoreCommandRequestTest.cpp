#include "dialogs/ScoreCommandRequest.h"

#include "dialogs/FormatScoreDlg.h"
#include "dialogs/layout/UnifyScoreDlg.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "tests/render/EngravedScore.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using vl::dialogs::ScoreCommandRequest;

std::int32_t scoreRequestLayoutUnits(double value, bool metric)
{
    std::int32_t units = 0;
    EXPECT_TRUE(CFormatScoreDlg::FromUnit(value, metric, units));
    return units;
}

// Format Score's choices as the dialog leaves them: lengths in layout units from the dialog's unit, the
// measures and the scale only when their boxes are ticked (a scale below the least taken as the least),
// and a length that cannot be read marks them all unread.
TEST(ScoreCommandRequest, FormatChoicesFollowTheDialogsBoxesAndUnits)
{
    for (const bool metric : {false, true}) {
        CFormatScoreDlg dialog;
        dialog.m_metric = metric;
        dialog.m_indent = 1.5;
        dialog.m_overStaff = 0.25;
        dialog.m_belowStaff = 0.5;
        dialog.m_betweenSystems = 2;
        dialog.m_setIndents = TRUE;
        dialog.m_setMeasures = TRUE;
        dialog.m_measures = 4;
        dialog.m_scaleScore = TRUE;
        dialog.m_scale = 5;
        vl::edit::FormatChoices choices = ScoreCommandRequest::formatChoicesOf(dialog);
        EXPECT_TRUE(choices.lengthsRead);
        EXPECT_EQ(choices.firstIndent, scoreRequestLayoutUnits(1.5, metric));
        EXPECT_EQ(choices.aboveStaff, scoreRequestLayoutUnits(0.25, metric));
        EXPECT_EQ(choices.belowStaff, scoreRequestLayoutUnits(0.5, metric));
        EXPECT_EQ(choices.betweenSystems, scoreRequestLayoutUnits(2, metric));
        EXPECT_TRUE(choices.setIndents);
        EXPECT_FALSE(choices.setSpacing);
        EXPECT_EQ(choices.measuresPerLine, 4);
        EXPECT_EQ(choices.scalePercent, CFormatScoreDlg::kMinScale);
        EXPECT_FALSE(choices.respaceAll);

        dialog.m_setMeasures = FALSE;
        dialog.m_scaleScore = FALSE;
        dialog.m_belowStaff = std::numeric_limits<double>::infinity();
        choices = ScoreCommandRequest::formatChoicesOf(dialog);
        EXPECT_FALSE(choices.lengthsRead);
        EXPECT_FALSE(choices.measuresPerLine.has_value());
        EXPECT_FALSE(choices.scalePercent.has_value());
    }
}

// Unify's choices keep the dialog's key and spacing bases; the spacing's reference system is left for
// the caller to find.
TEST(ScoreCommandRequest, UnifyChoiceKeepsTheBases)
{
    struct Case
    {
        int keyBasis, unifySpacing, spacingBasis;
        bool byFirstMeasure, spacing, fromFirstSystem;
    };
    const Case cases[] = {
        {CUnifyScoreDlg::kKeyFirstMeasure, FALSE, CUnifyScoreDlg::kSpacingActiveSystem, true, false, false},
        {CUnifyScoreDlg::kKeyTopmostStaff, TRUE, CUnifyScoreDlg::kSpacingActiveSystem, false, true, false},
        {CUnifyScoreDlg::kKeyFirstMeasure, TRUE, CUnifyScoreDlg::kSpacingFirstSystem, true, true, true},
    };
    for (const Case& c : cases) {
        CUnifyScoreDlg dialog;
        dialog.m_keyBasis = c.keyBasis;
        dialog.m_unifySpacing = c.unifySpacing;
        dialog.m_spacingBasis = c.spacingBasis;
        dialog.m_unifyClefs = TRUE;
        const vl::dialogs::UnifyChoice choice = ScoreCommandRequest::unifyChoiceOf(dialog);
        EXPECT_EQ(choice.choices.keysByFirstMeasure, c.byFirstMeasure);
        EXPECT_EQ(choice.spacing, c.spacing);
        EXPECT_EQ(choice.spacingFromFirstSystem, c.fromFirstSystem);
        EXPECT_TRUE(choice.choices.keys);
        EXPECT_TRUE(choice.choices.clefs);
        EXPECT_FALSE(choice.choices.times);
        EXPECT_EQ(choice.choices.spacingReference, nullptr);
    }
}

} // namespace

// Go To offers the score's parts and pages and the part's bars, starting from the cursor's part and page
// and the first bar of its line.
TEST(ScoreCommandRequest, GoToRangeRunsOverTheScoreAndStartsWhereTheCursorStands)
{
    vl::test::EngravedScore s(3, 40);
    s.begin();
    for (int y = 0; y < s.grid().GetSystemCount(); ++y)
        s.note(0, y, 60 + y % 7, 0.0, vl::test::kWholeMask);
    s.end();
    s.layOut();
    CScore& score = *s.document.GetScore();
    ASSERT_GE(score.GetPageCount(), 2);
    const CLayoutLine& line = *score.GetPage(1)->GetLine(1);
    const vl::dialogs::GoToRange range = ScoreCommandRequest::goToRangeOf(score, *s.part, line, 0, 1);
    const CSystemManager& grid = s.grid();
    EXPECT_EQ(range.lower, (std::array<int, 3>{1, 1, grid.GetSystem(0)->GetBarNumber()}));
    EXPECT_EQ(range.upper, (std::array<int, 3>{1, score.GetPageCount(),
                                               grid.GetSystem(grid.GetSystemCount() - 1)->GetBarNumber()}));
    EXPECT_EQ(range.current, (std::array<int, 3>{1, 2, line.GetFirstSystem()->GetBarNumber()}));
    EXPECT_GT(range.current[2], range.lower[2]);
    EXPECT_FALSE(range.offerNewView);
}

// Unify's spacing reference: the part's first system, or the first of the cursor's line (the part's first
// without a line); none when spacing is not unified.
TEST(ScoreCommandRequest, UnifySpacingTakesTheFirstSystemOrTheLines)
{
    vl::test::EngravedScore s(1, 40);
    s.begin();
    for (int y = 0; y < s.grid().GetSystemCount(); ++y)
        s.note(0, y, 60, 0.0, vl::test::kWholeMask);
    s.end();
    s.layOut();
    const CLayoutLine& line = *s.document.GetScore()->GetPage(0)->GetLine(1);
    ASSERT_NE(line.GetFirstSystem(), s.grid().GetSystem(0));
    const struct
    {
        bool spacing, fromFirst;
        const CLayoutLine* line;
        const CSystem* reference;
    } cases[] = {
        {false, false, &line, nullptr},
        {true, true, &line, s.grid().GetSystem(0)},
        {true, false, &line, line.GetFirstSystem()},
        {true, false, nullptr, s.grid().GetSystem(0)},
    };
    for (const auto& c : cases) {
        vl::dialogs::UnifyChoice choice;
        choice.choices.clefs = true;
        choice.spacing = c.spacing;
        choice.spacingFromFirstSystem = c.fromFirst;
        const vl::edit::UnifyChoices found = choice.at(*s.part, c.line);
        EXPECT_EQ(found.spacingReference, c.reference) << c.spacing << c.fromFirst;
        EXPECT_TRUE(found.clefs);
    }
}
