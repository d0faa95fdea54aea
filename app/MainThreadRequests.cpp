/*
 * Carries dialogs and message boxes from worker threads to the main thread and brings the answers
 * back. An asker queues a Request that lives on its own stack, posts a message to the target
 * window and sleeps; service() pops the request, shows it and wakes the asker. m_mutex guards the
 * queue, the target and the answer fields, and is released while a box is open.
 */
#include "app/MainThreadRequests.h"

#include "dialogs/recognition/RecognitionWarningDlg.h"
#include "platform/dlg/Dialog.h"
#include "platform/dlg/MessageBox.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/WindowHandles.h"

#include <algorithm>

namespace vl {

MainThreadRequests::~MainThreadRequests()
{
    setTarget(nullptr);
}

void MainThreadRequests::setTarget(HWND target)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_target = target;
    if (target)
        return;
    // Requests that service() has already popped are not in the queue, so they keep their real
    // answer.
    for (Request* r : m_queue) {
        r->result = cancelled(*r);
        r->answered = true;
    }
    m_queue.clear();
    m_answered.notify_all();
}

int MainThreadRequests::runModal(CDialog& dialog)
{
    Request r;
    r.dialog = &dialog;
    return ask(r);
}

int MainThreadRequests::AskChoice(const CString& text, const CString& first, const CString& second)
{
    CRecognitionWarningDlg dialog(text, first, second);
    // A cancelled request gives -1, which counts as the second choice.
    return runModal(dialog) == 1 ? 1 : 2;
}

int MainThreadRequests::messageBox(const CString& text, const CString& caption, UINT type)
{
    Request r;
    r.text = text;
    r.caption = caption;
    r.type = type;
    return ask(r);
}

int MainThreadRequests::cancelled(const Request& request)
{
    return request.dialog ? -1 : UnansweredResult(request.type);
}

int MainThreadRequests::run(const Request& request, HWND owner)
{
    if (request.dialog)
        return static_cast<int>(request.dialog->DoModal());
    return ::MessageBox(owner, request.text.c_str(), request.caption.c_str(), request.type);
}

int MainThreadRequests::ask(Request& request)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (isMainThread()) {
        // Waiting here would stop the very thread that must answer.
        const HWND owner = m_target;
        // The modal loop can dispatch a message that enters service(), which locks this same
        // non-recursive mutex.
        lock.unlock();
        return run(request, owner);
    }
    if (!m_target)
        return cancelled(request);
    const HWND target = m_target;
    m_queue.push_back(&request);
    lock.unlock();
    const bool posted = ::PostMessage(target, request.dialog ? kRunDialogMessage : kMessageBoxMessage, 0, 0);
    lock.lock();
    if (!posted) {
        // Unless a service call took it meanwhile, nobody will: take it back.
        auto it = std::find(m_queue.begin(), m_queue.end(), &request);
        if (it != m_queue.end()) {
            m_queue.erase(it);
            return cancelled(request);
        }
    }
    // A failed post also leads here when service() or setTarget(nullptr) had already taken the
    // request out of the queue.
    m_answered.wait(lock, [&] { return request.answered; });
    return request.result;
}

void MainThreadRequests::answer(Request& request, int result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    request.result = result;
    request.answered = true;
    // All askers share one condition variable, so each is woken and checks its own answered flag.
    m_answered.notify_all();
}

LRESULT MainThreadRequests::service()
{
    // A box's modal loop may deliver the next request message here; the outer call takes that
    // request after the current one.
    if (m_servicing)
        return 0;
    m_servicing = true;
    for (;;) {
        Request* request = nullptr;
        HWND owner = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_queue.empty())
                break;
            request = m_queue.front();
            m_queue.pop_front();
            owner = m_target;
        }
        answer(*request, run(*request, owner));
    }
    m_servicing = false;
    return 0;
}

} // namespace vl
