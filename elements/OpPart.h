#pragma once
// Part operations. COpPartIns and COpPartDel bring a part into the score or take it out, each the other's
// inverse under the same ids: a removal keeps the part's records (the part with its staves, systems and
// their contents), so that its inverse brings the part back whole at its place; a new part is made with
// its first grid under the ids it was given. Like the score-wide operations they act on the document's
// score of the moment. COpPartParam sets one header parameter, COpPartPageTemplates the page templates.

#include "elements/OpScore.h"
#include "elements/ScoreValueOperation.h"
#include "score/Part.h"
#include "score/records/PageTemplate.h"

#include <cstdint>
#include <vector>

class COpPartIns : public CScoreWideOperation
{
public:
    COpPartIns(CScore* score, int index, std::uint32_t partId, const CPart::GridIds& gridIds);

    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    friend class COpPartDel;
    COpPartIns() : CScoreWideOperation(nullptr) {}

    int m_index = 0;
    std::uint32_t m_partId = 0;
    CPart::GridIds m_gridIds{};
    // Empty: a new part.
    std::vector<BYTE> m_records;
    bool m_current = false;
};

class COpPartDel : public CScoreWideOperation
{
public:
    COpPartDel(CScore* score, const CPart* part);

    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    friend class COpPartIns;
    COpPartDel() : CScoreWideOperation(nullptr) {}

    int m_index = 0;
    std::uint32_t m_partId = 0;
    std::vector<BYTE> m_records;
    bool m_current = false;
};

class COpPartParam
    : public CScoreValueOperation<COpPartParam, CPart, CScoreAtomOperation::kPartLevel, std::uint32_t>
{
public:
    COpPartParam(CPart* part, int index, std::uint32_t value);
    static bool Apply(CPart* part, int index, std::uint32_t value);

private:
    friend Base;
    COpPartParam() = default;
};

class COpPartPageTemplates : public CScoreValueOperation<COpPartPageTemplates, CPart,
                                                         CScoreAtomOperation::kPartLevel, CPageTemplateSet>
{
public:
    COpPartPageTemplates(CPart* part, const CPageTemplateSet& templates);
    // The part's pages are laid out again for the new templates.
    static bool Apply(CPart* part, int, const CPageTemplateSet& templates);

private:
    friend Base;
    COpPartPageTemplates() = default;
};

// The whole content of a part at once: the part is read back from the given records in its place (same
// id, same index, current if it was), and the inverse brings the records it replaced. Used where an edit
// builds the new state on a copy (a paste), so that the step undoes to exactly what was there.
class COpPartContent : public CScoreWideOperation
{
public:
    COpPartContent(CScore* score, const CPart* part, std::vector<BYTE> records);

    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    COpPartContent() : CScoreWideOperation(nullptr) {}

    std::uint32_t m_partId = 0;
    std::vector<BYTE> m_records;
    std::vector<BYTE> m_replaced;
};
