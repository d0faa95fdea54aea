#pragma once
// CTextLines: a multi-line text value (UTF-8 lines) with one 16-bit attribute word, which for score texts
// is the index of their text style. A value: copied freely.

#include "platform/core/String.h"

#include <cstdint>
#include <vector>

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

    bool operator==(const CTextLines& other) const = default;

private:
    std::vector<CString> m_lines;
    std::uint16_t m_attribute = 0;
};
