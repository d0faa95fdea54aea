#pragma once
// CDrumSetMap: which General MIDI drum note each position of a percussion staff stands for, in five rows
// of 25 bytes for staves of one to five lines. Byte i of a row is the note position 0x87FF8 + i; 0 means
// no drum.

#include <array>
#include <cstdint>

class CScoreReadStream;
class CScoreWriteStream;

class CDrumSetMap
{
public:
    static constexpr int kRows = 5;
    static constexpr int kRowSize = 25;
    static constexpr std::int32_t kFirstPosition = 0x87FF8;
    static constexpr std::int32_t kLastPosition = kFirstPosition + kRowSize - 1;
    using Row = std::array<std::uint8_t, kRowSize>;

    // Rows 1 to 5 hold their defaults.
    CDrumSetMap();

    // Clears the row and writes the default row of a staff of lineCount (1..5) lines; other counts leave
    // it cleared.
    static void FillDefaultRow(int lineCount, Row& row);

    // The row for a staff of that many lines; counts above 5 fold into 1..5, counts below 1 take row 1.
    Row& GetRow(int lineCount);
    const Row& GetRow(int lineCount) const;
    // 0 for a position outside the row.
    std::uint8_t GetDrumNote(int lineCount, std::int32_t position) const;
    // The lowest position holding the note, or -1.
    std::int32_t FindPosition(int lineCount, std::uint8_t note) const;
    // Positions outside the row are ignored.
    void SetDrumNote(int lineCount, std::int32_t position, std::uint8_t note);
    // Puts the note at the byte; when it stood elsewhere in the row, that place takes the byte's old note.
    void PlaceDrum(int lineCount, int index, std::uint8_t note);
    // Arranges the notes flagged as used on the row that suits their number; returns that row's line count.
    int AssignUsedDrums(const std::array<bool, 256>& used);

    // 125 bytes, rows 1 to 5; a file older than 576 holds one row, which goes into row 5.
    void Read(CScoreReadStream& stream);
    void Write(CScoreWriteStream& stream) const;

    bool operator==(const CDrumSetMap&) const = default;

private:
    std::array<Row, kRows> m_rows{};
};
