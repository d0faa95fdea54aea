#pragma once
// Conversions between the program's UTF-8 text and the Windows-1252 bytes that stored formats keep.
// The five bytes the code page leaves undefined travel as the C1 characters of the same value, so a
// byte string survives the round trip to UTF-8 and back unchanged.

#include <cstddef>
#include <string>
#include <string_view>

namespace vl {

// The character of a Windows-1252 byte.
char32_t windows1252Char(unsigned char byte);
// The Windows-1252 byte of a character, -1 when the code page has none.
int windows1252Byte(char32_t c);
// Decodes one character at p and advances p: a well-formed UTF-8 sequence (no overlong forms, no
// surrogates, nothing above U+10FFFF), or else the single byte read as Windows-1252.
char32_t nextUtf8Char(const unsigned char*& p, const unsigned char* end);
void appendUtf8(std::string& out, char32_t c);
// Characters of UTF-8 text as nextUtf8Char reads them: a byte that begins no well-formed sequence (a
// stray continuation byte, a truncated or overlong sequence) is one character of its own, so every
// column, count and edit agrees with what is drawn and what is saved.
int utf8CharacterCount(std::string_view text);
// The byte offset of character `column` of UTF-8 text, clamped to the text's ends; never inside a
// character.
std::size_t utf8ByteOffset(std::string_view text, int column);

std::string windows1252ToUtf8(std::string_view bytes);
// Characters the code page cannot hold become '?'.
std::string utf8ToWindows1252(std::string_view text);

} // namespace vl

// UTF-8 text as Windows-1252 bytes ('?' for what the code page lacks), ending at the text's first zero.
void Utf8ToAnsi(std::string& out, std::string_view in);
