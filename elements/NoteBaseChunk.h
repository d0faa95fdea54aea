#pragma once
// CNoteBaseChunk: what every note head shares, the pitched head of a chord and the tablature note alike:
// the velocity, the cached MIDI key, where recognition found the head, the link to its MIDI note and the
// ties that join it to the heads before and after it.
// A head always belongs to one duration element, from which it takes its time, voice and hidden state.

#include "score/Chunk.h"
#include "score/RecogRect.h"

#include <cstdint>

class CDurationChunk;
class CLongChunkData;
class CMidiNote;
class CTieChunkData;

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

    // Ties: 0 the one that ends here, 1 the one that starts here.
    CLongChunkData* GetTie(int side) const { return m_ties[side ? 1 : 0]; }
    void SetTie(CLongChunkData* tie, bool asEnd) { m_ties[asEnd ? 0 : 1] = tie; }
    // The head at the other end of the tie that ends here (side 0) or starts here (side 1).
    CNoteBaseChunk* GetTiedHead(int side) const;
    // The position word where a tie meets the head: its step on the staff it stands on, with that
    // staff's bits.
    virtual std::uint32_t GetTiePosition() const = 0;
    // Whether a tie from this head may end at the other: a head at its tie position.
    virtual bool TiesTo(const CNoteBaseChunk& other) const
    {
        return other.GetTiePosition() == GetTiePosition();
    }
    // The head a new tie from this one reaches: a head it ties to in the staff's next element of this
    // head's kind in its own voice, then in voices 0 to 3, the nearest in score order winning. None
    // when the winner already has an incoming tie or lies more than two systems ahead.
    CNoteBaseChunk* FindTieTarget() const;
    // The next element of the voice slot after the head's own, in its measure or the following ones of the
    // staff.
    const CDurationChunk* NextElementAlongStaff(int voice) const;
    bool CanTie() const { return !m_ties[1] && FindTieTarget(); }
    // A tie's own side: below from the middle line down.
    bool TiesBelowByDefault() const;
    // One group "Insert tie" from this head to the other, curving below when direction is set; none (and
    // nothing recorded) when this head already starts a tie or the other already ends one.
    CTieChunkData* CreateTie(CUndoTransaction* transaction, CNoteBaseChunk* other, bool hidden,
                             int direction);
    // "Insert tie" to FindTieTarget's head; null (nothing recorded) without one.
    CTieChunkData* CreateTieToNext(CUndoTransaction* transaction, bool hidden, bool below);
    bool DeleteOutgoingTie(CUndoTransaction* transaction);
    // Both ties go through the transaction, as a head being deleted takes them with it.
    void DeleteTies(CUndoTransaction* transaction);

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
    // The ties let go of the head; each kind of head calls it from its destructor, while it is whole.
    void ReleaseTies();

private:
    CLongChunkData* m_ties[2] = {nullptr, nullptr};
    std::int32_t m_velocity = kDefaultVelocity;
    std::int32_t m_midiPitch = 0;
    CRecogRect m_recogRect;
};
