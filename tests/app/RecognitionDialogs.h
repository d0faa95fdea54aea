#pragma once
// Answers to the dialogs of a recognition run, for tests that recognize pages in the program.

#include "dialogs/recognition/RecognitionDlg.h"
#include "tests/app/ModalTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace vl::test {

// Answers the next modal dialog of this kind with `act`.
template <class Dialog> void answer(std::function<void(Dialog&)> act)
{
    whenReady([] { return dynamic_cast<Dialog*>(shownModalDialog()) != nullptr; },
              [act] { act(*dynamic_cast<Dialog*>(shownModalDialog())); });
}

// The recognition dialog takes the extra pages after the one the command gave, then starts.
inline void answerRecognitionDialog(std::vector<std::string> extraPages, bool start = true)
{
    answer<CRecognitionDlg>([extraPages, start](CRecognitionDlg& dialog) {
        for (const std::string& page : extraPages)
            dialog.AddImageFile(page.c_str());
        dialog.SendMessage(WM_COMMAND, start ? IDOK : IDCANCEL, 0);
    });
}

} // namespace vl::test
