#pragma once
// CString: the program's string type, a UTF-8 std::string with the members the Windows-style code calls.
// Case-insensitive operations fold ASCII letters only; texts the program compares that way (file
// extensions, tags, names from its own tables) are ASCII.

#include "platform/core/Types.h"

#include <compare>
#include <initializer_list>
#include <string>
#include <string_view>

class CString
{
public:
    CString() = default;
    CString(const char* s) : m_s(s ? s : "") {}
    CString(const char* s, int n) : m_s(s ? std::string(s, n > 0 ? static_cast<size_t>(n) : 0) : std::string()) {}
    CString(std::string s) : m_s(std::move(s)) {}
    CString(std::string_view s) : m_s(s) {}
    CString(char ch, int repeat = 1) : m_s(repeat > 0 ? static_cast<size_t>(repeat) : 0, ch) {}

    int GetLength() const { return static_cast<int>(m_s.size()); }
    BOOL IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    char GetAt(int i) const { return inRange(i) ? m_s[static_cast<size_t>(i)] : '\0'; }
    void SetAt(int i, char ch);
    char operator[](int i) const { return GetAt(i); }

    operator LPCTSTR() const { return m_s.c_str(); }
    const char* c_str() const { return m_s.c_str(); }
    const std::string& str() const { return m_s; }
    std::string& str() { return m_s; }

    CString Left(int n) const;
    CString Right(int n) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString SpanIncluding(const char* set) const;
    CString SpanExcluding(const char* set) const;

    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* set) const;

    int Replace(char from, char to);
    int Replace(const char* from, const char* to);
    int Remove(char ch);
    int Insert(int index, char ch);
    int Insert(int index, const char* s);
    int Delete(int index, int count = 1);

    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim();
    CString& TrimLeft(const char* set);
    CString& TrimRight(const char* set);
    CString& Trim(const char* set);
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    int Compare(const char* s) const;
    int CompareNoCase(const char* s) const;

    // printf-style formatting.
    void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Replaces this string with the text of a string-table entry; FALSE (and empty) when the id is missing.
    BOOL LoadString(UINT id);
    // The text of a string-table entry; empty when the id is missing.
    static CString Load(UINT id);

    // The next token after position `start`, separated by any character of `delims`; -1 in start when done.
    CString Tokenize(const char* delims, int& start) const;

    CString& operator=(const char* s)
    {
        m_s = s ? s : "";
        return *this;
    }
    CString& operator+=(const CString& s)
    {
        m_s += s.m_s;
        return *this;
    }
    CString& operator+=(const char* s)
    {
        if (s)
            m_s += s;
        return *this;
    }
    CString& operator+=(char ch)
    {
        m_s += ch;
        return *this;
    }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.m_s + (b ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_s); }
    friend CString operator+(const CString& a, char b) { return CString(a.m_s + b); }
    friend CString operator+(char a, const CString& b) { return CString(a + b.m_s); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, const char* b) { return a.m_s == (b ? b : ""); }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.m_s <=> b.m_s; }

private:
    bool inRange(int i) const { return i >= 0 && static_cast<size_t>(i) < m_s.size(); }
    std::string m_s;
};

namespace vl {
// Replaces %1 … %9 in `pattern` with the given arguments (a missing argument leaves the marker as is).
CString substitute(const char* pattern, std::initializer_list<const char*> args);
// Case-insensitive (ASCII) comparison with strcmp's sign convention.
int compareNoCase(std::string_view a, std::string_view b);
} // namespace vl
