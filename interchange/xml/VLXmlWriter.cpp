#include "interchange/xml/VLXmlWriter.h"

#include "platform/core/ReplacingFile.h"
#include "platform/core/TextCodec.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kBlockSize = 10240;

std::string formatInt(int value)
{
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string formatFixed(double value, int decimals)
{
    char text[400]; // room for the largest double in fixed notation
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

} // namespace

CVLXmlWriter::CVLXmlWriter()
{
    m_buffer.reserve(kBlockSize);
}

void CVLXmlWriter::WriteDeclaration(bool standalone)
{
    m_buffer += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=";
    m_buffer += standalone ? "\"yes\"" : "\"no\"";
    m_buffer += "?>\r\n";
}

void CVLXmlWriter::WriteDoctype(const char* text)
{
    m_buffer += "<!DOCTYPE ";
    m_buffer += text ? text : "";
    m_buffer += ">\r\n";
}

void CVLXmlWriter::WriteSeparatorComment()
{
    m_buffer += "<!--\r\n";
    m_buffer.append(59, '=');
    m_buffer += "\r\n-->\r\n";
}

void CVLXmlWriter::newLine()
{
    m_buffer += "\r\n";
    m_buffer.append(m_open.size(), '\t');
}

void CVLXmlWriter::StartElement(const char* name, bool empty, bool withAttributes)
{
    if (!m_open.empty())
        m_open.back().hasChildren = true;
    newLine();
    m_buffer += '<';
    m_buffer += name;
    m_open.push_back(OpenElement{name, false, empty, false});
    if (!withAttributes)
        CloseStartTag();
}

void CVLXmlWriter::Attribute(const char* name, const char* value)
{
    // An attribute after the start tag would break the document: a caller error, ignored.
    if (m_open.empty() || m_open.back().startTagClosed)
        return;
    m_buffer += ' ';
    m_buffer += name;
    m_buffer += "=\"";
    putEscaped(value, true);
    m_buffer += '"';
}

void CVLXmlWriter::AttributeInt(const char* name, int value)
{
    Attribute(name, formatInt(value).c_str());
}

void CVLXmlWriter::AttributeDouble(const char* name, double value)
{
    Attribute(name, formatFixed(value, 4).c_str());
}

void CVLXmlWriter::AttributeColor(const char* name, COLORREF color)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
    Attribute(name, text);
}

void CVLXmlWriter::CloseStartTag()
{
    if (m_open.empty() || m_open.back().startTagClosed)
        return;
    if (m_open.back().empty) {
        m_buffer += "/>";
        m_open.pop_back();
    } else {
        m_buffer += '>';
        m_open.back().startTagClosed = true;
    }
}

void CVLXmlWriter::WriteText(const char* text)
{
    putEscaped(text, false);
}

void CVLXmlWriter::WriteTextInt(int value)
{
    WriteText(formatInt(value).c_str());
}

void CVLXmlWriter::EndElement()
{
    if (m_open.empty())
        return;
    if (!m_open.back().startTagClosed) {
        // A start tag left open by the caller; an empty element is complete once it is closed.
        const bool empty = m_open.back().empty;
        CloseStartTag();
        if (empty)
            return;
    }
    const OpenElement element = std::move(m_open.back());
    m_open.pop_back();
    if (element.hasChildren)
        newLine();
    m_buffer += "</";
    m_buffer += element.name;
    m_buffer += '>';
}

void CVLXmlWriter::TextElement(const char* name, const char* text)
{
    StartElement(name, false, false);
    WriteText(text);
    EndElement();
}

void CVLXmlWriter::IntElement(const char* name, int value)
{
    TextElement(name, formatInt(value).c_str());
}

void CVLXmlWriter::DoubleElement(const char* name, double value)
{
    TextElement(name, formatFixed(value, 2).c_str());
}

bool CVLXmlWriter::CanWrite(char32_t c)
{
    // Tab, line feed and carriage return are handled by the writer's escapes; XML 1.0 allows no other
    // control character and not U+FFFE or U+FFFF: such a character could only make the document
    // unreadable.
    if (c == '\t' || c == '\n' || c == '\r')
        return true;
    return !(c < 0x20 || (c >= 0x80 && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF);
}

void CVLXmlWriter::putEscaped(const char* text, bool inAttribute)
{
    if (!text)
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + std::strlen(text);
    while (p < end) {
        const char32_t c = vl::nextUtf8Char(p, end);
        switch (c) {
        case '\r':
            // A line end of any kind is written as one line feed, by reference so that neither element
            // text nor attribute normalization can change it; CR LF is one line end.
            if (p < end && *p == '\n')
                break;
            [[fallthrough]];
        case '\n':
            m_buffer += "&#xA;";
            break;
        case '\t':
            // Attribute normalization would turn a raw tab into a blank.
            m_buffer += inAttribute ? "&#x9;" : "\t";
            break;
        case '"':
            m_buffer += "&quot;";
            break;
        case '&':
            m_buffer += "&amp;";
            break;
        case '\'':
            m_buffer += "&apos;";
            break;
        case '<':
            m_buffer += "&lt;";
            break;
        case '>':
            m_buffer += "&gt;";
            break;
        default:
            if (CanWrite(c))
                vl::appendUtf8(m_buffer, c);
            else
                m_buffer += '?';
            break;
        }
    }
}

bool CVLXmlWriter::SaveToFile(const char* path) const
{
    if (!path || !*path)
        return false;
    return vl::ReplacingFile::write(path, m_buffer.data(), m_buffer.size());
}
