#pragma once
// CNoteBaseChunk: what every note head shares, the pitched head of a chord and the tablature note alike:
// the velocity, the cached MIDI key, where recognition found the head, and the link to its MIDI note.
// A head always belongs to one duration element, from which it takes its time, voice and hidden state.

#include "score/Chunk.h"
#include "score/RecogRect.h"

#include <cstdint>

class CDurationChunk;
class CMidiNote;

class CNoteBaseChunk : public CChunk
{
public:
    static constexpr std::int32_t kDefaultVelocity = 85;
    // Parameter indices of GetParam and SetParam.
    static constexpr int kParamAccidental = 0;
    static constexpr int kParamPositionWithTies = 1;
    static constexpr int kParamPosition = 2;
    static constexpr int kParamVelocity = 3;
    static constexpr int kParamHeadType = 4;
    static constexpr int kParamTabValue = 6;

    CNoteBaseChunk(std::uint32_t tag, std::uint32_t id);
    ~CNoteBaseChunk() override;

    // Its element owns it.
    bool HasOwner() const override { return GetOwner() != nullptr; }
    BOOL IsHighlighted() const override;
    // A head is shown or hidden with its stem.
    BOOL IsHidden() const override;
    int GetVoice() const override;

    virtual CDurationChunk* GetOwner() const = 0;
    // Removes the head from its element and deletes it, without undo.
    virtual void DeleteDirect();
    virtual std::int32_t GetParam(int index) const;
    virtual void SetParam(int index, std::int32_t value);
    virtual int GetMidiPitch(bool ignoreTies) const = 0;
    virtual bool IsGrace() const;
    // Semitones from the head's MIDI pitch to the key it plays: a staff head plays what it holds, its
    // clef already placing it; tablature is written an octave above what the instrument sounds.
    virtual int GetSoundingOffset() const { return 0; }
    // The key the head plays (its MIDI note's key, the key heard when it is clicked).
    int GetSoundingPitch() const { return GetMidiPitch(false) + GetSoundingOffset(); }

    // Without an undo list the parameter is set directly.
    void ChangeParam(CUndoTransaction* transaction, int index, std::int32_t value);
    void ChangeVelocity(CUndoTransaction* transaction, std::int32_t velocity);

    CMidiNote* GetMidiNote() const;
    // The stored velocity, as the file keeps it and the editors show it.
    std::int32_t GetVelocity() const { return m_velocity; }
    void SetVelocity(std::int32_t velocity);
    // What the head plays: the stored velocity scaled by the volume of the dynamics mark in force at its
    // column (times volume / 100, kept to 1..127); the stored velocity itself without a mark or under one
    // of volume 0 (a mark with no level).
    std::int32_t GetSoundingVelocity() const;
    // The stored velocity that makes the head sound at `sounding` (1..127) under its mark: the least that
    // reaches it, 127 when none does.
    std::int32_t StoredVelocityFor(std::int32_t sounding) const;
    // The cached pitch: what the MIDI note plays when there is one (back in the head's own pitch), else
    // the computed pitch.
    int RefreshMidiPitch();
    std::int32_t GetCachedMidiPitch() const { return m_midiPitch; }
    std::int32_t GetCachedSoundingPitch() const { return m_midiPitch + GetSoundingOffset(); }
    const CRecogRect& GetRecogRect() const { return m_recogRect; }
    void SetRecogRect(const CRecogRect& area) { m_recogRect = area; }

protected:
    void SetCachedMidiPitch(std::int32_t pitch) { m_midiPitch = pitch; }

private:
    std::int32_t m_velocity = kDefaultVelocity;
    std::int32_t m_midiPitch = 0;
    CRecogRect m_recogRect;
};
