#pragma once
// Commands over a whole part and its score, behind the score dialogs: the header (titles, names and their
// fonts), empty pages at the end, the format and unify jobs, page templates, the automatic drum track; and
// the score's scanned-layout flag, which any layout change by hand clears. Each is one undo step.

#include "edit/EditContext.h"
#include "platform/core/String.h"
#include "score/records/ETextStyleMgr.h"

#include <cstdint>
#include <optional>

class CDrumStyleAssignments;
class CLayoutLine;
class CLineStaff;
class CPageTemplateSet;
class CPart;
class CSystem;
class IProgressSink;

namespace vl::edit {

/// The score's text styles with the standard ones filling the places up to the composer's, so that a score
/// with fewer styles still has a title and a composer font to show and to change.
CETextStyleMgr headerStyles(const CScore& score);

/// What the header dialog shows and sets.
struct ScoreHeader
{
    CString title, composer, partName;
    bool showTitle = true, showComposer = true;
    tagETextStyle titleStyle, composerStyle; // their fonts and colours
};

/// The header as the part shows it: the score's title, composer and title and composer styles, and the
/// part's name and shown flags.
ScoreHeader headerOf(const CScore& score, const CPart& part);
void changeHeader(const CEditContext& context, CPart& part, const ScoreHeader& header);

/// The score's automatic drum track: its styles by measure and the part that plays it (null: none).
void setDrumTrack(const CEditContext& context, const CDrumStyleAssignments& assignments, CPart* part);

/// `lines` more lines of `measures` measures each at the part's end.
void addEmptyPages(const CEditContext& context, CPart& part, int lines, int measures);

/// The lengths Format Score starts from, in layout units, and the largest page's room for music.
struct FormatStart
{
    int measuresPerLine = 1;
    std::int32_t firstIndent = 0, betweenSystems = 0, aboveStaff = 0, belowStaff = 0;
    std::int32_t contentWidth = 0, contentHeight = 0;
};

/// Where Format Score starts: the current line's measures and top space, the current row's spaces, the
/// part's first line's indent and the largest room for music of the score's pages.
FormatStart formatStartOf(const CScore& score, const CPart& part, const CLayoutLine& line,
                          const CLineStaff& row);

/// The format job's choices; lengths in layout units, none when the dialog's could not be read.
struct FormatChoices
{
    std::optional<int> measuresPerLine;
    bool lengthsRead = false;
    bool setIndents = false;
    std::int32_t firstIndent = 0;
    bool setSpacing = false;
    std::int32_t betweenSystems = 0, aboveStaff = 0, belowStaff = 0;
    // The score's text styles scaled by this percent.
    std::optional<int> scalePercent;
    // Every system spaced afresh from its notes.
    bool respaceAll = false;
};

/// The format job on the part (the text styles on the whole score); progress moves through five steps.
void formatScore(const CEditContext& context, CPart& part, const FormatChoices& choices,
                 IProgressSink* progress);

struct UnifyChoices
{
    bool keys = false;
    bool keysByFirstMeasure = true; // else by the top staff
    bool times = false;
    bool clefs = false;
    bool parseClefChanges = false;
    // The system whose spacing the others take; none leaves spacing alone.
    const CSystem* spacingReference = nullptr;
};

/// The unify job: redundant signatures and clefs out, then what was chosen; progress moves through six
/// steps.
void unifyScore(const CEditContext& context, CPart& part, const UnifyChoices& choices,
                IProgressSink* progress);

/// "Page settings": the part (and with `allParts` every part) takes the page templates, with `keepWidths`
/// line and system widths surviving, and the layout no longer follows the scanned pages. One step;
/// progress moves through two steps.
void applyPageTemplates(const CEditContext& context, CPart& part, const CPageTemplateSet& templates,
                        bool keepWidths, bool allParts, IProgressSink* progress);

/// The layout no longer follows the scanned pages: the score's flag is cleared, inside the caller's step.
void clearScannedLayout(const CEditContext& context);

} // namespace vl::edit
