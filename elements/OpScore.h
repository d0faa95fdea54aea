#pragma once
// Operations on values of the score as a whole: the default tempo, the score parameters, title and
// composer, the text styles, the instrument templates and the automatic drum track. They need no locator:
// every run and every inverse acts on the document's score of that moment, so that no run reaches a score
// the document has let go; a score being built aside (the transaction's override) and, without a
// document, the score given to the constructor stay theirs. None merges.

#include "elements/ScoreAtomOperation.h"
#include "platform/core/String.h"
#include "score/records/DrumStyleAssignments.h"
#include "score/records/ETextStyleMgr.h"
#include "score/records/InstrumentTemplateTable.h"

#include <cstdint>

class CPart;

class CScoreWideOperation : public CScoreAtomOperation
{
public:
    void SetDocument(IScoreHost* document) override;

protected:
    explicit CScoreWideOperation(CScore* score);
    // The score this run changes; null when there is none.
    CScore* TargetScore();
    // The document's score of this moment (the constructor's without a document): inverses start there.
    CScore* CurrentScore() const;
    // An inverse starts from the same document.
    void CopyHostTo(CScoreWideOperation& other) const;

private:
    IScoreHost* m_host = nullptr;
    bool m_executed = false;
    bool m_pinned = false;
};

class COpScoreDefaultTempo : public CScoreWideOperation
{
public:
    COpScoreDefaultTempo(CScore* score, std::uint16_t beat, std::uint8_t dots, std::uint16_t bpm);
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    std::uint16_t m_beat, m_oldBeat = 0;
    std::uint8_t m_dots, m_oldDots = 0;
    std::uint16_t m_bpm, m_oldBpm = 0;
};

class COpScoreParam : public CScoreWideOperation
{
public:
    COpScoreParam(CScore* score, int index, std::uint32_t value);
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    int m_index;
    std::uint32_t m_value;
    std::uint32_t m_oldValue;
};

class COpScoreTitleComposer : public CScoreWideOperation
{
public:
    COpScoreTitleComposer(CScore* score, const CString& title, const CString& composer);
    bool Execute() override;
    // Built from the kept values: the new and the old ones exchanged.
    COperation* CreateInverse() const override;

private:
    CString m_title, m_composer;
    CString m_oldTitle, m_oldComposer;
};

class COpScoreTextStylesChange : public CScoreWideOperation
{
public:
    COpScoreTextStylesChange(CScore* score, const CETextStyleMgr& styles);
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    CETextStyleMgr m_styles;
    CETextStyleMgr m_oldStyles;
};

class COpScoreVoicesChange : public CScoreWideOperation
{
public:
    COpScoreVoicesChange(CScore* score, const CInstrumentTemplateTable& templates);
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    CInstrumentTemplateTable m_templates;
    CInstrumentTemplateTable m_oldTemplates;
};

class COpScoreDrumTrack : public CScoreWideOperation
{
public:
    static constexpr std::int64_t kNoPart = -1;

    // Null assignments clear the score's; a null part leaves the score without a drum part.
    COpScoreDrumTrack(CScore* score, const CDrumStyleAssignments* assignments, CPart* part);
    // A part no longer found is no drum part.
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    CDrumStyleAssignments m_assignments;
    CDrumStyleAssignments m_oldAssignments;
    std::int64_t m_partId;
    std::int64_t m_oldPartId;
};
