#pragma once
// The dialogs of the commands over the whole part: the score header, Go To, empty pages at the end,
// Format Score, Unify Signatures, Page Setup and a new part's settings. Each is filled from the part's
// current values and answers with values for the edit layer, or nothing on Cancel. The read halves are public
// so that a job can be driven from a dialog's values without showing it.

#include "edit/PartCommands.h"
#include "score/records/NewScoreSettings.h"
#include "score/records/PageTemplate.h"
#include "score/records/SystemTemplateTable.h"

#include <array>
#include <cstdint>
#include <optional>

class CFormatScoreDlg;
class CLayoutLine;
class CPart;
class CScore;
class CUnifyScoreDlg;
class CWnd;

namespace vl::dialogs {

// Unify Signatures' choices; the spacing reference is the part's first system or the first of the
// cursor's line.
struct UnifyChoice
{
    vl::edit::UnifyChoices choices;
    bool spacing = false;
    bool spacingFromFirstSystem = false;

    // The choices with the spacing reference found where the cursor stands (without a line: the part's
    // first system).
    vl::edit::UnifyChoices at(const CPart& part, const CLayoutLine* line) const;
};

struct EmptyPages
{
    int lines = 0, measures = 0;
};

// Go To's ranges, each a part, page and measure number (1-based), and where it goes: the kind chosen
// (0 part, 1 page, 2 measure), its number and whether in a new window.
struct GoToRange
{
    std::array<int, 3> lower{}, upper{}, current{};
    bool offerNewView = false;
};

struct GoToChoice
{
    int kind = 0, number = 0;
    bool newView = false;
};

// Page Setup's answer: the templates for the part (with `allParts` every part's paper and fixed
// templates), whether widths survive, and whether it closed by Apply (the view stays in full-page display).
struct PageSetup
{
    CPageTemplateSet templates;
    bool keepWidths = true;
    bool allParts = false;
    bool applied = false;
};

// The new part's settings, staff layout and page templates.
struct NewPart
{
    CNewScoreSettings settings;
    CSystemStaffLayout layout;
    CPageTemplateSet templates;
};

class ScoreCommandRequest
{
public:
    explicit ScoreCommandRequest(CWnd* parent) : m_parent(parent) {}

    std::optional<vl::edit::ScoreHeader> header(const vl::edit::ScoreHeader& current) const;
    // Starts from the current page's lines and the current line's measures.
    std::optional<EmptyPages> emptyPages(const EmptyPages& current) const;
    // Lengths in the program's units (inches or centimetres).
    std::optional<vl::edit::FormatChoices> formatScore(const vl::edit::FormatStart& start) const;
    std::optional<GoToChoice> goTo(const GoToRange& range) const;
    // Parts and pages of the score and bars of the part to choose from, starting where the cursor stands
    // (its part and page indices in the score, the first bar of its line); no new view offered.
    static GoToRange goToRangeOf(const CScore& score, const CPart& part, const CLayoutLine& line,
                                 int partIndex, int pageIndex);
    std::optional<PageSetup> pageSetup(const CPageTemplateSet& templates, int partCount,
                                       bool keepWidths) const;
    std::optional<NewPart> newPart(const CScore& score) const;
    // The dialog's "do not launch" box goes to the program's preference however it closes.
    std::optional<UnifyChoice> unifyScore() const;

    static vl::edit::FormatChoices formatChoicesOf(const CFormatScoreDlg& dialog);
    static UnifyChoice unifyChoiceOf(const CUnifyScoreDlg& dialog);

private:
    CWnd* m_parent;
};

} // namespace vl::dialogs
