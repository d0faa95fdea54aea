#pragma once
// Loudness over a stretch of a staff: the hairpin (CHairpinChunkData, a wedge) and the written crescendo
// line (CCrescendoChunkData, a word or the user's text) share CDynamicsChunkData: the direction, the
// velocities at the begin and at the end, the voice and the stems covered between the anchors.

#include "elements/LineChunk.h"
#include "platform/core/String.h"

#include <cstdint>
#include <vector>

class CMeasure;
class CStemChunk;
class CUndoTransaction;
class CVerticalEventChunk;

class CDynamicsChunkData : public CLineChunkData
{
public:
    static constexpr std::int32_t kCrescendo = 1;
    static constexpr std::int32_t kDecrescendo = 2;
    // Program settings of the soft and the loud velocity.
    static constexpr unsigned kSoftSetting = 1025;
    static constexpr unsigned kLoudSetting = 1026;
    static constexpr std::int32_t kDefaultSoft = 50;
    static constexpr std::int32_t kDefaultLoud = 105;
    static constexpr std::int32_t kMaxVelocity = 255;

    CDynamicsChunkData(std::uint32_t tag, std::uint32_t id, std::int32_t kind, std::uint32_t basePitch);
    // Leaves the covered stems.
    ~CDynamicsChunkData() override;

    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    std::int32_t GetVariant() const override { return m_kind; }
    // A kind outside crescendo and decrescendo becomes a crescendo; the velocities follow the kind.
    void SetVariant(std::int32_t kind) override;
    int GetVoice() const override { return m_voice; }
    void SetVoice(int voice) override { m_voice = voice >= -1 && voice <= 3 ? voice : -1; }
    void OnVoiceChanged() override { Relink(); }
    // Its MIDI group plays the heads of the covered stems.
    void RefreshMidiTwin() override;
    void HighlightElements(bool on) override;
    DWORD GetPassingMask() const override { return 0x100 | 0x400 | 0x100000; }

    bool IsCrescendo() const { return m_kind == kCrescendo; }
    std::int32_t GetBeginVelocity() const { return m_beginVelocity; }
    std::int32_t GetEndVelocity() const { return m_endVelocity; }
    // Kept within 0..255, as the file stores them.
    void SetBeginVelocity(std::int32_t value);
    void SetEndVelocity(std::int32_t value);
    // One undo group "Dynamics properties".
    void ChangeVelocities(CUndoTransaction* transaction, std::int32_t begin, std::int32_t end);

    // The stems' own add and remove operations call these.
    void AddStem(CStemChunk* stem);
    void RemoveStem(CStemChunk* stem);
    const std::vector<CStemChunk*>& GetStems() const { return m_stems; }
    bool BeginsAtEvent(const CVerticalEventChunk* event) const;
    bool EndsAtEvent(const CVerticalEventChunk* event) const;

protected:
    // Every stem in the voice's slots of the events between the anchors.
    void Relink() override;

private:
    void ApplyKind(std::int32_t kind);
    void ReleaseStems();

    std::vector<CStemChunk*> m_stems;
    std::int32_t m_kind = kCrescendo;
    std::int32_t m_beginVelocity = kDefaultSoft;
    std::int32_t m_endVelocity = kDefaultLoud;
    std::int32_t m_voice = -1;
};

class CHairpinChunkData final : public CDynamicsChunkData
{
public:
    static constexpr std::uint32_t kHairpinBasePitch = 0x08801300;
    static constexpr std::int32_t kDefaultOpening = 512;
    static constexpr std::int32_t kMinOpening = 128;
    static constexpr UINT kCrescendoCommand = 16504;
    static constexpr UINT kDecrescendoCommand = 16505;
    // Handle kinds are bit sets: the spanner's three, then the opening and the arm.
    static constexpr std::int32_t kChangesOpening = 8;
    static constexpr std::int32_t kUpperArm = 16;
    static constexpr std::int32_t kLowerArm = 32;

    CHairpinChunkData(std::uint32_t id, std::int32_t kind);

    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // Property 0 is the opening.
    std::int32_t GetProperty0() const override { return m_opening; }
    void SetProperty0(std::int32_t value) override { m_opening = value; }
    bool IsHairpin() const override { return true; }
    // The two arms at the base pitch plus and minus the opening.
    std::pair<std::int64_t, std::int64_t> GetVerticalExtent() const override
    {
        const std::int64_t base = GetBasePitchEx();
        return {base - m_opening, base + m_opening};
    }
    // One group "Delete crescendo" or "Delete decrescendo"; the values are recorded first so that undoing
    // gives them back.
    bool Delete(CUndoTransaction* transaction, int flag) override;
    void CopyFrom(CUndoTransaction* transaction, const CLongChunkData& source) override;
    UINT GetPaletteCommand() const override
    {
        return IsCrescendo() ? kCrescendoCommand : kDecrescendoCommand;
    }
    bool IsOwnTool(UINT command) const override
    {
        return command == kCrescendoCommand || command == kDecrescendoCommand;
    }

    static CHairpinChunkData* CreateInStaff(CUndoTransaction* transaction, CMeasure* beginMeasure,
                                            std::uint32_t beginPosition, CMeasure* endMeasure,
                                            std::uint32_t endPosition, std::int32_t kind);
    // A dragged handle: the opening (never below 128), then the spanner's base pitch and anchor.
    void MoveHandle(std::int32_t handle, LONG x, LONG y, const CLineStaff* row,
                    CUndoTransaction* transaction) override;

protected:
    CLongChunk* MakePiece(std::uint32_t id) override;

private:
    std::int32_t m_opening = kDefaultOpening;
};

class CCrescendoChunkData final : public CDynamicsChunkData
{
public:
    static constexpr UINT kCrescendoCommand = 16506;
    static constexpr UINT kDecrescendoCommand = 16507;

    CCrescendoChunkData(std::uint32_t id, std::int32_t kind);

    // The text follows the dynamics body (from version 577 on).
    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    void SetUncommonName(const CString& text) override { m_text = text; }
    CString GetUncommonName() const override { return m_text; }
    // The word stands on the base pitch and reaches two steps above it.
    std::pair<std::int64_t, std::int64_t> GetVerticalExtent() const override
    {
        return {std::int64_t(GetBasePitchEx()) - 256, std::int64_t(GetBasePitchEx()) + 512};
    }
    // One group "Delete crescendo" or "Delete decrescendo".
    bool Delete(CUndoTransaction* transaction, int flag) override;
    void CopyFrom(CUndoTransaction* transaction, const CLongChunkData& source) override;
    UINT GetPaletteCommand() const override
    {
        return IsCrescendo() ? kCrescendoCommand : kDecrescendoCommand;
    }
    bool IsOwnTool(UINT command) const override
    {
        return command == kCrescendoCommand || command == kDecrescendoCommand;
    }

    static CCrescendoChunkData* CreateInStaff(CUndoTransaction* transaction, CMeasure* beginMeasure,
                                              std::uint32_t beginPosition, CMeasure* endMeasure,
                                              std::uint32_t endPosition, std::int32_t kind);

protected:
    CLongChunk* MakePiece(std::uint32_t id) override;

private:
    CString m_text;
};

// The pieces: one per measure crossed.
class CHarpinChunk : public CLineChunk
{
public:
    CHarpinChunk(std::uint32_t id, CHairpinChunkData* data, std::vector<CLongChunk*>* list);
    // Crescendo: the point at the begin, the two arms at the end; decrescendo the other way round. End
    // handles carry the data's end offset.
    void BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area) override;

protected:
    // The whole wedge, its point at the begin (crescendo) or the end, clipped to the piece.
    void Paint(CScoreDrawContext& context, const Span& span) const override;
};

class CCrescendoChunk : public CLineChunk
{
public:
    CCrescendoChunk(std::uint32_t id, CCrescendoChunkData* data, std::vector<CLongChunk*>* list);

protected:
    // The user's text or the word on the first piece, the dashed line when the view asks for it.
    void Paint(CScoreDrawContext& context, const Span& span) const override;
};
