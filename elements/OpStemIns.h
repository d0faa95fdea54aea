#pragma once
// Inserting the rest, stem or tablature stem of a voice slot. The vertical event lies at the
// locator's element level and the new element's id is its contained object, so that redo re-creates
// the element under the same id; the inverse is COpStemDel.

#include "elements/ScoreAtomOperation.h"
#include "score/RecogRect.h"

#include <cstdint>

class CDurationChunk;
class CVerticalEventChunk;

class COpStemIns : public CScoreAtomOperation
{
public:
    // slot -1 asks the event for its first free slot.
    COpStemIns(CVerticalEventChunk* event, std::int32_t slot, std::uint32_t tag, std::int32_t code,
               std::uint32_t id);

    // A new element of the tag (rest, stem) with the id and code, placed in the event's slot; taken
    // receives the slot it got. False, and nothing created, for another tag or when the event refuses it.
    static bool Apply(CVerticalEventChunk* event, std::int32_t slot, std::uint32_t tag, std::int32_t code,
                      std::uint32_t id, std::int32_t* taken = nullptr, const CRecogRect& recogRect = CRecogRect());

    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    friend class COpStemDel;
    COpStemIns() = default;

    std::int32_t m_slot = -1;
    std::uint32_t m_tag = 0;
    std::int32_t m_code = 0;
    // What no other recorded change gives back to a deleted element.
    CRecogRect m_recogRect;
};
