#pragma once
// Ottava lines: CAll8ChunkData ("8va" of kind 5 sounds an octave higher, any other kind an octave lower)
// covers the stems of its voice between its anchors; each stem counts the lines over it into its octave
// shift, which its heads add to their pitch.

#include "elements/LineChunk.h"

#include <cstdint>
#include <vector>

class CMeasure;
class CStemChunk;
class CUndoTransaction;
class CVerticalEventChunk;

class CAll8ChunkData : public CLineChunkData
{
public:
    static constexpr std::int32_t kAlta = 5;
    static constexpr std::int32_t kBassa = 6;
    static constexpr std::uint32_t kBassaBasePitch = 0x087FFA00;
    static constexpr UINT kAltaCommand = 16546;
    static constexpr UINT kBassaCommand = 16547;

    CAll8ChunkData(std::uint32_t id, std::int32_t kind);
    // Leaves the covered stems.
    ~CAll8ChunkData() override;

    // Kind (16 bits), voice, base pitch.
    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    std::int32_t GetVariant() const override { return m_kind; }
    // The kind is kept as given; the base pitch follows it.
    void SetVariant(std::int32_t kind) override;
    int GetVoice() const override { return m_voice; }
    void SetVoice(int voice) override { m_voice = voice >= -1 && voice <= 3 ? voice : -1; }
    void OnVoiceChanged() override { Relink(); }
    void HighlightElements(bool on) override;
    // One group "Delete ottava alto" or "Delete ottava baso".
    bool Delete(CUndoTransaction* transaction, int flag) override;
    // Only the voice: the kind comes with the new data, the base pitch keeps its default.
    void CopyFrom(CUndoTransaction* transaction, const CLongChunkData& source) override;
    UINT GetPaletteCommand() const override { return IsAlta() ? kAltaCommand : kBassaCommand; }
    bool IsOwnTool(UINT command) const override
    {
        return command == kAltaCommand || command == kBassaCommand;
    }

    // Every kind but 5 lowers.
    bool IsAlta() const { return m_kind == kAlta; }
    void AddStem(CStemChunk* stem);
    void RemoveStem(CStemChunk* stem);
    const std::vector<CStemChunk*>& GetStems() const { return m_stems; }
    bool BeginsAtEvent(const CVerticalEventChunk* event) const;
    bool EndsAtEvent(const CVerticalEventChunk* event) const;

    static CAll8ChunkData* CreateInStaff(CUndoTransaction* transaction, CMeasure* beginMeasure,
                                         std::uint32_t beginPosition, CMeasure* endMeasure,
                                         std::uint32_t endPosition, std::int32_t kind);

protected:
    CLongChunk* MakePiece(std::uint32_t id) override;
    void Relink() override;

private:
    void ReleaseStems();
    void OnDestroy() override;
    static void RefreshPlayedPitches(const std::vector<CStemChunk*>& stems);

    std::vector<CStemChunk*> m_stems;
    std::int32_t m_voice = -1;
    std::int32_t m_kind;
};

class CAll8Chunk : public CLineChunk
{
public:
    CAll8Chunk(std::uint32_t id, CAll8ChunkData* data, std::vector<CLongChunk*>* list);

protected:
    // "8va" or "8vb" on the first piece, the dashed bracket with its hook towards the staff.
    void Paint(CScoreDrawContext& context, const Span& span) const override;
};
