#pragma once
// Undoable insertion, removal and renaming of a MIDI track. A removed track is kept whole, with its
// measures and events, by the pair of operations that took it out and will put it back, so that undo
// and redo give back the very objects (and ids) the other operations of the history look for.

#include "elements/MidiAtomOperation.h"
#include "platform/core/String.h"

#include <cstdint>
#include <memory>

class CMidiPart;
class CMidiTrack;

namespace vl::midi {

// The track between its removal and its return; deletes it when the history forgets it.
struct HeldTrack
{
    HeldTrack() = default;
    HeldTrack(const HeldTrack&) = delete;
    HeldTrack& operator=(const HeldTrack&) = delete;
    ~HeldTrack();
    CMidiTrack* track = nullptr;
};

} // namespace vl::midi

// Puts a track into a part at an index: the held one when there is one, else a new empty named track
// with a measure in every system.
class COpMidiTrackIns : public CMidiAtomOperation
{
public:
    COpMidiTrackIns(CMidi* song, const CMidiPart* part, std::uint32_t trackId, int index, const CString& name);
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    friend class COpMidiTrackDel;
    std::uint32_t m_part = 0;
    std::uint32_t m_track = 0;
    int m_index = 0;
    CString m_name;
    std::shared_ptr<vl::midi::HeldTrack> m_held;
};

// Takes a track out of its part and holds it.
class COpMidiTrackDel : public CMidiAtomOperation
{
public:
    COpMidiTrackDel(CMidi* song, const CMidiTrack* track);
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    friend class COpMidiTrackIns;
    std::uint32_t m_part = 0;
    std::uint32_t m_track = 0;
    int m_index = 0;
    CString m_name;
    std::shared_ptr<vl::midi::HeldTrack> m_held;
};

// Gives a track without a staff another name; its first track-name event, when it has one, says the same.
class COpMidiTrackNameChg : public CMidiAtomOperation
{
public:
    COpMidiTrackNameChg(CMidi* song, const CMidiTrack* track, const CString& name);
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    std::uint32_t m_part = 0;
    std::uint32_t m_track = 0;
    CString m_name;
    CString m_oldName;
};
