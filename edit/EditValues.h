#pragma once
// Small value types for what crosses the edit layer's interface. A duration code, a head's staff position,
// a mark's height and a time in a measure are all integers in the elements; here each has its own type, so
// that one cannot be passed where another is meant.

#include "elements/NoteChunk.h"

#include <algorithm>
#include <compare>
#include <cstdint>

namespace vl::edit {

/// A note value as the elements code it: 1 breve, 2 whole, 3 half, 4 quarter ... 9 hundred-twenty-eighth.
class NoteValue
{
public:
    constexpr explicit NoteValue(std::int32_t code) : m_code(code) {}
    constexpr std::int32_t code() const { return m_code; }
    friend constexpr auto operator<=>(NoteValue, NoteValue) = default;

private:
    std::int32_t m_code;
};

/// A head's place on a staff as the elements store it (CNoteChunk's position word): staff steps counted
/// upward in the low 16 bits, the staff bits of a cross-staff head above them.
class StaffStep
{
public:
    constexpr explicit StaffStep(std::uint32_t word) : m_word(word) {}
    constexpr std::uint32_t word() const { return m_word; }
    /// The middle line of a five-line staff; heads above it take a stem down by rule.
    static constexpr StaffStep middleLine() { return StaffStep(vl::kNoteOwnStaff | vl::kMiddleLine); }
    constexpr bool isAboveMiddleLine() const { return m_word > middleLine().word(); }
    friend constexpr auto operator<=>(StaffStep, StaffStep) = default;

private:
    std::uint32_t m_word;
};

/// How high a mark (a text, an expression, a chord symbol, a measure symbol, a bracket) stands, as the
/// elements store it in their pitch position word: the height on the staff with the staff bits above it,
/// as the draw context's GetPositionAtY gives it for a point. Not a head's StaffStep.
class PitchPosition
{
public:
    constexpr PitchPosition() = default;
    constexpr explicit PitchPosition(std::uint32_t word) : m_word(word) {}
    constexpr std::uint32_t word() const { return m_word; }
    friend constexpr auto operator<=>(PitchPosition, PitchPosition) = default;

private:
    std::uint32_t m_word = 0;
};

/// A time within a measure as its columns and marks keep it: 0 the measure's start, 32768 its end.
class MeasureTime
{
public:
    constexpr MeasureTime() = default;
    constexpr explicit MeasureTime(std::uint32_t value) : m_value(value) {}
    constexpr std::uint32_t value() const { return m_value; }
    /// Where a new column at this time stands: the measure's start itself takes no column.
    constexpr std::uint32_t columnPosition() const { return std::max(m_value, 1u); }
    friend constexpr auto operator<=>(MeasureTime, MeasureTime) = default;

private:
    std::uint32_t m_value = 0;
};

} // namespace vl::edit
