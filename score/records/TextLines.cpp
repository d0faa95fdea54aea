/*
 * Edits a list of UTF-8 lines and moves it to and from its record form. The edits turn a character
 * position into a byte offset before cutting, so that a character of several bytes stays whole,
 * and then store the changed text back as a new string. Write and GetRecordSize must agree on the
 * bytes per line.
 */
#include "score/records/TextLines.h"

#include "platform/core/TextCodec.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

#include <algorithm>
#include <string>

CTextLines::CTextLines() : m_lines(1) {}

CTextLines::CTextLines(const CString& line, std::uint16_t attribute) : m_lines{line}, m_attribute(attribute)
{
}

CString CTextLines::GetLine(int line) const
{
    return line >= 0 && line < GetLineCount() ? m_lines[static_cast<size_t>(line)] : CString();
}

bool CTextLines::SplitLine(int position, int line)
{
    if (line < 0 || line >= GetLineCount())
        return false;
    // A copy, because the line is overwritten before its tail is taken from the text. Position 2
    // in "añb" is byte offset 3, as ñ takes two bytes.
    const std::string text = m_lines[static_cast<size_t>(line)].str();
    const std::size_t at = vl::utf8ByteOffset(text, position);
    m_lines[static_cast<size_t>(line)] = CString(text.substr(0, at));
    m_lines.insert(m_lines.begin() + line + 1, CString(text.substr(at)));
    return true;
}

bool CTextLines::JoinWithNext(int line)
{
    if (line < 0 || line + 1 >= GetLineCount())
        return false;
    m_lines[static_cast<size_t>(line)] =
        CString(m_lines[static_cast<size_t>(line)].str() + m_lines[static_cast<size_t>(line) + 1].str());
    m_lines.erase(m_lines.begin() + line + 1);
    return true;
}

bool CTextLines::InsertChar(int position, int line, const CString& character)
{
    if (line < 0 || line >= GetLineCount())
        return false;
    std::string text = m_lines[static_cast<size_t>(line)].str();
    text.insert(vl::utf8ByteOffset(text, position), character.str());
    m_lines[static_cast<size_t>(line)] = CString(text);
    return true;
}

bool CTextLines::DeleteChar(int position, int line)
{
    if (line < 0 || line >= GetLineCount() || position < 0)
        return false;
    std::string text = m_lines[static_cast<size_t>(line)].str();
    const std::size_t from = vl::utf8ByteOffset(text, position);
    // A position at or past the end gives the text's size as offset, so there is no character to
    // remove.
    if (from >= text.size())
        return false;
    // The length is the distance to the next character's offset: 2 bytes for "é", 1 for "e".
    text.erase(from, vl::utf8ByteOffset(text, position + 1) - from);
    m_lines[static_cast<size_t>(line)] = CString(text);
    return true;
}

bool CTextLines::IsBlank() const
{
    // An empty range satisfies all_of, so a text without lines is blank too; a tab is not.
    return std::all_of(m_lines.begin(), m_lines.end(), [](const CString& line) {
        const std::string& text = line.str();
        return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
    });
}

void CTextLines::Read(CScoreReadStream& stream)
{
    m_attribute = stream.ReadU16();
    const int count = stream.ReadU16();
    // Each line takes at least its two length bytes: a count beyond what is left is damage.
    if (count > (stream.GetLimit() - stream.GetPosition()) / 2) {
        m_lines.clear();
        stream.SetFailed();
        return;
    }
    m_lines.assign(static_cast<size_t>(count), CString());
    for (CString& line : m_lines) {
        line = stream.ReadString();
        // The lines not reached stay empty, but the list keeps the length that the count gave it.
        if (stream.HasFailed())
            break;
    }
}

void CTextLines::Write(CScoreWriteStream& stream) const
{
    stream.Write(m_attribute);
    stream.Write(static_cast<std::uint16_t>(m_lines.size()));
    for (const CString& line : m_lines)
        stream.WriteString(line);
}

std::size_t CTextLines::GetRecordSize() const
{
    // Two 16-bit words, then two length bytes and the Windows-1252 text per line. A single line
    // "é" gives 4 + 2 + 1 = 7, although it holds two bytes in memory.
    std::size_t size = 4;
    for (const CString& line : m_lines)
        size += 2 + vl::utf8ToWindows1252(line.str()).size();
    return size;
}
