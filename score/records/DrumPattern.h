#pragma once
// CDrumPattern: a drum style, a short pattern of drum hits over one or more measures kept in a ".vld"
// style file of its own, and, in the score's assignment list, the range of measures it is assigned to.
// An empty name stands for silence.

#include "platform/core/String.h"

#include <cstdint>
#include <vector>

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

    // The assigned range of measures (inclusive), the style's category, and its length in measures of
    // that many beats.
    std::uint32_t begin = 0;
    std::uint32_t end = kOpenEnd;
    std::uint8_t category = 0;
    std::uint16_t measures = 1;
    std::uint16_t beats = 1;

private:
    CString m_name;
    std::vector<CDrumPatternEvent> m_events;
};
