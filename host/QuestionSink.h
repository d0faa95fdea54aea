#pragma once
// What model code that runs away from the windows (recognition threads, jobs under a progress dialog)
// asks the user through. The application's implementation shows the box on the main thread and waits
// for the answer; model code takes a pointer that may be null, and then takes the answer that a box
// closed without a choice would give.

#include "platform/core/StdIds.h"
#include "platform/core/String.h"
#include "platform/core/Types.h"

class IQuestionSink
{
public:
    // A message box with the text, the caption and MB_* flags (buttons, icon); returns the button chosen
    // (IDOK, IDCANCEL, IDYES, IDNO, ...). Any thread; it waits until the user has answered.
    virtual int AskQuestion(const CString& text, const CString& caption, UINT type) = 0;

    // A warning with two buttons captioned `first` and `second`: 1 for the first, 2 for the second. A
    // sink that cannot show it answers as the box closed without a choice does: the second.
    virtual int AskChoice(const CString& /*text*/, const CString& /*first*/, const CString& /*second*/)
    {
        return 2;
    }

    // The answer of a box that closes without a choice: its only button, No, or Cancel.
    static int UnansweredResult(UINT type)
    {
        switch (type & MB_TYPEMASK) {
        case MB_OK:
            return IDOK;
        case MB_YESNO:
            return IDNO;
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        default:
            return IDCANCEL;
        }
    }

protected:
    ~IQuestionSink() = default;
};
