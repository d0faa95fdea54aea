/*
 * Converts between UTF-8 and Windows-1252 one character at a time. Decoding goes through
 * nextUtf8Char, which the counting, offset and conversion functions share, so they agree on where
 * each character begins. windows1252Char and windows1252Byte are inverses built on the same
 * 32-entry table, and appendUtf8 does the encoding.
 */
#include "platform/core/TextCodec.h"

namespace vl {
namespace {

// Windows-1252 characters 0x80 to 0x9F; 0 where the code page defines none.
constexpr char16_t kHighHalf[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

int windows1252Byte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    // The second test takes the undefined bytes back: U+20AC matches entry 0 and gives 0x80, while
    // U+0081 meets the zero in entry 1 and gives 0x81. U+0080 matches nothing, as entry 0 is in
    // use.
    for (int i = 0; i < 32; ++i) {
        if (kHighHalf[i] == c || (kHighHalf[i] == 0 && c == char32_t(0x80 + i)))
            return 0x80 + i;
    }
    return -1;
}

char32_t windows1252Char(unsigned char byte)
{
    if (byte < 0x80 || byte >= 0xA0)
        return byte;
    const char16_t mapped = kHighHalf[byte - 0x80];
    return mapped ? mapped : byte;
}

// The caller must make sure that p is before end, since the first byte is read unchecked. Each
// call advances p by at least one byte, so loops over it end.
char32_t nextUtf8Char(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char lead = *p;
    if (lead < 0x80) {
        ++p;
        return lead;
    }
    int extra = 0;
    char32_t c = 0, least = 0;
    // Leads 0xC0, 0xC1 and those above 0xF4 cannot start a valid sequence; they leave extra at 0
    // and fall through to the single-byte reading.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, c = lead & 0x07, least = 0x10000;
    }
    // Makes sure that the continuation bytes lie before end. For E2 82 AC, c goes from 2 to 0x82
    // to 0x20AC.
    if (extra > 0 && end - p > extra) {
        bool ok = true;
        for (int i = 1; i <= extra && ok; ++i) {
            ok = (p[i] & 0xC0) == 0x80;
            c = (c << 6) | (p[i] & 0x3F);
        }
        // least refuses overlong forms: E0 80 AF decodes to 0x2F, below 0x800, so only E0 is
        // consumed and read as U+00E0.
        if (ok && c >= least && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF)) {
            p += extra + 1;
            return c;
        }
    }
    ++p;
    return windows1252Char(lead);
}

int utf8CharacterCount(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    int n = 0;
    for (; p < end; ++n)
        nextUtf8Char(p, end);
    return n;
}

std::size_t utf8ByteOffset(std::string_view text, int column)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* p = begin;
    const unsigned char* end = begin + text.size();
    // A negative column gives 0. In "aéb" column 2 is byte 3, since é takes two bytes.
    for (int i = 0; i < column && p < end; ++i)
        nextUtf8Char(p, end);
    return static_cast<std::size_t>(p - begin);
}

// c is not checked, so the caller must pass a valid code point. U+00E9 becomes C3 A9.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char b : bytes)
        appendUtf8(out, windows1252Char(static_cast<unsigned char>(b)));
    return out;
}

std::string utf8ToWindows1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // A stray byte is decoded as Windows-1252 and encoded back to the same value, so it passes
        // through unchanged.
        const int b = windows1252Byte(nextUtf8Char(p, end));
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

} // namespace vl

void Utf8ToAnsi(std::string& out, std::string_view in)
{
    // Without a zero, find gives npos and substr keeps everything. The result is built apart from
    // out, so in may be a view of it.
    out = vl::utf8ToWindows1252(in.substr(0, in.find('\0')));
}
