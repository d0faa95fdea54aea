#pragma once
// The automatic drum track: drum styles (short patterns of drum hits kept in ".vld" style files) and the
// score's list of styles assigned to ranges of measures. The list is kept normalized: sorted, touching,
// from measure 0 to the open end, without two touching entries of the same style.

#include "platform/core/String.h"

#include <cstdint>
#include <memory>
#include <vector>

class CScoreReadStream;
class CScoreWriteStream;

struct CDrumPatternEvent
{
    std::uint16_t measure = 0;
    std::uint8_t beat = 0;
    std::uint16_t position = 0; // thousandths of the beat
    std::uint8_t key = 0;
    std::uint16_t duration = 0; // thousandths of a beat
    std::uint8_t velocity = 0;

    bool operator==(const CDrumPatternEvent&) const = default;
};

class CDrumPattern
{
public:
    static constexpr std::uint32_t kOpenEnd = 0x7FFFFFFF;

    const CString& GetName() const { return m_name; }
    void SetName(const CString& name) { m_name = name; }
    bool IsNamed() const { return !m_name.IsEmpty(); }
    void Clear();
    // Raises the pattern's measures and beats to hold the event.
    void AddEvent(const CDrumPatternEvent& event);
    bool HasEvents() const { return !m_events.empty(); }
    const std::vector<CDrumPatternEvent>& GetEvents() const { return m_events; }

    // The style file of this name in the user's style folder, else in the program's. A missing file
    // succeeds with no events; a wrong magic or newer version fails. A name that is not a plain file name
    // opens nothing.
    bool Load(bool withEvents);

    std::uint32_t m_begin = 0;
    std::uint32_t m_end = kOpenEnd;
    std::uint8_t m_category = 0;
    std::uint16_t m_measures = 1;
    std::uint16_t m_beats = 1;

private:
    CString m_name;
    std::vector<CDrumPatternEvent> m_events;
};

class CDrumStyleAssignments
{
public:
    // An empty list: no entry until the first Normalize.
    CDrumStyleAssignments() = default;
    CDrumStyleAssignments(const CDrumStyleAssignments& other);
    CDrumStyleAssignments& operator=(const CDrumStyleAssignments& other);

    // Makes the list normal again (see the header comment); true when gaps were filled with silence.
    bool Normalize(bool dropSilent);
    void Clear();
    // A style over [begin, end]; the last entry ends before it. The style's events are loaded.
    void AddRange(const CString& name, std::uint32_t begin, std::uint32_t end);
    void AddOpenEnded(const CString& name, std::uint32_t begin);

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    const CDrumPattern& GetAt(int i) const { return *m_entries[static_cast<size_t>(i)]; }

    // The list as the score record carries it: replaces this one. Damage (a count that cannot fit, a
    // measure beyond the open end) marks the stream.
    void Read(CScoreReadStream& stream);
    void Write(CScoreWriteStream& stream) const;

    // Same ranges and style names.
    bool operator==(const CDrumStyleAssignments& other) const;

private:
    void SortByBegin();

    std::vector<std::unique_ptr<CDrumPattern>> m_entries;
};
