#pragma once
// Gradual tempo changes (accelerando, decelerando, ritenuto): CTempoChunkData keeps the tempo at the begin
// and at the end in percent of the tempo in effect and the vertical events covered between the anchors;
// CAccelerandoChunkData adds the kind and the user's own text.

#include "elements/LineChunk.h"
#include "platform/core/String.h"

#include <cstdint>
#include <vector>

class CMeasure;
class CUndoTransaction;
class CVerticalEventChunk;

class CTempoChunkData : public CLineChunkData
{
public:
    static constexpr std::int32_t kMaxValue = 0xFFFF;

    CTempoChunkData(std::uint32_t tag, std::uint32_t id);
    // Leaves the covered events.
    ~CTempoChunkData() override;

    // The base pitch after the spanner body.
    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    void HighlightElements(bool on) override;
    // Its MIDI group plays every head of the covered events.
    void RefreshMidiTwin() override;

    std::int32_t GetBeginValue() const { return m_beginValue; }
    std::int32_t GetEndValue() const { return m_endValue; }
    // Kept within 0..65535, as the file stores them.
    void SetBeginValue(std::int32_t value);
    void SetEndValue(std::int32_t value);

    // The events' own add and remove operations call these.
    void AddEvent(CVerticalEventChunk* event);
    void RemoveEvent(CVerticalEventChunk* event);
    const std::vector<CVerticalEventChunk*>& GetEvents() const { return m_events; }
    CVerticalEventChunk* GetFirstEvent() const { return m_events.empty() ? nullptr : m_events.front(); }
    CVerticalEventChunk* GetLastEvent() const { return m_events.empty() ? nullptr : m_events.back(); }

protected:
    // Every vertical event between the anchors, all voices.
    void Relink() override;

private:
    void ReleaseEvents();

    std::vector<CVerticalEventChunk*> m_events;
    std::int32_t m_beginValue = 100;
    std::int32_t m_endValue = 150;
};

class CAccelerandoChunkData : public CTempoChunkData
{
public:
    static constexpr std::int32_t kAccelerando = 3;
    static constexpr std::int32_t kDecelerando = 4;
    static constexpr std::int32_t kRitenuto = 9;
    static constexpr UINT kAccelerandoCommand = 16527;
    static constexpr UINT kDecelerandoCommand = 16552;
    static constexpr UINT kRitenutoCommand = 16526;

    CAccelerandoChunkData(std::uint32_t id, std::int32_t kind);

    // Base pitch, kind, the two values, then the text (from version 577 on).
    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    std::int32_t GetVariant() const override { return m_kind; }
    // A kind outside 3, 4 and 9 becomes an accelerando from 100 to 150 percent; the values follow the kind.
    void SetVariant(std::int32_t kind) override { ApplyKind(kind); }
    void SetUncommonName(const CString& text) override { m_text = text; }
    CString GetUncommonName() const override { return m_text; }
    // The word stands on the base pitch and reaches two steps above it.
    std::pair<std::int64_t, std::int64_t> GetVerticalExtent() const override
    {
        return {std::int64_t(GetBasePitchEx()) - 256, std::int64_t(GetBasePitchEx()) + 512};
    }
    // One group "Delete accelerando" or "Delete descelerando".
    bool Delete(CUndoTransaction* transaction, int flag) override;
    void CopyFrom(CUndoTransaction* transaction, const CLongChunkData& source) override;
    UINT GetPaletteCommand() const override;
    bool IsOwnTool(UINT command) const override
    {
        return command == kAccelerandoCommand || command == kDecelerandoCommand ||
               command == kRitenutoCommand;
    }
    DWORD GetPassingMask() const override { return 0x100 | 0x100000; }

    // One undo group "Accelerando/descelerando properties".
    void ChangeTempi(CUndoTransaction* transaction, std::int32_t begin, std::int32_t end);
    static CAccelerandoChunkData* CreateInStaff(CUndoTransaction* transaction, CMeasure* beginMeasure,
                                                std::uint32_t beginPosition, CMeasure* endMeasure,
                                                std::uint32_t endPosition, std::int32_t kind);

protected:
    CLongChunk* MakePiece(std::uint32_t id) override;

private:
    void ApplyKind(std::int32_t kind);

    std::int32_t m_kind = kAccelerando;
    CString m_text;
};

class CAccelerandoChunk : public CLineChunk
{
public:
    CAccelerandoChunk(std::uint32_t id, CAccelerandoChunkData* data, std::vector<CLongChunk*>* list);
    // A tempo change belongs to no voice.
    int GetVoice() const override { return -1; }

protected:
    // The user's text or "accel.", "decel.", "rit." on the first piece, the dashed line when asked.
    void Paint(CScoreDrawContext& context, const Span& span) const override;
};
