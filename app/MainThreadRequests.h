#pragma once
// Questions from worker threads. A worker may not make windows, so it queues its dialog or message box
// here and waits; the main frame runs the queued requests on the main thread one after the other, and
// each asker gets the answer to its own request, however many ask at once.
//
// The application owns one; the main frame installs its window as the target when it is created (and
// removes it when it is destroyed) and routes both request messages to service().

#include "host/QuestionSink.h"
#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <condition_variable>
#include <deque>
#include <mutex>

class CDialog;

namespace vl {

class MainThreadRequests final : public IQuestionSink
{
public:
    // Posted to the target; their parameters are unused (the queue holds the requests).
    static constexpr UINT kRunDialogMessage = 0x802;
    static constexpr UINT kMessageBoxMessage = 0x804;

    MainThreadRequests() = default;
    ~MainThreadRequests();
    MainThreadRequests(const MainThreadRequests&) = delete;
    MainThreadRequests& operator=(const MainThreadRequests&) = delete;

    // Without a target, waiting requests and new ones are answered at once as cancelled.
    void setTarget(HWND target);

    // Any thread; on the main thread they run at once. The dialog's modal result, -1 when it cannot run.
    int runModal(CDialog& dialog);
    // A message box owned by the target (OK/Cancel unless other MB_* flags are given): the button chosen.
    int messageBox(const CString& text, const CString& caption, UINT type = MB_OKCANCEL);

    // IQuestionSink: the model's questions are message boxes asked here.
    int AskQuestion(const CString& text, const CString& caption, UINT type) override
    {
        return messageBox(text, caption, type);
    }
    // The recognition's two-button warning, run like any dialog here.
    int AskChoice(const CString& text, const CString& first, const CString& second) override;

    // Main thread: runs the queued requests. A request posted while one runs is taken by the same call
    // when that one has ended, so the boxes never stack.
    LRESULT service();

private:
    struct Request
    {
        CDialog* dialog = nullptr;
        CString text;
        CString caption;
        UINT type = MB_OKCANCEL;
        int result = 0;
        bool answered = false;
    };
    static int run(const Request& request, HWND owner);
    static int cancelled(const Request& request);
    int ask(Request& request);
    void answer(Request& request, int result);

    std::mutex m_mutex;
    std::condition_variable m_answered;
    HWND m_target = nullptr;
    std::deque<Request*> m_queue;
    bool m_servicing = false; // main thread only
};

} // namespace vl
