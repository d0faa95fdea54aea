#pragma once
// COpLongChunkCreate and COpLongChunkDel: spanner data comes into or leaves its staff's spanner list, each
// the other's inverse under the same id, tag and variant; data put back by an undo takes its old place in
// the list, so that the staff is stored as it was. Operations on spanner data locate it by its
// staff (part and staff levels) and its own id at the element level, and find it again in the staff's
// spanner list on every run.

#include "elements/ScoreAtomOperation.h"

#include <cstdint>

class CLongChunkData;

namespace vl {

class SpannerDataOperation : public CScoreAtomOperation
{
protected:
    SpannerDataOperation() = default;
    void SetTargetFromData(CStaff* staff, std::uint32_t dataId);
    void SetTargetFromData(CLongChunkData* data);
    std::uint32_t GetDataId() const { return GetTargetIds()[kElementLevel]; }
    // The data in the resolved staff; null when the staff or the data has gone.
    CLongChunkData* FindData() const;
    CLongChunkData* ResolveData() { return ResolveMainTarget() ? FindData() : nullptr; }
};

} // namespace vl

class COpLongChunkCreate : public vl::SpannerDataOperation
{
public:
    COpLongChunkCreate(CStaff* staff, std::uint32_t tag, std::uint32_t id, std::int32_t variant);

    bool Execute() override;
    COperation* CreateInverse() const override;
    // False (nothing made) for a tag that is no spanner data tag, a kind not known to the chunk factory,
    // or an id the staff already holds. A new id (just handed out) is not searched for: the search of a
    // staff's whole spanner list made filling a staff of many spanners quadratic.
    static bool Apply(CStaff* staff, std::uint32_t tag, std::uint32_t id, std::int32_t variant,
                      bool newId = false);

private:
    COpLongChunkCreate() = default;
    friend class COpLongChunkDel;

    std::uint32_t m_tag = 0;
    std::int32_t m_variant = 0;
    // The place in the staff's list; -1 at the end.
    int m_index = -1;
    // Whether the id was the last one handed out when the operation was made (until its first run).
    bool m_newId = false;
};

class COpLongChunkDel : public vl::SpannerDataOperation
{
public:
    explicit COpLongChunkDel(CLongChunkData* data);

    // Data already gone is not an error: the staff's own clean-up may have taken it.
    bool Execute() override;
    COperation* CreateInverse() const override;
    static bool Apply(CLongChunkData* data);

private:
    COpLongChunkDel() = default;
    friend class COpLongChunkCreate;

    std::uint32_t m_tag = 0;
    std::int32_t m_variant = 0;
    // Where the data stood in the staff's list when it left.
    int m_index = -1;
};
