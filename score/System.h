#pragma once
// CSystem: one measure column of a part. It owns one measure per staff, by staff index, and carries the
// column's widths in layout units.

#include "score/ScoreObject.h"

#include <cstdint>
#include <vector>

class CMeasure;
class CSystemManager;

class CSystem : public CScoreObject
{
public:
    static constexpr LONG kDefaultWidth = 10668;
    static constexpr std::uint32_t kNoIndex = 0x7FFFFFFF;

    explicit CSystem(std::uint32_t id);
    // Deletes the measures it holds.
    ~CSystem() override;

    int GetMeasureCount() const { return static_cast<int>(m_measures.size()); }
    // The measure of a staff slot; null for an empty or missing slot.
    CMeasure* GetMeasureAt(int staffIndex) const;
    // Stores the measure (growing the column to the slot) and makes this its system.
    void SetMeasureAt(int staffIndex, CMeasure* measure);
    // Empties the slot and hands over what it held.
    CMeasure* TakeMeasureAt(int staffIndex);
    int IndexOfMeasure(const CMeasure* measure) const;

    void SetManager(CSystemManager* manager) { m_manager = manager; }
    CSystemManager* GetManager() const { return m_manager; }
    // The position among the part's systems, set when the manager numbers them.
    std::uint32_t GetIndex() const { return m_index; }
    void SetIndex(std::uint32_t index) { m_index = index; }
    CSystem* GetNextSystem() const;
    CSystem* GetPreviousSystem() const;

    LONG GetNominalWidth() const { return m_nominalWidth; }
    LONG GetJustifiedWidth() const { return m_justifiedWidth; }
    LONG GetLeadingPart() const { return m_leadingPart; }
    LONG GetTrailingPart() const { return m_trailingPart; }
    void SetWidths(LONG nominal, LONG justified, LONG leading, LONG trailing);

private:
    std::vector<CMeasure*> m_measures;
    CSystemManager* m_manager = nullptr;
    std::uint32_t m_index = kNoIndex;
    LONG m_nominalWidth = kDefaultWidth;
    LONG m_justifiedWidth = kDefaultWidth;
    LONG m_leadingPart = 0;
    LONG m_trailingPart = 0;
};
