#pragma once
// CScoreAtomOperation: a single undoable change of the score. Its target is kept as a chain of object
// ids, part down to a note head, that is looked up in the score again whenever the operation has been
// reset, so that the operation outlives the objects being rebuilt between undo and redo.

#include "elements/Operation.h"

#include <array>
#include <cstdint>

class CMeasure;
class CPart;
class CScore;
class CScoreObject;
class CStaff;
class CSystem;

class CScoreAtomOperation : public CAtomOperation
{
public:
    // The locator's levels.
    enum Level { kPartLevel, kSystemLevel, kStaffLevel, kMeasureLevel, kElementLevel, kChildLevel,
                 kGrandChildLevel, kLevelCount };
    using Ids = std::array<std::uint32_t, kLevelCount>;
    using Pointers = std::array<CScoreObject*, kLevelCount>;

    void Reset() override { m_resolved = false; }
    // The document's score becomes the one the locator is resolved in; without a document the score of
    // the part the target was taken from stays.
    void SetDocument(IScoreHost* document) override;
    void BindToTransaction(IScoreHost* document, CScore* scoreOverride) override;
    bool IsSameTarget(const CAtomOperation& other) const override;
    // The merge kind mixed with the target ids.
    std::uint64_t GetMergeKey() const override;

    CScore* GetScore() const { return m_score; }
    void SetScore(CScore* score) { m_score = score; }
    const Ids& GetTargetIds() const { return m_ids; }

    // Fills the pointers from the ids down to the given depth below the measure (0 the measure, 1 its
    // element, 2 and 3 the objects contained in it). False where a named object is missing; the
    // pointers filled so far stay.
    static bool ResolveTarget(CScore* score, const Ids& ids, Pointers& pointers, int depth);

protected:
    CScoreAtomOperation() = default;

    // The common first step of Execute: the main locator, resolved when it is not already.
    bool ResolveMainTarget();
    template <class T> T* Target(Level level) const { return static_cast<T*>(m_pointers[level]); }

    void SetTargetLevel(int level, CScoreObject* object);
    void SetTargetFromPart(CPart* part, Ids& ids, Pointers& pointers);
    void SetTargetFromStaff(CStaff* staff, Ids& ids, Pointers& pointers);
    void SetTargetFromSystem(CSystem* system, Ids& ids, Pointers& pointers, bool withPart);
    void SetTargetFromMeasure(CMeasure* measure, Ids& ids, Pointers& pointers);
    // Main-locator forms of the above.
    void SetTargetFromStaff(CStaff* staff) { SetTargetFromStaff(staff, m_ids, m_pointers); }
    void SetTargetFromSystem(CSystem* system, bool withPart) { SetTargetFromSystem(system, m_ids, m_pointers, withPart); }
    void SetTargetFromMeasure(CMeasure* measure) { SetTargetFromMeasure(measure, m_ids, m_pointers); }

    // An inverse starts from the same target in the same score.
    void CopyTargetTo(CScoreAtomOperation& other) const;

    int GetDepth() const { return m_depth; }
    void SetDepth(int depth) { m_depth = depth; }
    Ids& TargetIds() { return m_ids; }
    Pointers& TargetPointers() { return m_pointers; }

private:
    Ids m_ids{};
    Pointers m_pointers{};
    bool m_resolved = false;
    CScore* m_score = nullptr;
    int m_depth = 0;
};
