/*
 * Changes values that belong to the whole score, with each operation keeping the old value for its
 * inverse. Each Execute asks TargetScore for the score to change; the first call decides whether
 * the operation follows the host's score or stays pinned to its own. CreateInverse passes that
 * decision on through CopyHostTo, so undo and redo follow the same choice. Old values are read at
 * construction and not refreshed by Execute, so an operation should run before the value changes
 * by other means.
 */
#include "elements/OpScore.h"

#include "host/ScoreHost.h"
#include "score/Part.h"
#include "score/Score.h"

CScoreWideOperation::CScoreWideOperation(CScore* score)
{
    SetScore(score);
}

// A null document still reaches the base class, but the last known host is kept, so CurrentScore
// can go on asking it for its score.
void CScoreWideOperation::SetDocument(IScoreHost* document)
{
    CScoreAtomOperation::SetDocument(document);
    if (document)
        m_host = document;
}

CScore* CScoreWideOperation::TargetScore()
{
    // Decided once, at the first run. If score A was the host's score then, the operation follows
    // the host to a later score B; judged again at redo, A would differ from B and the operation
    // would be pinned to A.
    if (!m_executed) {
        m_executed = true;
        // A score other than the document's at the first run is one being built aside: it stays.
        m_pinned = m_host && GetScore() && GetScore() != m_host->GetScore();
    }
    return CurrentScore();
}

void CScoreWideOperation::CopyHostTo(CScoreWideOperation& other) const
{
    other.m_host = m_host;
    other.m_pinned = m_pinned;
    // Marks the decision as made, so the inverse's first run keeps the copied m_pinned instead of
    // judging it again.
    other.m_executed = true;
    other.SetScore(CurrentScore());
}

CScore* CScoreWideOperation::CurrentScore() const
{
    // The stored score counts only when pinned or without a host; otherwise it may be out of date,
    // and the host is asked each time.
    return m_host && !m_pinned ? m_host->GetScore() : GetScore();
}

// Default tempo.

COpScoreDefaultTempo::COpScoreDefaultTempo(CScore* score, std::uint16_t beat, std::uint8_t dots,
                                           std::uint16_t bpm)
    : CScoreWideOperation(score), m_beat(beat), m_dots(dots), m_bpm(bpm)
{
    if (score)
        score->GetDefaultTempo(m_oldBeat, m_oldDots, m_oldBpm);
}

bool COpScoreDefaultTempo::Execute()
{
    CScore* score = TargetScore();
    if (!score)
        return false;
    score->SetDefaultTempo(m_beat, m_dots, m_bpm);
    return true;
}

COperation* COpScoreDefaultTempo::CreateInverse() const
{
    // The constructor reads the score's present tempo as the old one, so the inverse belongs after
    // the run: for a change from 120 to 90 it then holds 120 as its new value and 90 as its old
    // one, and its own inverse leads back to 90.
    auto* inverse = new COpScoreDefaultTempo(CurrentScore(), m_oldBeat, m_oldDots, m_oldBpm);
    CopyHostTo(*inverse);
    return inverse;
}

// Parameters.

COpScoreParam::COpScoreParam(CScore* score, int index, std::uint32_t value)
    : CScoreWideOperation(score), m_index(index), m_value(value),
      m_oldValue(score ? score->GetParam(index) : 0)
{
}

bool COpScoreParam::Execute()
{
    CScore* score = TargetScore();
    if (!score)
        return false;
    score->SetParam(m_index, m_value);
    return true;
}

COperation* COpScoreParam::CreateInverse() const
{
    auto* inverse = new COpScoreParam(CurrentScore(), m_index, m_oldValue);
    CopyHostTo(*inverse);
    return inverse;
}

// Title and composer.

COpScoreTitleComposer::COpScoreTitleComposer(CScore* score, const CString& title, const CString& composer)
    : CScoreWideOperation(score), m_title(title), m_composer(composer)
{
    if (score) {
        m_oldTitle = score->GetTitle();
        m_oldComposer = score->GetComposer();
    }
}

bool COpScoreTitleComposer::Execute()
{
    CScore* score = TargetScore();
    if (!score)
        return false;
    score->SetTitle(m_title);
    score->SetComposer(m_composer);
    return true;
}

COperation* COpScoreTitleComposer::CreateInverse() const
{
    // The null score keeps the constructor from reading any texts; both pairs come from the stored
    // values, so this inverse does not depend on what the score holds when it is created.
    auto* inverse = new COpScoreTitleComposer(nullptr, m_oldTitle, m_oldComposer);
    inverse->SetScore(CurrentScore());
    inverse->m_oldTitle = m_title;
    inverse->m_oldComposer = m_composer;
    CopyHostTo(*inverse);
    return inverse;
}

// Text styles.

COpScoreTextStylesChange::COpScoreTextStylesChange(CScore* score, const CETextStyleMgr& styles)
    : CScoreWideOperation(score), m_styles(styles)
{
    if (score)
        m_oldStyles = score->GetTextStyles();
}

bool COpScoreTextStylesChange::Execute()
{
    CScore* score = TargetScore();
    if (!score)
        return false;
    // Replaces the whole style set through the returned reference, not single styles.
    score->GetTextStyles() = m_styles;
    return true;
}

COperation* COpScoreTextStylesChange::CreateInverse() const
{
    auto* inverse = new COpScoreTextStylesChange(CurrentScore(), m_oldStyles);
    CopyHostTo(*inverse);
    return inverse;
}

// Instrument templates.

COpScoreVoicesChange::COpScoreVoicesChange(CScore* score, const CInstrumentTemplateTable& templates)
    : CScoreWideOperation(score), m_templates(templates)
{
    if (score)
        m_oldTemplates = score->GetInstrumentTemplates();
}

bool COpScoreVoicesChange::Execute()
{
    CScore* score = TargetScore();
    if (!score)
        return false;
    score->SetInstrumentTemplates(m_templates);
    return true;
}

COperation* COpScoreVoicesChange::CreateInverse() const
{
    auto* inverse = new COpScoreVoicesChange(CurrentScore(), m_oldTemplates);
    CopyHostTo(*inverse);
    return inverse;
}

// Drum track.

COpScoreDrumTrack::COpScoreDrumTrack(CScore* score, const CDrumStyleAssignments* assignments, CPart* part)
    : CScoreWideOperation(score), m_partId(part ? static_cast<std::int64_t>(part->GetId()) : kNoPart),
      m_oldPartId(kNoPart)
{
    if (assignments)
        m_assignments = *assignments;
    if (score) {
        m_oldAssignments = score->GetDrumAssignments();
        // Kept as an id and not as a pointer, because the part may be removed and made anew
        // between runs.
        if (const CPart* drumPart = score->GetDrumPart())
            m_oldPartId = drumPart->GetId();
    }
}

bool COpScoreDrumTrack::Execute()
{
    CScore* score = TargetScore();
    if (!score)
        return false;
    // The id is held in 64 bits, so that -1 can mean no part without colliding with any 32-bit id.
    CPart* part = m_partId == kNoPart ? nullptr : score->FindPartById(static_cast<std::uint32_t>(m_partId));
    score->SetDrumAssignments(&m_assignments, part);
    return true;
}

COperation* COpScoreDrumTrack::CreateInverse() const
{
    CScore* score = CurrentScore();
    CPart* oldPart = score && m_oldPartId != kNoPart
                         ? score->FindPartById(static_cast<std::uint32_t>(m_oldPartId))
                         : nullptr;
    auto* inverse = new COpScoreDrumTrack(score, &m_oldAssignments, oldPart);
    // The old part may be gone for now and come back by the time the inverse runs.
    inverse->m_partId = m_oldPartId;
    CopyHostTo(*inverse);
    return inverse;
}
