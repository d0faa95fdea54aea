#pragma once
// CTimeSignatureChunk: the meter of a run of systems of a part. It has no measure and no position: it
// lists the systems it governs in system order, the first being where it begins (the system that writes
// its record), and it is dropped when the last of them leaves it. A denominator of 0 is a symbol form:
// cut time with numerator 2, common time with any other.

#include "score/Chunk.h"

#include <cstdint>
#include <vector>

class CSystem;

class CTimeSignatureChunk : public CChunk
{
public:
    static constexpr std::int32_t kWholeNote = 172032;
    // Beats per measure and beat units that a file may hold; anything else is damage.
    static constexpr std::uint32_t kMaxNumerator = 255;
    static constexpr std::uint32_t kMaxDenominator = 256;

    static constexpr UINT kToolCommonTime = 16474;
    static constexpr UINT kToolCutTime = 16475;
    static constexpr UINT kToolCustom = 16497;
    static constexpr UINT kChangeTimeText = 44068;

    explicit CTimeSignatureChunk(std::uint32_t id);
    // Clears the link of every system that still points here.
    ~CTimeSignatureChunk() override;

    void Read(CScoreReadStream& stream) override;
    // Governed systems in system order (loading enters them unsorted).
    void AfterLoad() override { SortSystems(); }
    // The governed systems keep it alive together.
    bool HasOwner() const override { return !m_systems.empty(); }
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // Centred on the area's horizontal middle.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    void LayoutAt(CHitAreaPool& pool, LONG x, LONG unit, DWORD flags, CLineStaff& row);
    bool Delete(CUndoTransaction* transaction, int) override;
    bool PassesFilter(const CLayoutArea*, DWORD flags, UINT command, DWORD mode) const override;
    UINT GetPaletteId(const CLayoutArea*) const override;

    std::uint32_t GetNumerator() const { return m_numerator; }
    std::uint32_t GetDenominator() const { return m_denominator; }
    std::uint8_t GetCourtesy() const { return m_courtesy; }
    // Score units of one measure and of one beat; the symbol forms never divide by their denominator.
    std::int32_t GetMeasureLength() const;
    std::int32_t GetBeatLength() const;
    // The fraction as written out: common time reads 4/4, cut time 2/2.
    void GetFraction(std::uint32_t& numerator, std::uint32_t& denominator) const;
    // Without undo; the MIDI twins of the governed systems follow.
    void SetValue(std::uint32_t numerator, std::uint32_t denominator, std::uint8_t courtesy);

    // The system points here from now on (leaving its previous time signature) and is listed.
    void AddSystem(CSystem* system, bool sort);
    // The system points nowhere and leaves the list; with deleteWhenEmpty the last one out deletes this.
    void RemoveSystem(CSystem* system, bool deleteWhenEmpty);
    bool IsFirstSystem(const CSystem* system) const;
    CSystem* GetFirstSystem() const { return m_systems.empty() ? nullptr : m_systems.front(); }
    const std::vector<CSystem*>& GetSystems() const { return m_systems; }

    // Edits through the transaction's operations.
    static CTimeSignatureChunk* CreateInSystem(CUndoTransaction* transaction, CSystem* system, std::uint32_t id);
    bool Change(CUndoTransaction* transaction, std::uint32_t numerator, std::uint32_t denominator,
                std::uint8_t courtesy);
    bool ChangeHidden(CUndoTransaction* transaction, bool hidden);

private:
    void SortSystems();
    void UpdateMidiTwin(CSystem* system) const;

    std::vector<CSystem*> m_systems;
    std::uint8_t m_courtesy = 1;
    std::uint32_t m_numerator = 4;
    std::uint32_t m_denominator = 0;
};
