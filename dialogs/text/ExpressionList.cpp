/*
 * Reads lines of the form term|definition, grouped under language headings that start with @, into
 * one flat list. Lookups walk that list from the start and ignore case, so for a term found in
 * several languages the file order decides which language and definition are returned.
 */
#include "dialogs/text/ExpressionList.h"

#include "host/Paths.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>

namespace {

// The position is the language number. The headings are in lower case because Load lowers a line
// before comparing.
constexpr const char* kSections[CExpressionList::kLanguages] = {"@italian", "@german", "@french", "@english"};

std::string trimmed(const std::string& line)
{
    // The file is opened in binary mode, so a carriage return can still end each line and is
    // trimmed here.
    const char* const spaces = " \t\r\n\v\f";
    const size_t first = line.find_first_not_of(spaces);
    if (first == std::string::npos)
        return std::string();
    return line.substr(first, line.find_last_not_of(spaces) - first + 1);
}

} // namespace

CString CExpressionList::GetDefaultPath()
{
    return GetProgramFolderPath("resources/data/expressions.dat");
}

bool CExpressionList::Load(const CString& path)
{
    // Cleared before opening, so a failed load does not leave the previous terms.
    m_entries.clear();
    std::ifstream in(path.str(), std::ios::binary);
    if (!in.is_open())
        return false;
    // Lines before the first heading count as language 0.
    int language = 0;
    // Whole lines, however long: a long line stays one entry.
    std::string raw;
    while (std::getline(in, raw)) {
        const std::string line = trimmed(raw);
        // Short lines are dropped after trimming: "p|a" is skipped, "pp|a" is kept.
        if (line.size() <= 3)
            continue;
        if (line[0] == '@') {
            std::string lower = line;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // An unknown heading leaves the language as it was, and no heading becomes an entry.
            for (int i = 0; i < kLanguages; ++i)
                if (lower == kSections[i])
                    language = i;
            continue;
        }
        CExpressionEntry entry;
        entry.language = language;
        // The first bar divides the line, so "dolce|sweet|soft" gives the term "dolce" and the
        // definition "sweet|soft". Spaces next to the bar are kept.
        const size_t bar = line.find('|');
        if (bar == std::string::npos) {
            // The entry stays in the list with an empty term, which find never returns.
            entry.definition = line.c_str();
        } else {
            entry.term = line.substr(0, bar).c_str();
            entry.definition = line.substr(bar + 1).c_str();
        }
        m_entries.push_back(std::move(entry));
    }
    return true;
}

const CExpressionEntry* CExpressionList::find(const CString& term) const
{
    // Lines without a term are no answer to an empty field.
    if (term.IsEmpty())
        return nullptr;
    for (const CExpressionEntry& entry : m_entries)
        if (entry.term.CompareNoCase(term.c_str()) == 0)
            return &entry;
    return nullptr;
}

int CExpressionList::FindLanguage(const CString& term) const
{
    const CExpressionEntry* entry = find(term);
    return entry ? entry->language : 0;
}

CString CExpressionList::FindDefinition(const CString& term) const
{
    const CExpressionEntry* entry = find(term);
    return entry ? entry->definition : CString();
}
