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

    // Beat-relative timing, so that a pattern fits measures of any tick resolution. A measure too short
    // for its beats counts beats of one tick.
    void SetFromTicks(int time, int duration, int measureLength, int beats);
    int GetTickInMeasure(int measureLength, int beats) const;
    // At least one tick.
    int GetDurationTicks(int measureLength, int beats) const;

    bool operator==(const CDrumPatternEvent&) const = default;
};

// The name of a style category; "Unknown" past the table.
const char* GetDrumStyleName(int category);

class CDrumPattern
{
public:
    static constexpr std::uint32_t kOpenEnd = 0x7FFFFFFF;

    const CString& GetName() const { return m_name; }
    void SetName(const CString& name) { m_name = name; }
    // The file name up to its first ".": "Funk.2.vld" names the style "Funk".
    void SetNameFromFileName(const CString& fileName);
    bool IsNamed() const { return !m_name.IsEmpty(); }
    void Clear();
    // Raises the pattern's measures and beats to hold the event.
    void AddEvent(const CDrumPatternEvent& event);
    void ExtendMeasures(int count);
    bool HasEvents() const { return !m_events.empty(); }
    const std::vector<CDrumPatternEvent>& GetEvents() const { return m_events; }

    // The style file of this name in the user's style folder, else in the program's. A missing file
    // succeeds with no events; a wrong magic or newer version fails. A name that is not a plain file name
    // opens nothing.
    bool Load(bool withEvents);
    // Writes the style file in the user's style folder (made when missing), beside the old file and renamed
    // over it; false, with the old file whole, when that fails.
    bool Save() const;
    // A style file of this name opens in either folder.
    bool Exists() const;
    // The style file in the user's or the program's style folder, the folder made first when asked.
    CString GetStylePath(bool userFolder, bool createFolder) const;

    // Pattern walk for one score measure: the events of the pattern measure it plays, in file order.
    void SeekMeasure(std::uint32_t scoreMeasure) const;
    const CDrumPatternEvent* NextEvent() const;

    // The assigned range and the name as the assignment list shows them, measures from 1.
    CString FormatRange() const;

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
    // The walk's place is no part of the pattern's value: copies and const patterns walk too.
    mutable size_t m_cursor = 0;
    mutable int m_cursorMeasure = -1;
};
