#pragma once
// The hints with which the MIDI song tells the document's MIDI views that parts or tracks came or went.

#include "host/Hint.h"

#include <cstdint>

class CMidiPart;
class CMidiTrack;

namespace vl::midi {
// Change codes of the song's notifications.
constexpr DWORD kTrackRemoving = 4;
constexpr DWORD kTrackRemoved = 5;
constexpr DWORD kTrackInserted = 6;
constexpr DWORD kPartRemoving = 7;
constexpr DWORD kPartRemoved = 8;
constexpr DWORD kPartInserted = 9;
constexpr DWORD kTrackInstrumentsChanged = 19;
} // namespace vl::midi

class CMidiPartInsertHint : public CHint
{
public:
    explicit CMidiPartInsertHint(CMidiPart* part) : CHint(vl::midi::kPartInserted), m_part(part) {}
    CMidiPart* GetPart() const { return m_part; }

private:
    CMidiPart* m_part;
};

// The part may already be gone when a view reads the hint after the removal: views use the id then.
class CMidiPartRemoveHint : public CHint
{
public:
    CMidiPartRemoveHint(DWORD code, CMidiPart* part, std::uint32_t partId)
        : CHint(code), m_part(part), m_partId(partId)
    {
    }
    CMidiPart* GetPart() const { return m_part; }
    std::uint32_t GetPartId() const { return m_partId; }

private:
    CMidiPart* m_part;
    std::uint32_t m_partId;
};

class CMidiTrackInsertHint : public CHint
{
public:
    explicit CMidiTrackInsertHint(CMidiTrack* track) : CHint(vl::midi::kTrackInserted), m_track(track) {}
    CMidiTrack* GetTrack() const { return m_track; }

private:
    CMidiTrack* m_track;
};

class CMidiTrackRemoveHint : public CHint
{
public:
    CMidiTrackRemoveHint(DWORD code, CMidiTrack* track, std::uint32_t trackId)
        : CHint(code), m_track(track), m_trackId(trackId)
    {
    }
    CMidiTrack* GetTrack() const { return m_track; }
    std::uint32_t GetTrackId() const { return m_trackId; }

private:
    CMidiTrack* m_track;
    std::uint32_t m_trackId;
};
