// Tuplets made over the selection that a band drag with a tuplet tool leaves, and the question that a
// tuplet repeated over a beamed group with the same rhythm raises.

#include "view/ScoreCursor.h"

#include "edit/TupletCommands.h"
#include "elements/TupletChunkData.h"
#include "host/ScoreHost.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/dlg/CheckedMessageBox.h"
#include "platform/res/Resources.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/layout/LineStaff.h"
#include "view/PaletteToolArguments.h"
#include "view/Velmora4View.h"

#include <map>

namespace {

// The question and the words of a group's description.
constexpr UINT IDS_AUTO_TUPLETS_QUESTION = 25100, IDS_FIRST_VALUE = 25101, IDS_NOTE = 25110,
               IDS_NOTES = 25111, IDS_REST = 25112, IDS_RESTS = 25113, IDS_DOTTED = 25114,
               IDS_TUPLET_WORDS = 25113, IDS_AND = 25129, IDS_AUTO_TUPLETS_CAPTION = 25130,
               IDS_AUTO_TUPLETS_STOP = 25131;
constexpr UINT kPrefSuggestAutoTuplets = 8253;

} // namespace

void CScoreCursor::InsertTupletOnSelection(const CScoreSelection& selection, int tool, int customActual,
                                           int customNormal, bool hidden)
{
    const std::optional<vl::edit::TupletRatio> kind = vl::view::PaletteToolArguments::tupletRatio(tool);
    const std::optional<vl::edit::TupletRatio> ratio =
        kind ? vl::edit::tupletCounts(*kind, customActual, customNormal) : std::nullopt;
    const CStaff* staff = ratio ? spannerStaff() : nullptr;
    if (!staff)
        return;
    const CTupletChunkData* tuplet = vl::edit::insertTupletOnSelection(
        editContext(), selection, *staff, *ratio, vl::edit::tupletLabel(*ratio, kind->actual == 0), hidden);
    SyncWithScore();
    if (tuplet && m_lastTuplet.note(tool, *ratio, *tuplet)) {
        const CString pattern = tuplet->GetRhythmSignature();
        DropSelection(true);
        OfferAutoTuplets(DescribeNoteGroup(pattern), ratio->actual, pattern.GetLength() / 2, pattern);
    }
}

CString CScoreCursor::DescribeNoteGroup(const CString& pattern)
{
    std::map<std::string, int> counts;
    const std::string text(pattern.c_str());
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        ++counts[text.substr(i, 2)];
    CString out;
    size_t index = 0;
    for (const auto& [code, count] : counts) {
        if (index > 0)
            out += index + 1 == counts.size() ? " " + CString::Load(IDS_AND) + " " : CString(", ");
        ++index;
        const bool rest = code[0] >= 'a' && code[0] <= 'i';
        const int place = rest ? code[0] - 'a' : code[0] - 'A';
        if (place >= 0 && place < 9)
            out += CString::Load(IDS_FIRST_VALUE + static_cast<UINT>(place)) + " ";
        if (code[1] > '0')
            out += CString::Load(IDS_DOTTED) + " ";
        out +=
            CString::Load(rest ? (count == 1 ? IDS_REST : IDS_RESTS) : (count == 1 ? IDS_NOTE : IDS_NOTES));
    }
    return out;
}

void CScoreCursor::OfferAutoTuplets(const CString& description, int kind, int count, const CString& pattern)
{
    IScoreHost* host = m_score ? m_score->GetDocument() : nullptr;
    IPropertiesOwner* document = host ? host->GetDocumentSettings() : nullptr;
    if (!document || !document->GetPreferences() || !document->GetPrefBool(kPrefSuggestAutoTuplets))
        return;
    // Duplets to septuplets have a word; any other count is named by its label.
    const CString word = kind >= 2 && kind <= 7
                             ? CString::Load(IDS_TUPLET_WORDS + static_cast<UINT>(kind))
                             : CTupletChunkData::DefaultLabel(kind, m_lastTuplet.last().normal);
    CString question;
    question.Format(CString::Load(IDS_AUTO_TUPLETS_QUESTION).c_str(), word.c_str(), count,
                    description.c_str());
    bool stop = false;
    const int answer = MessageBoxWithCheck(
        m_view ? m_view->GetSafeHwnd() : nullptr, question, CString::Load(IDS_AUTO_TUPLETS_CAPTION),
        MB_YESNO | MB_ICONQUESTION, CString::Load(IDS_AUTO_TUPLETS_STOP), stop);
    if (answer == IDYES && m_row && m_part && m_row->GetStaff())
        vl::edit::applyTupletToSimilarGroups(editContext(), m_part->GetSystemManager(), *m_row->GetStaff(),
                                             pattern, m_lastTuplet.last());
    if (stop)
        document->SetPrefBool(kPrefSuggestAutoTuplets, false);
    SyncWithScore();
}
