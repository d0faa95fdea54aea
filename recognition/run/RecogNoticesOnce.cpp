/*
 * Passes questions on to the target sink, and answers a repeated notice with IDOK itself.
 */
#include "recognition/run/RecogNoticesOnce.h"

int CRecogNoticesOnce::AskQuestion(const CString& text, const CString& caption, UINT type)
{
    if (!m_target)
        return UnansweredResult(type);
    if ((type & MB_TYPEMASK) == MB_OK) {
        const std::lock_guard lock(m_lock);
        // insert gives false for a caption and text already stored. The lock ends with this block,
        // before the box opens.
        if (!m_shown.insert(caption.str() + '\n' + text.str()).second)
            return IDOK;
    }
    return m_target->AskQuestion(text, caption, type);
}

int CRecogNoticesOnce::AskChoice(const CString& text, const CString& first, const CString& second)
{
    return m_target ? m_target->AskChoice(text, first, second) : 2;
}
