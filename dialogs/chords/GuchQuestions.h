#pragma once
// The chord editor's questions from the library (wrong files, missing resources) as message boxes: the
// editor runs on the main thread.

#include "host/QuestionSink.h"
#include "platform/dlg/MessageBox.h"

namespace vl {

class MessageBoxQuestions final : public IQuestionSink
{
public:
    int AskQuestion(const CString& text, const CString& caption, UINT type) override
    {
        return caption.IsEmpty() ? AfxMessageBox(text, type) : ::MessageBox(nullptr, text, caption, type);
    }
};

} // namespace vl
