#pragma once
// Trill lines: CTrillChunkData covers the stems of its voice between its anchors; its value's low six
// bits are the permutation level, its accidental that of the upper note.

#include "elements/LineChunk.h"

#include <cstdint>
#include <vector>

class CMeasure;
class CStemChunk;
class CUndoTransaction;
class CVerticalEventChunk;

class CTrillChunkData final : public CLineChunkData
{
public:
    static constexpr unsigned kValueSetting = 1030;
    static constexpr std::int32_t kDefaultValue = 5;
    static constexpr std::int32_t kMaxValue = 0xFFFF;
    static constexpr std::int32_t kLevelMask = 0x3F;
    static constexpr UINT kTrillCommand = 16440;
    static constexpr UINT kSharpTool = 16416;
    static constexpr UINT kFlatTool = 16418;
    static constexpr UINT kNaturalTool = 16420;

    explicit CTrillChunkData(std::uint32_t id);
    // Leaves the covered stems.
    ~CTrillChunkData() override;

    // Voice (from version 529 on), value, accidental (from 520 on), base pitch (from 529 on).
    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    std::int32_t GetAccidental() const override { return m_accidental; }
    int GetVoice() const override { return m_voice; }
    void SetVoice(int voice) override { m_voice = voice >= -1 && voice <= 3 ? voice : -1; }
    void OnVoiceChanged() override { Relink(); }
    // Its MIDI group plays the heads of the covered stems.
    void RefreshMidiTwin() override;
    void HighlightElements(bool on) override;
    // One group "Delete trill".
    bool Delete(CUndoTransaction* transaction, int flag) override;
    // The voice, the value and the accidental.
    void CopyFrom(CUndoTransaction* transaction, const CLongChunkData& source) override;
    UINT GetPaletteCommand() const override { return kTrillCommand; }
    bool IsOwnTool(UINT command) const override
    {
        return command == kTrillCommand || IsAccidentalTool(command);
    }
    // The accidental tools pass with mask 0x10.
    bool PassesOwnFilter(DWORD mask, UINT command) const override
    {
        return (mask & 0x10) && IsAccidentalTool(command);
    }
    static bool IsAccidentalTool(UINT command)
    {
        return command == kSharpTool || command == kFlatTool || command == kNaturalTool;
    }

    // The permutation level.
    std::int32_t GetValue() const { return m_value & kLevelMask; }
    // The whole value as stored, kept within 0..65535.
    std::int32_t GetStoredValue() const { return m_value; }
    void SetValue(std::int32_t value);
    void SetAccidental(std::uint8_t accidental) { m_accidental = accidental; }
    // One undo group "Trill properties".
    void ChangeValue(CUndoTransaction* transaction, std::int32_t value);
    // One undo group "Change trill accidental".
    void ChangeAccidental(CUndoTransaction* transaction, std::uint8_t accidental);
    // A begin anchor within one spacing unit of a vertical event moves to just before it (and an end
    // anchor in the same measure to just after it), without undo.
    void SnapToEvent();

    void AddStem(CStemChunk* stem);
    void RemoveStem(CStemChunk* stem);
    const std::vector<CStemChunk*>& GetStems() const { return m_stems; }
    bool BeginsAtEvent(const CVerticalEventChunk* event) const;
    bool EndsAtEvent(const CVerticalEventChunk* event) const;

    static CTrillChunkData* CreateInStaff(CUndoTransaction* transaction, CMeasure* beginMeasure,
                                          std::uint32_t beginPosition, CMeasure* endMeasure,
                                          std::uint32_t endPosition);

protected:
    CLongChunk* MakePiece(std::uint32_t id) override;
    void Relink() override;

private:
    void ReleaseStems();

    std::vector<CStemChunk*> m_stems;
    std::int32_t m_voice = -1;
    std::int32_t m_value;
    std::uint8_t m_accidental = 0;
};

class CTrillChunk : public CLineChunk
{
public:
    CTrillChunk(std::uint32_t id, CTrillChunkData* data, std::vector<CLongChunk*>* list);
    // The view's accidental tools.
    void ChangeAccidental(CUndoTransaction* transaction, std::uint8_t accidental);

protected:
    // The sign with its accidental on the first piece, the wave after it to the spanner's end.
    void Paint(CScoreDrawContext& context, const Span& span) const override;
};
