#pragma once
// CLegacyRecord: one symbol record of a score file older than version 512: a four-character tag, a
// rectangle in scanned-page pixels (turned into page units at the page's resolution) and the few fields
// of its kind. The old-file reader reads a staff's records, then converts them into score elements.

#include "elements/ArticulationSet.h"
#include "platform/core/String.h"
#include "score/records/GuitarChunkData.h"

#include <array>
#include <cstdint>

class CScoreReadStream;

class CLegacyRecord
{
public:
    struct Point
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };

    explicit CLegacyRecord(CScoreReadStream& stream);

    // The tag, size, flags, x and (for tags not ending in '~' or '^') the rectangle.
    void ReadHeader(int resolution);
    // The fields of the tag's kind.
    void ReadBody(int resolution);
    // Both; answers the size byte.
    int Read(int resolution);

    std::uint32_t GetTag() const { return m_tag; }
    int GetSize() const { return m_size; }
    bool IsHidden() const { return (m_flags & 2) != 0; }
    std::int32_t GetX() const { return m_x; }
    std::int32_t GetLeft() const { return m_left; }
    std::int32_t GetTop() const { return m_top; }
    std::int32_t GetRight() const { return m_right; }
    std::int32_t GetBottom() const { return m_bottom; }
    const CGuitarChunkData& GetChord() const { return m_chord; }
    int GetKind() const { return m_kind; }
    int GetKey() const { return m_key; }
    int GetSecondValue() const { return m_second; }
    int GetCount() const { return m_count; }
    int GetDuration() const { return m_duration; }
    int GetDots() const { return m_dots; }
    int GetA() const { return m_a; }
    int GetB() const { return m_b; }
    int GetC() const { return m_c; }
    int GetTextIndex() const { return m_textIndex; }
    int GetArpeggioFlag() const { return m_arpeggioFlag; }
    Point GetPoint(int i) const { return m_points[static_cast<size_t>(i & 3)]; }

    // Barlines.
    std::int32_t GetBarlineKind() const;
    bool HasEndingEnd() const { return m_b >= 16; }
    std::uint32_t GetEndingMask() const;
    // Clefs: the kind without the change bit, and whether it is a change inside a measure.
    int GetClefKind() const { return m_kind & 0x7F; }
    bool IsClefChange() const { return (m_kind & 0x80) != 0; }
    // -1 when the record carries none.
    int GetVoice() const { return m_voice; }
    // Notes: the step word ((0x7F80 + step byte) * 256).
    std::uint32_t GetNoteStep() const { return m_step; }
    int GetAccidental() const { return m_accidental; }
    bool IsRest() const { return m_stemFlags == 0; }
    bool IsStemUp() const { return (m_stemFlags & 8) != 0; }
    // Numerator and denominator as the time signature takes them: a stored numerator of 0 is a symbol
    // form (common or cut time) of the stored denominator.
    void GetTimeSignature(std::uint32_t& numerator, std::uint32_t& denominator) const;
    bool IsFirstKind() const { return m_kind == 1; }
    bool IsAccelerando() const { return m_kind == 4; }
    int GetKindMinusOne() const { return m_kind - 1; }
    CArticulationSet GetArticulations() const;
    std::int8_t GetFermata() const;
    static CString GetTupletText(int actual, int normal);

    // Files below version 266 keep only an arc's ends (the third and fourth points); the inner points are
    // computed from them and the four points stored again in drawing order.
    static void ComputeLegacyArcShape(std::array<Point, 4>& points, std::int32_t rectangleTop, bool tie);

private:
    std::int32_t Scale(std::int32_t pixels, int resolution) const;
    std::int32_t ReadScaled(int resolution);

    CScoreReadStream& m_stream;
    std::uint32_t m_tag = 0;
    int m_size = 0;
    int m_flags = 0;
    std::int32_t m_x = 0;
    std::int32_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    CGuitarChunkData m_chord;
    int m_kind = 0;
    int m_key = 0;
    int m_second = 0;
    int m_accidental = 0;
    int m_count = 0;
    int m_denominator = 0;
    std::uint32_t m_step = 0;
    int m_duration = 0;
    int m_dots = 0;
    int m_voice = -1;
    int m_a = 0, m_b = 0, m_c = 0;
    int m_stemFlags = 0;
    std::array<std::uint8_t, 5> m_articulation{};
    int m_articulationValue = 0;
    int m_textIndex = 0;
    int m_arpeggioFlag = 0;
    std::array<Point, 4> m_points{};
};

// Pixels of a page of the given resolution as page units (1/9144 inch), computed in 64 bits and kept
// within 32; 0 for a resolution that is not positive.
std::int32_t LegacyPixelsToUnits(std::int64_t pixels, int resolution);
