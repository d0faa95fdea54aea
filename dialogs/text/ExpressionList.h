#pragma once
// CExpressionList: the expression terms of expressions.dat in file order, each with its language
// (0 Italian, 1 German, 2 French, 3 English) and definition.

#include "platform/core/String.h"

#include <vector>

struct CExpressionEntry
{
    int language = 0;
    CString term;
    CString definition;
};

class CExpressionList
{
public:
    static constexpr int kLanguages = 4;

    // False when the file cannot be opened (the list is then empty).
    bool Load(const CString& path);
    // The program's expressions.dat.
    static CString GetDefaultPath();
    // Of the first entry whose term equals `term` ignoring case: its language (0 when none), its
    // definition (empty when none).
    int FindLanguage(const CString& term) const;
    CString FindDefinition(const CString& term) const;

    const std::vector<CExpressionEntry>& GetEntries() const { return m_entries; }

private:
    const CExpressionEntry* find(const CString& term) const;

    std::vector<CExpressionEntry> m_entries;
};
