#pragma once
// CTextLines: a multi-line text value (UTF-8 lines) with one 16-bit attribute word, which for score texts
// is the index of their text style. A value: copied freely.

#include "platform/core/String.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CScoreReadStream;
class CScoreWriteStream;

class CTextLines
{
public:
    // One empty line, attribute 0.
    CTextLines();
    CTextLines(const CString& line, std::uint16_t attribute);

    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    // A copy of the line; empty for an index outside the text.
    CString GetLine(int line) const;
    const std::vector<CString>& GetLines() const { return m_lines; }
    std::vector<CString>& GetLines() { return m_lines; }

    std::uint16_t GetAttribute() const { return m_attribute; }
    void SetAttribute(std::uint16_t attribute) { m_attribute = attribute; }

    // Edits by character position (UTF-8 characters) and line index. A line index outside the lines
    // changes nothing and answers false.
    // The line keeps its first position characters; the rest becomes a new line after it.
    bool SplitLine(int position, int line);
    // The line and the next become one.
    bool JoinWithNext(int line);
    // A position beyond the end appends; a negative one counts as 0.
    bool InsertChar(int position, int line, const CString& character);
    // Nothing when the position is at or beyond the end.
    bool DeleteChar(int position, int line);
    // Every line empty or spaces only.
    bool IsBlank() const;

    // The record form: u16 attribute, u16 line count, the lines as strings. A count of 0 leaves no line.
    void Read(CScoreReadStream& stream);
    void Write(CScoreWriteStream& stream) const;
    // The bytes Write takes.
    std::size_t GetRecordSize() const;

    bool operator==(const CTextLines& other) const = default;

private:
    std::vector<CString> m_lines;
    std::uint16_t m_attribute = 0;
};
