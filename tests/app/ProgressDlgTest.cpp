/*
 * Tests the progress dialogs for a single job and for several threads. The position arithmetic and
 * the clocks are checked without a window. The other tests run a job on a worker while steps
 * queued beforehand read the controls and press Cancel. RunJob and Run return only when the job
 * ends, so such steps must be queued before the call, and shared atomic flags hold the job until
 * the step has done its work.
 */
#include "app/JobProgressDlg.h"
#include "app/MultithreadProgressDlg.h"
#include "platform/dlg/ProgressCtrl.h"
#include "platform/thread/KernelObjects.h"
#include "platform/thread/Thread.h"
#include "tests/app/ModalTestSupport.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>

namespace {

// The jobs here otherwise return zero or more, so a negative result can only mean that the job saw
// the cancel.
constexpr int kCancelled = -1;

// Waits (on a worker) until `flag` is set or the test has clearly gone wrong.
bool waitFor(const std::atomic<bool>& flag)
{
    // At most 2000 rounds of 5 ms, about ten seconds, so a step that never runs ends in a failed
    // expectation and not in a hang.
    for (int i = 0; i < 2000 && !flag.load(); ++i)
        Sleep(5);
    return flag.load();
}

// A missing control reads as empty text, which lets a waiting step treat it as not ready yet.
CString controlText(CWnd& dialog, UINT id)
{
    CString s;
    if (CWnd* item = dialog.GetDlgItem(static_cast<int>(id)))
        item->GetWindowText(s);
    return s;
}

// Gives -1 when the control is missing or is no progress bar, a value outside the bar's range of 0
// to 1000.
int barPos(CWnd& dialog, UINT id)
{
    auto* bar = dynamic_cast<CProgressCtrl*>(dialog.GetDlgItem(static_cast<int>(id)));
    return bar ? bar->GetPos() : -1;
}

} // namespace

TEST(CJobProgressDlg, NestedStagesDivideTheCurrentStep)
{
    enum Op { Begin, Step, End };
    struct Case
    {
        Op op;
        int n;
        double position;
        int depth;
    };
    // Each row gives the position and depth expected after its operation. Begin 4 makes a step
    // worth 0.25; at 0.75, Begin 2 splits the coming quarter, so one inner step adds 0.125 and
    // gives 0.875. End goes back to 0.75, and the outer stage must take its own step to reach 1.0.
    const Case script[] = {
        {Begin, 4, 0.0, 1},
        {Step, 1, 0.25, 1},
        {Step, 1, 0.5, 1},
        {Step, 1, 0.75, 1},
        {Begin, 2, 0.75, 2},
        {Step, 1, 0.875, 2},
        {End, 0, 0.75, 1},
        {Step, 1, 1.0, 1},
        {End, 0, 0.0, 0}, // back to the top stage as it stood before the first BeginStage
        {Begin, 2, 0.0, 1},
        {Step, 1, 0.5, 1},
        {Begin, 5, 0.5, 2},
        {Step, 1, 0.6, 2},
        {Step, 1, 0.7, 2},
        {Step, 1, 0.8, 2},
        {Step, 1, 0.9, 2},
        {Step, 1, 1.0, 2},
        {End, 0, 0.5, 1},
        {Step, 1, 1.0, 1},
        {End, 0, 0.0, 0},
        // A stage that was never opened closes nothing.
        {End, 0, 0.0, 0},
        {Step, 1, 1.0, 0},
        // Stepping past the count leaves the stage's span; the bar stops at its end.
        {Begin, 2, 1.0, 1},
        {Step, 3, 2.5, 1},
        {End, 0, 1.0, 0},
        // A stage of no steps takes the whole step instead of dividing by zero.
        {Begin, 0, 1.0, 1},
        {Step, 1, 2.0, 1},
        {End, 0, 1.0, 0},
    };
    // The job is never run, so the stage accounting is exercised on its own, with no window.
    CJobProgressDlg sink;
    for (size_t i = 0; i < std::size(script); ++i) {
        const Case& c = script[i];
        if (c.op == Begin) {
            sink.BeginStage(c.n);
        } else if (c.op == Step) {
            sink.Step(c.n);
        } else {
            // EndStage restores the enclosing stage but leaves the display alone until the next report.
            const double shown = sink.GetPosition();
            sink.EndStage();
            EXPECT_EQ(sink.GetPosition(), shown) << "step " << i;
            // A step of zero moves nothing but makes a report, which brings the position back to
            // that of the restored stage.
            sink.Step(0);
        }
        EXPECT_NEAR(sink.GetPosition(), c.position, 1e-12) << "step " << i;
        EXPECT_EQ(sink.GetStageDepth(), c.depth) << "step " << i;
    }
    // The bar has 1000 units. Fractions are cut off, so 0.9999 gives 999 and the bar is full only
    // at the real end; values outside 0 to 1 are clamped, and NaN counts as 0.
    EXPECT_EQ(CProgressDlg::barPosition(2.5), 1000);
    EXPECT_EQ(CProgressDlg::barPosition(0.9999), 999);
    EXPECT_EQ(CProgressDlg::barPosition(-0.5), 0);
    EXPECT_EQ(CProgressDlg::barPosition(std::nan("")), 0);

    sink.SetStatusText("Reading");
    // The script left the position at 1.0 and the text was just set, so Reset has both to clear.
    sink.Reset();
    EXPECT_EQ(sink.GetPosition(), 0.0);
    EXPECT_EQ(sink.GetStageDepth(), 0);
    EXPECT_EQ(sink.GetStatusText(), CString(""));
    sink.SetStatusTextId(24601);
    EXPECT_EQ(sink.GetStatusText(), CString("Yes"));
    sink.SetStatusTextId(65431); // no such string: an empty line
    EXPECT_EQ(sink.GetStatusText(), CString(""));
}

TEST(CProgressDlg, ClocksWaitForAMeaningfulPosition)
{
    struct Case
    {
        double position;
        DWORD elapsedMs;
        const char* elapsed;
        const char* remaining;
        const char* total;
    };
    // The total is the elapsed time divided by the position: 3723 s at 0.25 gives 14892 s, or
    // 04:08:12, of which 11169 s remain. Elapsed time is cut to whole seconds first, so 999 ms at
    // 0.5 gives a total of zero and not one second.
    const Case cases[] = {
        {0.0, 2999, "00:00:02", "", ""},
        {0.01, 60000, "00:01:00", "", ""}, // 0.01 itself is not enough
        {0.25, 3723000, "01:02:03", "03:06:09", "04:08:12"},
        {0.5, 999, "00:00:00", "00:00:00", "00:00:00"},
        {1.7, 10000, "00:00:10", "00:00:00", "00:00:10"}, // past the end: nothing remains
    };
    for (const Case& c : cases) {
        CString elapsed, remaining, total;
        CProgressDlg::computeClocks(c.position, c.elapsedMs, elapsed, remaining, total);
        EXPECT_EQ(elapsed, CString(c.elapsed)) << c.position;
        EXPECT_EQ(remaining, CString(c.remaining)) << c.position;
        EXPECT_EQ(total, CString(c.total)) << c.position;
    }
}

TEST(CJobProgressDlg, ShortJobNeverShowsAWindowAndLongJobShowsItsProgress)
{
    {
        vl::test::ScreenWatch watch;
        CJobProgressDlg dlg([](CJobProgressDlg* d, void*) {
            d->SetStatusText("Quick");
            d->Step(1);
            return 42;
        });
        EXPECT_EQ(dlg.RunJob(), 42);
        EXPECT_FALSE(watch.seen());
    }

    struct Shared
    {
        // Set by the main thread while the worker polls it, hence atomic. The plain flag below is
        // read only after RunJob has returned.
        std::atomic<bool> looked{false};
        bool onWorker = false;
    } shared;
    CString status, elapsed;
    int bar = -1;
    CJobProgressDlg dlg(
        [](CJobProgressDlg* d, void* arg) {
            auto* s = static_cast<Shared*>(arg);
            s->onWorker = !vl::isMainThread();
            d->BeginStage(4);
            d->Step(3);
            // The text comes after the step to 3 of 4, so whoever sees a status line can rely on
            // the position being set already.
            d->SetStatusText("Laying out page 3");
            // Keeps the stage open and the window up until the controls have been read.
            waitFor(s->looked);
            d->EndStage();
            return 7;
        },
        &shared);
    vl::test::whenReady(
        [&] {
            return vl::test::shownModalDialog() && controlText(dlg, CProgressDlg::IDC_STATUS).GetLength() > 0;
        },
        [&] {
            status = controlText(dlg, CProgressDlg::IDC_STATUS);
            elapsed = controlText(dlg, CProgressDlg::IDC_ELAPSED);
            bar = barPos(dlg, CProgressDlg::IDC_PROGRESS);
            shared.looked = true;
        });
    EXPECT_EQ(dlg.RunJob(), 7);
    EXPECT_TRUE(shared.onWorker);
    EXPECT_EQ(status, CString("Laying out page 3"));
    // The time itself varies from run to run, so only the length of hh:mm:ss is checked.
    EXPECT_EQ(elapsed.GetLength(), 8);
    EXPECT_EQ(bar, 750);
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
}

// Each dialog's timer is stopped once its window is up, so the end of the job is all it can close on.
TEST(CProgressDlg, BothDialogsCloseOnTheirJobsEndWithoutATimerTick)
{
    // Static, so that the job lambdas can use it without capturing anything.
    static std::atomic<bool> timerStopped{false};
    // A wait that times out returns 0, so the results 3 and 4 also prove that the timer was
    // stopped before the job ended.
    CJobProgressDlg single([](CJobProgressDlg*, void*) { return waitFor(timerStopped) ? 3 : 0; });
    CMultithreadProgressDlg multi(
        2, 4, [](CMultithreadProgressDlg*, void*) { return waitFor(timerStopped) ? 4 : 0; }, nullptr);
    struct Case
    {
        CDialog& dialog;
        std::function<int()> run;
        int result;
    };
    const Case cases[] = {{single, [&] { return single.RunJob(); }, 3},
                          {multi, [&] { return multi.Run(); }, 4}};
    for (const Case& c : cases) {
        // Without this reset the second job would find the flag still set by the first case and
        // could end before its timer was stopped.
        timerStopped = false;
        vl::test::whenReady([&] { return c.dialog.GetSafeHwnd() != nullptr; },
                            [&] {
                                c.dialog.KillTimer(CProgressDlg::kTimerId);
                                timerStopped = true;
                            });
        // A dialog that never closes is cancelled by this step when its time is up, and the test fails.
        vl::test::whenReady([] { return false; }, [] {});
        EXPECT_EQ(c.run(), c.result);
        // Removes the step that never becomes ready, so that it cannot act on the next dialog.
        vl::test::cancelPendingSteps();
        EXPECT_EQ(c.dialog.GetSafeHwnd(), nullptr);
    }
}

TEST(CJobProgressDlg, CancelReachesTheJob)
{
    CJobProgressDlg dlg([](CJobProgressDlg* d, void*) {
        // The job has to ask for the cancel itself. If none arrives within about ten seconds it
        // returns 0 and the test fails.
        for (int i = 0; i < 2000; ++i) {
            if (d->IsCancelled())
                return kCancelled;
            d->Step(0);
            Sleep(5);
        }
        return 0;
    });
    bool disabled = false;
    vl::test::whenDialogShown([&](CDialog& shown) {
        CWnd* cancel = shown.GetDlgItem(IDCANCEL);
        // SendMessage returns after the click has been handled, so the button's state can be read
        // at once.
        cancel->SendMessage(BM_CLICK);
        disabled = !cancel->IsWindowEnabled();
        // The window's close box answers the same way; the dialog still waits for the job.
        shown.SendMessage(WM_CLOSE);
    });
    EXPECT_EQ(dlg.RunJob(), kCancelled);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(dlg.IsCancelled());
}

TEST(CJobProgressDlg, JobStartedFromAWorkerRunsThereWithoutAWindow)
{
    struct Shared
    {
        int result = 0;
        bool sameThread = false;
    } shared;
    // Started suspended so that automatic deletion can be switched off before the thread runs;
    // otherwise the thread object might be gone before its handle is waited on and it is deleted
    // below.
    CWinThread* t = AfxBeginThread(
        [](LPVOID p) -> UINT {
            auto* s = static_cast<Shared*>(p);
            const DWORD me = GetCurrentThreadId();
            struct Arg
            {
                DWORD me;
                bool* same;
            } arg{me, &s->sameThread};
            // Constructed and run on the worker, so the job's thread id can be compared with that
            // of RunJob's caller.
            CJobProgressDlg dlg(
                [](CJobProgressDlg*, void* a) {
                    auto* x = static_cast<Arg*>(a);
                    *x->same = GetCurrentThreadId() == x->me;
                    return 5;
                },
                &arg);
            s->result = dlg.RunJob();
            return 0;
        },
        &shared, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    t->m_bAutoDelete = FALSE;
    t->ResumeThread();
    WaitForSingleObject(t->m_hThread, INFINITE);
    delete t;
    EXPECT_EQ(shared.result, 5);
    EXPECT_TRUE(shared.sameThread);
}

TEST(CMultithreadProgressDlg, ShowsOneRowPerThreadAndAbortCancelsEverySlot)
{
    constexpr int kThreads = 4;
    struct Shared
    {
        std::atomic<bool> pictured{false};
    } shared;
    CMultithreadProgressDlg dlg(
        kThreads, 12,
        [](CMultithreadProgressDlg* d, void* arg) {
            auto* s = static_cast<Shared*>(arg);
            d->SetStatusTextId(24601);
            d->ResetOverall();
            for (int i = 0; i < 5; ++i)
                d->PageFinished();
            const char* files[] = {"sonata.tif", "sonata.tif", "etude.tif", "etude.tif"};
            for (int i = 0; i < d->GetSlotCount(); ++i) {
                d->ResetSlot(i);
                CJobProgressDlg* slot = d->GetSlot(i);
                CString text;
                text.Format("%s, p. %i", files[i], 6 + i);
                slot->SetStatusText(text);
                slot->BeginStage(4);
                // The slots stand at 1/4, 2/4, 3/4 and 4/4, giving bars of 250, 500, 750 and 1000
                // and 2.5 pages together.
                slot->Step(i + 1);
            }
            waitFor(s->pictured);
            // One abort must have reached every slot; a single slot that missed it turns the
            // result into 0.
            for (int i = 0; i < d->GetSlotCount(); ++i)
                if (!d->GetSlot(i)->IsCancelled())
                    return 0;
            return d->IsAborted() ? kCancelled : 0;
        },
        &shared);
    // Valid slots run from 0 to kThreads - 1; an index on either side gives null.
    EXPECT_EQ(dlg.GetSlot(kThreads), nullptr);
    EXPECT_EQ(dlg.GetSlot(-1), nullptr);

    int clientHeight = 0, templateHeight = 0, overallBar = -1;
    std::vector<int> bars;
    std::vector<CString> lines;
    CString status;
    // The job fills the slots in order, so a full bar in the last one means the others are set
    // too.
    vl::test::whenReady(
        [&] {
            return vl::test::shownModalDialog() &&
                   barPos(dlg, CMultithreadProgressDlg::IDC_FIRST_SLOT_BAR + kThreads - 1) == 1000;
        },
        [&] {
            CRect client, tmpl(0, 0, 230, 110);
            dlg.GetClientRect(&client);
            // Converts the template's size from dialog units to pixels, so it can be compared with
            // the client area. The window is expected to be taller by 50 pixels per thread, 200
            // for four.
            dlg.MapDialogRect(&tmpl);
            clientHeight = client.Height();
            templateHeight = tmpl.Height();
            overallBar = barPos(dlg, CProgressDlg::IDC_PROGRESS);
            status = controlText(dlg, CProgressDlg::IDC_STATUS);
            for (int i = 0; i < kThreads; ++i) {
                CWnd* bar = dlg.GetDlgItem(static_cast<int>(CMultithreadProgressDlg::IDC_FIRST_SLOT_BAR) + i);
                bars.push_back(
                    barPos(dlg, CMultithreadProgressDlg::IDC_FIRST_SLOT_BAR + static_cast<UINT>(i)));
                // The status line sits just above its bar.
                CRect barRect;
                bar->GetWindowRect(&barRect);
                dlg.ScreenToClient(&barRect);
                // The status lines are found by position: the child whose bottom edge touches the
                // bar's top and whose left edge matches.
                for (CWnd* child : dlg.children()) {
                    CRect r;
                    child->GetWindowRect(&r);
                    dlg.ScreenToClient(&r);
                    if (r.bottom == barRect.top && r.left == barRect.left) {
                        CString s;
                        child->GetWindowText(s);
                        lines.push_back(s);
                    }
                }
            }
            dlg.widget()->grab().save(
                QString::fromStdString(vl::test::picturePath("progress-recognition.png")));
            // The click must come before the flag, since the job checks its slots for the cancel
            // as soon as the flag is set.
            dlg.GetDlgItem(IDCANCEL)->SendMessage(BM_CLICK);
            shared.pictured = true;
        });
    EXPECT_EQ(dlg.Run(), kCancelled);
    EXPECT_EQ(clientHeight, templateHeight + 50 * kThreads);
    EXPECT_EQ(bars, (std::vector<int>{250, 500, 750, 1000}));
    EXPECT_EQ(lines, (std::vector<CString>{"sonata.tif, p. 6", "sonata.tif, p. 7", "etude.tif, p. 8",
                                           "etude.tif, p. 9"}));
    // Five pages done and 2.5 pages' worth in work, of twelve.
    EXPECT_EQ(overallBar, 625);
    EXPECT_EQ(status, CString("Yes"));
    EXPECT_TRUE(dlg.IsAborted());
}

TEST(CMultithreadProgressDlg, OverallPositionOfAllPagesIsFullAndOfNoPagesIsZero)
{
    // Run is never called here, so no job is needed; finishing 3 of 3 pages alone fills the bar.
    CMultithreadProgressDlg full(2, 3, nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
        full.PageFinished();
    EXPECT_EQ(CProgressDlg::barPosition(full.GetOverallPosition()), 1000);

    // A page list with nothing to recognize: the dialog runs and divides by nothing.
    CMultithreadProgressDlg empty(
        2, 0,
        [](CMultithreadProgressDlg* d, void*) {
            // Even a slot that reports a full page leaves the overall position at zero when there
            // are no pages to divide by.
            d->GetSlot(0)->Step(1);
            Sleep(600);
            return 3;
        },
        nullptr);
    EXPECT_EQ(empty.Run(), 3);
    EXPECT_EQ(empty.GetOverallPosition(), 0.0);
}
