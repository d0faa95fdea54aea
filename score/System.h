#pragma once
// CSystem: one measure column of a part. It owns one measure per staff, by staff index, and carries the
// column's widths in layout units, its layout words, its playback flag and the number of bars it stands
// for as a multi-measure rest.

#include "score/ScoreObject.h"

#include <cstdint>
#include <vector>

class CMeasure;
class CScoreWriteStream;
class CSystemManager;
class CTimeSignatureChunk;

class CSystem : public CScoreObject
{
public:
    static constexpr LONG kDefaultWidth = 10668;
    static constexpr std::uint32_t kNoIndex = 0x7FFFFFFF;

    static constexpr int kParamCount = 6;

    explicit CSystem(std::uint32_t id);
    // Deletes the measures it holds.
    ~CSystem() override;

    // Record; pending links: 0 measures, 1 part, 2 start and end barline, 3 time signature.
    void Read(CScoreReadStream& stream) override;
    // Takes each listed measure into its slot, and joins the time signature it names.
    void ResolveLinks(CScoreObject* object) override;
    // Owned by the grid that holds it.
    bool HasOwner() const override;
    // Filled one id at a time by the reader of older files: a measure id and its empty slot.
    void AddPendingMeasureId(std::uint32_t id);
    // The measures with their contents, then the system itself.
    void AppendToList(CScoreObjectList& list) override;
    // The record, then the records of its measures.
    bool WriteRecord(CScoreWriteStream& stream);

    // 0..4 the layout words, 5 the playback-length flag; other indices read 0 and write nothing.
    std::int32_t GetParam(int index) const;
    void SetParam(int index, std::int32_t value);
    std::uint32_t GetMultiRestCount() const { return m_multiRest; }
    void SetMultiRestCount(std::uint32_t count) { m_multiRest = count; }

    int GetMeasureCount() const { return static_cast<int>(m_measures.size()); }
    // The measure of a staff slot; null for an empty or missing slot.
    CMeasure* GetMeasureAt(int staffIndex) const;
    // Stores the measure (growing the column to the slot) and makes this its system.
    void SetMeasureAt(int staffIndex, CMeasure* measure);
    // Empties the slot and hands over what it held.
    CMeasure* TakeMeasureAt(int staffIndex);
    int IndexOfMeasure(const CMeasure* measure) const;
    // A row comes or goes: the slots below move with it. A removed slot's measure is handed over.
    void InsertSlot(int staffIndex);
    CMeasure* RemoveSlot(int staffIndex);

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

    // The time signature in force, its own or shared with the systems before it (not owned). Setting
    // another one first lets the old one go (deleted when it governs nothing more).
    CTimeSignatureChunk* GetTimeSignature() const { return m_timeSignature; }
    void SetTimeSignature(CTimeSignatureChunk* timeSignature);
    // Whether its time signature begins here.
    bool HasOwnTimeSignature() const;

private:
    std::vector<CMeasure*> m_measures;
    std::uint32_t m_multiRest = 0;
    std::int32_t m_params[kParamCount] = {0, 0, 0, 0, 0, 1};
    CSystemManager* m_manager = nullptr;
    std::uint32_t m_index = kNoIndex;
    LONG m_nominalWidth = kDefaultWidth;
    LONG m_justifiedWidth = kDefaultWidth;
    LONG m_leadingPart = 0;
    LONG m_trailingPart = 0;
    CTimeSignatureChunk* m_timeSignature = nullptr;
};
