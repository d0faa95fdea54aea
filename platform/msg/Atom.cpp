/*
 * Keeps a table of texts under 16-bit numbers, with one map for each direction. Both maps change
 * together under one mutex, so each stored text has exactly one atom. Adding a known text raises
 * its count, and deleting lowers it until the pair is removed and the number becomes free again.
 */
#include "platform/msg/Atom.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace vl {
namespace {

// String atoms are numbered from 0xC000 like the system's.
constexpr ATOM kFirstAtom = 0xC000;

struct Entry
{
    std::string text;
    int refs = 0;
};

struct Table
{
    std::mutex mutex;
    std::map<ATOM, Entry> byAtom;
    // The transparent comparison lets GlobalAddAtom search with a string_view without building a
    // string.
    std::map<std::string, ATOM, std::less<>> byText;
    ATOM next = kFirstAtom;
};

Table& table()
{
    static Table t;
    return t;
}

} // namespace

BOOL atomText(ATOM atom, CString& text)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.byAtom.find(atom);
    if (it == t.byAtom.end())
        return FALSE;
    text = it->second.text;
    return TRUE;
}

} // namespace vl

ATOM GlobalAddAtom(LPCTSTR text)
{
    if (!text || !*text)
        return 0;
    vl::Table& t = vl::table();
    std::lock_guard lock(t.mutex);
    auto found = t.byText.find(std::string_view(text));
    if (found != t.byText.end()) {
        ++t.byAtom[found->second].refs;
        return found->second;
    }
    // Look for a free number, wrapping once round the atom range.
    for (unsigned tries = 0; tries < 0x4000; ++tries) {
        const ATOM atom = t.next;
        // Numbers run from 0xC000 to 0xFFFF, 0x4000 in all, so the loop tries each once before
        // giving up. Moving on after each use delays the reuse of a freed number.
        t.next = t.next == 0xFFFF ? vl::kFirstAtom : static_cast<ATOM>(t.next + 1);
        if (t.byAtom.count(atom))
            continue;
        t.byAtom[atom] = vl::Entry{text, 1};
        t.byText[text] = atom;
        return atom;
    }
    return 0;
}

ATOM GlobalDeleteAtom(ATOM atom)
{
    vl::Table& t = vl::table();
    std::lock_guard lock(t.mutex);
    auto it = t.byAtom.find(atom);
    if (it == t.byAtom.end())
        return atom;
    if (--it->second.refs <= 0) {
        // The text entry goes first, because its key is read from the atom entry that the next
        // line destroys.
        t.byText.erase(it->second.text);
        t.byAtom.erase(it);
    }
    return 0;
}

UINT GlobalGetAtomName(ATOM atom, LPTSTR buffer, int size)
{
    CString text;
    if (!buffer || size <= 0 || !vl::atomText(atom, text))
        return 0;
    // One byte is kept for the terminator: "abc" with size 3 copies "ab" and returns 2.
    const size_t n = std::min(static_cast<size_t>(size - 1), static_cast<size_t>(text.GetLength()));
    std::memcpy(buffer, text.c_str(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}
