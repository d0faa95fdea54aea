#pragma once
// CRecogNoticesOnce: the question sink a recognition run gives its page results. A notice (a box with OK
// alone) is shown once per run however many pages come to it, as a chord library that cannot be read
// would otherwise be told on every page with chord names; questions with a choice always go through.

#include "host/QuestionSink.h"

#include <mutex>
#include <set>
#include <string>

class CRecogNoticesOnce final : public IQuestionSink
{
public:
    explicit CRecogNoticesOnce(IQuestionSink* target = nullptr) : m_target(target) {}
    CRecogNoticesOnce(const CRecogNoticesOnce&) = delete;
    CRecogNoticesOnce& operator=(const CRecogNoticesOnce&) = delete;
    ~CRecogNoticesOnce() = default;

    void SetTarget(IQuestionSink* target) { m_target = target; }

    int AskQuestion(const CString& text, const CString& caption, UINT type) override;
    int AskChoice(const CString& text, const CString& first, const CString& second) override;

private:
    IQuestionSink* m_target;
    std::mutex m_lock;
    std::set<std::string> m_shown;
};
