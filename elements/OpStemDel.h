#pragma once
// Deleting the rest, stem or tablature stem of a voice slot: the vertical event at the locator's
// element level, the element as its contained object. The inverse is COpStemIns.

#include "elements/ScoreAtomOperation.h"
#include "score/RecogRect.h"

#include <cstdint>

class CDurationChunk;
class CVerticalEventChunk;

class COpStemDel : public CScoreAtomOperation
{
public:
    explicit COpStemDel(CDurationChunk* element);

    // Takes the element out of its vertical event and deletes it.
    static bool Apply(CDurationChunk* element);

    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    friend class COpStemIns;
    COpStemDel() = default;

    std::int32_t m_slot = -1;
    std::uint32_t m_tag = 0;
    std::int32_t m_code = 0;
    CRecogRect m_recogRect;
};
