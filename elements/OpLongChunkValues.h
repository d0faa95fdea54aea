#pragma once
// Undoable values of spanner data: a property by index, the base pitch, the voice, the user's own name,
// the hidden flag; and the move of the data to another staff. The data is found by its id in its staff
// (the locator of OpLongChunk.h); each value class keeps the new and the old value and its inverse
// exchanges them. Property and base-pitch changes of one spanner merge while they continue each other.

#include "elements/OpLongChunk.h"
#include "elements/ScoreValueOperation.h"
#include "platform/core/String.h"

#include <cstdint>
#include <utility>

namespace vl {

template <class Derived, class Value>
class SpannerValueOperation : public CScoreValueOperation<Derived, CLongChunkData, CScoreAtomOperation::kElementLevel,
                                                          Value, SpannerDataOperation>
{
    using Frame =
        CScoreValueOperation<Derived, CLongChunkData, CScoreAtomOperation::kElementLevel, Value, SpannerDataOperation>;

public:
    // Only kinds that set a merge kind merge: same data, same key, and the later starting where this ended.
    bool CanMerge(const COperation& other) const override
    {
        const auto* later = dynamic_cast<const Derived*>(&other);
        return this->GetMergeKind() != 0 && later && this->IsSameTarget(*later) && later->m_key == this->m_key &&
               later->m_oldValue == this->m_value;
    }
    void Merge(COperation* other) override
    {
        if (const auto* later = dynamic_cast<const Derived*>(other))
            this->m_value = later->m_value;
        delete other;
    }

protected:
    using Base = SpannerValueOperation;

    SpannerValueOperation() = default;
    SpannerValueOperation(CLongChunkData* data, int key, Value value)
        : Frame(key, std::move(value), Derived::Read(*data, key))
    {
        this->SetTargetFromData(data);
    }
    CLongChunkData* FindTarget() override { return this->FindData(); }
};

} // namespace vl

class COpLongChunkProperty : public vl::SpannerValueOperation<COpLongChunkProperty, std::int32_t>
{
public:
    static constexpr std::int32_t kMergeKind = 7;

    COpLongChunkProperty() { SetMergeKind(kMergeKind); }
    COpLongChunkProperty(CLongChunkData* data, int index, std::int32_t value) : Base(data, index, value)
    {
        SetMergeKind(kMergeKind);
    }
    static bool Apply(CLongChunkData* data, int index, std::int32_t value);
    static std::int32_t Read(const CLongChunkData& data, int index);
};

class COpLongChunkBasePitchEx : public vl::SpannerValueOperation<COpLongChunkBasePitchEx, std::uint32_t>
{
public:
    static constexpr std::int32_t kMergeKind = 5;

    COpLongChunkBasePitchEx() { SetMergeKind(kMergeKind); }
    COpLongChunkBasePitchEx(CLongChunkData* data, std::uint32_t value) : Base(data, 0, value)
    {
        SetMergeKind(kMergeKind);
    }
    static bool Apply(CLongChunkData* data, int, std::uint32_t value);
    static std::uint32_t Read(const CLongChunkData& data, int);
};

// Sets the voice, then lets the spanner refresh what it covers.
class COpLongChunkVoice : public vl::SpannerValueOperation<COpLongChunkVoice, std::int32_t>
{
public:
    COpLongChunkVoice() = default;
    COpLongChunkVoice(CLongChunkData* data, std::int32_t voice) : Base(data, 0, voice) {}
    static bool Apply(CLongChunkData* data, int, std::int32_t voice);
    static std::int32_t Read(const CLongChunkData& data, int);
};

class COpLongChunkUncommonName : public vl::SpannerValueOperation<COpLongChunkUncommonName, CString>
{
public:
    COpLongChunkUncommonName() = default;
    COpLongChunkUncommonName(CLongChunkData* data, const CString& text) : Base(data, 0, text) {}
    static bool Apply(CLongChunkData* data, int, const CString& text);
    static CString Read(const CLongChunkData& data, int);
};

class COpHideLongChunk : public vl::SpannerValueOperation<COpHideLongChunk, BYTE>
{
public:
    COpHideLongChunk() = default;
    COpHideLongChunk(CLongChunkData* data, BYTE hidden) : Base(data, 0, hidden) {}
    static bool Apply(CLongChunkData* data, int, BYTE hidden);
    static BYTE Read(const CLongChunkData& data, int);
};

// The data leaves one staff's spanner list for another's of the same part; the inverse moves it back.
class COpLongChunkChangeStaff : public vl::SpannerDataOperation
{
public:
    COpLongChunkChangeStaff(CLongChunkData* data, CStaff* staff);

    bool Execute() override;
    COperation* CreateInverse() const override;
    void Reset() override;

private:
    COpLongChunkChangeStaff() = default;

    Ids m_newIds{};
    Pointers m_newPointers{};
    bool m_newResolved = false;
};
