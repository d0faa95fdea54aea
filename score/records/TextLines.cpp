#include "score/records/TextLines.h"

CTextLines::CTextLines() : m_lines(1) {}

CTextLines::CTextLines(const CString& line, std::uint16_t attribute) : m_lines{line}, m_attribute(attribute)
{
}

CString CTextLines::GetLine(int line) const
{
    return line >= 0 && line < GetLineCount() ? m_lines[static_cast<size_t>(line)] : CString();
}
