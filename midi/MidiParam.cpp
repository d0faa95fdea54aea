/*
 * Holds the shared part of field editing: empty defaults, the step from typed text or chosen index
 * to the Applied state, and trimming.
 */
#include "midi/MidiParam.h"

#include <cctype>

const CString& CMidiParam::GetText() const
{
    // Static, because the caller gets a reference that must outlive the call.
    static const CString none;
    return none;
}

const std::vector<BYTE>& CMidiParam::GetBytes() const
{
    static const std::vector<BYTE> none;
    return none;
}

bool CMidiParam::Apply(const CString& text)
{
    if (!Parse(text))
        return false;
    m_state = EditState::Applied;
    return true;
}

bool CMidiParam::ApplyIndex(int index)
{
    // Tested first, so that takeChoice never sees a negative index.
    if (index < 0 || !takeChoice(index))
        return false;
    m_state = EditState::Applied;
    return true;
}

std::string CMidiParam::trimmed(const CString& text)
{
    std::string s = text.c_str();
    size_t begin = 0, end = s.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(s[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1])))
        --end;
    return s.substr(begin, end - begin);
}
