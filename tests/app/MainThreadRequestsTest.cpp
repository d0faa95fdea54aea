#include "app/MainThreadRequests.h"
#include "platform/dlg/MessageBox.h"
#include "platform/msg/WindowHandles.h"
#include "platform/thread/KernelObjects.h"
#include "platform/thread/Thread.h"
#include "tests/app/ModalTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// The main frame's part: it receives the request messages and services the queue.
class FrameStandIn : public CWnd
{
public:
    explicit FrameStandIn(vl::MainThreadRequests& requests) : m_requests(requests)
    {
        Create(nullptr, "frame", WS_OVERLAPPED, CRect(0, 0, 100, 100), nullptr, 0);
        m_requests.setTarget(GetSafeHwnd());
    }
    ~FrameStandIn() override { m_requests.setTarget(nullptr); }
    LRESULT OnRequest(WPARAM, LPARAM) { return m_requests.service(); }

private:
    vl::MainThreadRequests& m_requests;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FrameStandIn, CWnd)
ON_MESSAGE(vl::MainThreadRequests::kRunDialogMessage, OnRequest)
ON_MESSAGE(vl::MainThreadRequests::kMessageBoxMessage, OnRequest)
END_MESSAGE_MAP()

const char* const kTemplate = R"({"caption": "Question", "size": [120, 40], "controls": [
    {"id": 1, "class": "button", "styles": ["BS_DEFPUSHBUTTON"], "rect": [35, 20, 50, 14], "text": "OK"}]})";

// A worker's question: it ends itself with its own code, and notes where it ran and whether another
// question was open at the same time.
class QuestionDialog : public CDialog
{
public:
    explicit QuestionDialog(int code) : m_code(code)
    {
        vl::DialogTemplate t;
        vl::parseDialogTemplate(kTemplate, "question", t, nullptr);
        InitModalIndirect(t);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_onMainThread = vl::isMainThread();
        m_overlapped = s_open++ > 0;
        ::PostMessage(GetDlgItem(IDOK)->GetSafeHwnd(), BM_CLICK, 0, 0);
        return TRUE;
    }
    void OnOK() override
    {
        --s_open;
        EndDialog(m_code);
    }
    bool m_onMainThread = false;
    bool m_overlapped = false;
    static inline int s_open = 0;

private:
    int m_code;
};

void joinPumping(std::vector<std::thread>& threads, const std::atomic<int>& finished)
{
    while (finished.load() < static_cast<int>(threads.size()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (auto& t : threads)
        t.join();
}

} // namespace

TEST(MainThreadRequests, ConcurrentAskersEachGetTheirOwnAnswer)
{
    vl::MainThreadRequests requests;
    FrameStandIn frame(requests);
    // Message boxes answer by their text: OK for even askers, Cancel for odd ones. While one box is open
    // the main thread keeps processing events, as a real modal box does, so the other requests arrive then.
    std::atomic<bool> boxOffMainThread{false};
    vl::setMessageBoxHook([&](const vl::MessageBoxRequest& r) {
        if (!vl::isMainThread())
            boxOffMainThread = true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const int asker = r.text.c_str()[r.text.GetLength() - 1] - '0';
        return asker % 2 ? IDCANCEL : IDOK;
    });

    constexpr int kAskers = 4, kRounds = 5;
    std::vector<std::vector<int>> answers(kAskers), expected(kAskers);
    std::vector<std::vector<bool>> ranOnMain(kAskers), overlapped(kAskers);
    std::atomic<int> ready{0}, finished{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < kAskers; ++k) {
        threads.emplace_back([&, k] {
            ++ready;
            while (ready.load() < kAskers)
                std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                if ((k + round) % 2) {
                    QuestionDialog dlg(100 + 10 * k + round);
                    answers[k].push_back(requests.runModal(dlg));
                    expected[k].push_back(100 + 10 * k + round);
                    ranOnMain[k].push_back(dlg.m_onMainThread);
                    overlapped[k].push_back(dlg.m_overlapped);
                } else {
                    answers[k].push_back(
                        requests.messageBox(CString("Asker ") + std::to_string(k).c_str(), "Question"));
                    expected[k].push_back(k % 2 ? IDCANCEL : IDOK);
                }
            }
            ++finished;
        });
    }
    joinPumping(threads, finished);
    vl::setMessageBoxHook(nullptr);

    for (int k = 0; k < kAskers; ++k) {
        EXPECT_EQ(answers[k], expected[k]) << "asker " << k;
        for (size_t i = 0; i < ranOnMain[k].size(); ++i) {
            EXPECT_TRUE(ranOnMain[k][i]);
            EXPECT_FALSE(overlapped[k][i]) << "questions are asked one after the other";
        }
    }
    EXPECT_FALSE(boxOffMainThread.load());
}

TEST(MainThreadRequests, WithoutAFrameAskersAreAnsweredCancelledInsteadOfWaiting)
{
    vl::setMessageBoxHook([](const vl::MessageBoxRequest&) { return IDOK; });
    vl::MainThreadRequests requests;
    int beforeFrame = 0;
    std::thread([&] { beforeFrame = requests.messageBox("Page 3 failed", "WARNING"); }).join();
    EXPECT_EQ(beforeFrame, IDCANCEL);

    // A frame that never gets round to the queue goes away while a worker waits.
    std::atomic<int> answer{0};
    {
        vl::MainThreadRequests stalled;
        CWnd silent;
        silent.Create(nullptr, "silent", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0);
        stalled.setTarget(silent.GetSafeHwnd());
        std::thread worker([&] { answer = stalled.messageBox("Page 4 failed", "WARNING"); });
        Sleep(50);
        stalled.setTarget(nullptr);
        worker.join();
    }
    EXPECT_EQ(answer.load(), IDCANCEL);

    // On the main thread the question runs at once instead of waiting for itself.
    EXPECT_EQ(requests.messageBox("Page 5 failed", "WARNING"), IDOK);
    vl::setMessageBoxHook(nullptr);
}

// The model's questions arrive as message boxes of the kind asked; unanswered, each kind gives the answer
// of a box closed without a choice.
TEST(MainThreadRequests, ModelQuestionsKeepTheirButtonsAndAnswerSafelyWithoutAFrame)
{
    std::vector<UINT> shown;
    vl::setMessageBoxHook([&](const vl::MessageBoxRequest& request) {
        shown.push_back(request.type);
        return IDYES;
    });
    vl::MainThreadRequests requests;
    IQuestionSink& questions = requests;
    EXPECT_EQ(questions.AskQuestion("Keep 36 staves?", "WARNING", MB_YESNO | MB_ICONWARNING), IDYES);
    EXPECT_EQ(shown, (std::vector<UINT>{MB_YESNO | MB_ICONWARNING}));

    const struct
    {
        UINT type;
        int answer;
    } unanswered[] = {{MB_OK, IDOK},
                      {MB_OKCANCEL, IDCANCEL},
                      {MB_YESNO, IDNO},
                      {MB_YESNOCANCEL, IDCANCEL},
                      {MB_ABORTRETRYIGNORE, IDABORT},
                      {MB_RETRYCANCEL | MB_ICONERROR, IDCANCEL}};
    for (const auto& c : unanswered) {
        int answer = 0;
        std::thread([&] { answer = questions.AskQuestion("Memory", "Recognition", c.type); }).join();
        EXPECT_EQ(answer, c.answer) << c.type;
    }
    vl::setMessageBoxHook(nullptr);
}
