#pragma once
// CEditContext: what every edit command works on. The view builds one from its document and the palette's
// modes and hands it to the command with typed arguments; a command never asks the palette or opens a
// dialog: the caller has collected those answers first. So each command runs, and is tested, without a
// window.

#include "platform/core/Types.h"

class CMeasure;
class CScore;
class CScoreSelection;
class CUndoTransaction;

namespace vl::edit {

/// How the score follows an edit, as the user's palette modes set it.
struct EditModes
{
    bool autoBeaming = false;  // a note edit rebuilds its measure's beams
    bool autoSpacing = false;  // an edit respaces its whole system
    bool flipNewStems = false; // a new note takes the stem opposite to the rule
};

/// What a command respaces when auto spacing is off.
enum class Respace { none, always, tablatureOnly };

/// Whether the system's event times still stand when the follow-up respaces it: `current` only when the
/// command has just rebuilt the measure's columns (which computes them) and changed nothing since.
enum class EventTimes { recompute, current };

class CEditContext
{
public:
    CEditContext(CScore& score, CUndoTransaction* transaction, CScoreSelection* selection = nullptr,
                 EditModes modes = {})
        : m_score(score), m_transaction(transaction), m_selection(selection), m_modes(modes)
    {
    }

    CScore& score() const { return m_score; }
    // Null: the edit runs but is not recorded for undo.
    CUndoTransaction* transaction() const { return m_transaction; }
    CScoreSelection* selection() const { return m_selection; }
    const EditModes& modes() const { return m_modes; }
    // A fresh object id for a new element; 0 when the edit is not recorded.
    std::uint32_t newObjectId() const;

    /// What follows an edit in a measure: its beams rebuilt (when asked and auto beaming is on), then
    /// the system respaced under auto spacing, or the measure's system as `respace` asks. Rebuilt beams
    /// make the times `current` stale again.
    void followUp(CMeasure* measure, bool beams, Respace respace,
                  EventTimes times = EventTimes::recompute) const;

private:
    CScore& m_score;
    CUndoTransaction* m_transaction;
    CScoreSelection* m_selection;
    EditModes m_modes;
};

/// One undo step for the scope of a command: Begin on entry, End on leaving. Steps nest; only the
/// outermost names and commits the step.
class CEditStep
{
public:
    CEditStep(const CEditContext& context, UINT nameId);
    ~CEditStep();
    CEditStep(const CEditStep&) = delete;
    CEditStep& operator=(const CEditStep&) = delete;

private:
    CUndoTransaction* m_transaction;
};

} // namespace vl::edit
