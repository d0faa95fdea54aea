/*
 * Implements the string members on a single std::string, m_s, with positions and lengths counted
 * in bytes and passed as int. Members that extract text clamp their arguments and return a new
 * string, while the searches turn npos into -1. Editing happens in place on m_s. Formatted text is
 * built by vformat, numbered texts come from vl::StringTable, and comparison without case rests on
 * vl::compareNoCase, which is defined here beside the marker replacement that the string table's
 * formatting uses.
 */
#include "platform/core/String.h"

#include "platform/core/StringTable.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

const char* const kWhitespace = " \t\r\n\v\f";

std::string vformat(const char* fmt, va_list args)
{
    // Measuring uses up a va_list, so it runs on a copy and leaves args untouched for the writing
    // pass.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    // A negative count is a formatting error and zero an empty result; both give an empty string.
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    // The extra byte is the terminator, which lands on the zero that std::string keeps behind its
    // last character.
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    return out;
}

int clampIndex(int i, int size) { return std::clamp(i, 0, size); }

} // namespace

void CString::SetAt(int i, char ch)
{
    // An index outside the text is ignored, so this cannot lengthen the string.
    if (inRange(i))
        m_s[static_cast<size_t>(i)] = ch;
}

CString CString::Left(int n) const { return CString(m_s.substr(0, static_cast<size_t>(clampIndex(n, GetLength())))); }

CString CString::Right(int n) const
{
    const int len = clampIndex(n, GetLength());
    return CString(m_s.substr(m_s.size() - static_cast<size_t>(len)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    // A negative first becomes 0 without shortening count, and count is then cut to what is left.
    // On "abcdef", Mid(4, 10) gives "ef" and Mid(-2, 3) gives "abc".
    const int from = clampIndex(first, GetLength());
    const int len = clampIndex(count, GetLength() - from);
    return CString(m_s.substr(static_cast<size_t>(from), static_cast<size_t>(len)));
}

CString CString::SpanIncluding(const char* set) const
{
    // If the text holds nothing outside the set, n is npos and substr takes the whole text.
    const size_t n = m_s.find_first_not_of(set);
    return CString(m_s.substr(0, n));
}

CString CString::SpanExcluding(const char* set) const
{
    const size_t n = m_s.find_first_of(set);
    return CString(m_s.substr(0, n));
}

int CString::Find(char ch, int start) const
{
    if (start < 0 || start > GetLength())
        return -1;
    const size_t p = m_s.find(ch, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* sub, int start) const
{
    // A start equal to the length is accepted: an empty sub is found there, any other gives -1.
    if (!sub || start < 0 || start > GetLength())
        return -1;
    const size_t p = m_s.find(sub, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char ch) const
{
    const size_t p = m_s.rfind(ch);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const char* set) const
{
    const size_t p = m_s.find_first_of(set);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(char from, char to)
{
    int n = 0;
    for (char& c : m_s) {
        if (c == from) {
            c = to;
            ++n;
        }
    }
    return n;
}

int CString::Replace(const char* from, const char* to)
{
    if (!from || !*from)
        return 0;
    // Copies keep both texts intact should either pointer lead into m_s, which the loop rewrites.
    const std::string f(from), t(to ? to : "");
    int n = 0;
    // The search resumes behind the inserted text, so a replacement containing the searched text
    // still ends: "a" to "aa" turns "aba" into "aabaa" and returns 2.
    for (size_t p = m_s.find(f); p != std::string::npos; p = m_s.find(f, p + t.size())) {
        m_s.replace(p, f.size(), t);
        ++n;
    }
    return n;
}

int CString::Remove(char ch)
{
    const size_t before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, char ch)
{
    // An index below 0 inserts at the front and one past the end appends.
    m_s.insert(static_cast<size_t>(clampIndex(index, GetLength())), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char* s)
{
    if (s)
        m_s.insert(static_cast<size_t>(clampIndex(index, GetLength())), s);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    // Unlike in Insert, an index outside the text changes nothing; a count that is too large
    // removes just what is there.
    if (index >= 0 && index < GetLength() && count > 0)
        m_s.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

CString& CString::TrimLeft() { return TrimLeft(kWhitespace); }
CString& CString::TrimRight() { return TrimRight(kWhitespace); }
CString& CString::Trim() { return Trim(kWhitespace); }

CString& CString::TrimLeft(const char* set)
{
    m_s.erase(0, std::min(m_s.find_first_not_of(set), m_s.size()));
    return *this;
}

CString& CString::TrimRight(const char* set)
{
    const size_t p = m_s.find_last_not_of(set);
    // npos means that the text is empty or consists of set characters alone, so everything goes.
    m_s.erase(p == std::string::npos ? 0 : p + 1);
    return *this;
}

// Cutting the right end first leaves TrimLeft fewer characters to move.
CString& CString::Trim(const char* set) { return TrimRight(set).TrimLeft(set); }

CString& CString::MakeUpper()
{
    for (char& c : m_s) {
        // The bytes of a multi-byte UTF-8 character are all 0x80 or above, so they never fall in
        // this range and stay whole.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return *this;
}

CString& CString::MakeLower()
{
    for (char& c : m_s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

int CString::Compare(const char* s) const { return std::strcmp(m_s.c_str(), s ? s : ""); }

int CString::CompareNoCase(const char* s) const { return vl::compareNoCase(m_s, s ? s : ""); }

void CString::Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // The result is complete before m_s is replaced, so an argument may point into this string's
    // own text.
    m_s = vformat(fmt, args);
    va_end(args);
}

void CString::AppendFormat(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    m_s += vformat(fmt, args);
    va_end(args);
}

BOOL CString::LoadString(UINT id)
{
    const std::string* text = vl::StringTable::instance().find(id);
    m_s = text ? *text : std::string();
    return text != nullptr;
}

CString CString::Load(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}

// Runs of delimiters are skipped, so empty tokens do not come out. On "a,,b" with ",", start goes
// from 0 to 2 with "a", then to 4 with "b", and only the next call sets it to -1. A caller
// therefore tests start after each call, before using the token.
CString CString::Tokenize(const char* delims, int& start) const
{
    if (start < 0)
        return CString();
    size_t from = m_s.find_first_not_of(delims, static_cast<size_t>(start));
    if (from == std::string::npos) {
        start = -1;
        return CString();
    }
    size_t to = m_s.find_first_of(delims, from);
    if (to == std::string::npos)
        to = m_s.size();
    start = static_cast<int>(std::min(to + 1, m_s.size()));
    return CString(m_s.substr(from, to - from));
}

namespace vl {

CString substitute(const char* pattern, std::initializer_list<const char*> args)
{
    std::string out;
    const std::string_view p(pattern ? pattern : "");
    for (size_t i = 0; i < p.size(); ++i) {
        // Only one digit is read, so "%10" is argument 1 followed by a 0.
        if (p[i] == '%' && i + 1 < p.size() && p[i + 1] >= '1' && p[i + 1] <= '9') {
            const size_t k = static_cast<size_t>(p[i + 1] - '1');
            if (k < args.size()) {
                const char* arg = args.begin()[k];
                // Inserted text is not scanned again, so a "%2" inside an argument stays as it is.
                out += arg ? arg : "";
                ++i;
                continue;
            }
        }
        out += p[i];
    }
    return CString(std::move(out));
}

int compareNoCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Going through unsigned char puts bytes from 0x80 up after ASCII, as strcmp does, even
        // where char is signed.
        int ca = static_cast<unsigned char>(a[i]);
        int cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // With equal beginnings the shorter text comes first: "ab" against "ABC" gives -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace vl
