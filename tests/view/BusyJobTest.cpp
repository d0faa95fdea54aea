// A long job marks its view's document busy only while it runs, under the progress dialog when the view
// has a window and at once (no progress sink) without one.

#include "view/BusyJob.h"
#include "app/Velmora4Doc.h"
#include "tests/render/EngravedScore.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/Velmora4View.h"

#include <gtest/gtest.h>

TEST(BusyJob, RunsAtOnceWithoutAView)
{
    IProgressSink* seen = reinterpret_cast<IProgressSink*>(1);
    vl::view::BusyJob(nullptr).run([&](IProgressSink* progress) { seen = progress; });
    EXPECT_EQ(seen, nullptr);
    int argument = 41;
    const int result = vl::view::BusyJob(nullptr).run(
        [](CJobProgressDlg* progress, void* value) { return progress ? -1 : *static_cast<int*>(value) + 1; },
        &argument);
    EXPECT_EQ(result, 42);
}

TEST(BusyJob, MarksTheDocumentBusyWhileTheJobRunsUnderItsProgress)
{
    vl::test::ProgramSettings program;
    vl::test::EngravedScore s(1, 2);
    vl::test::fillPages(s);
    vl::test::ScoreWindow window(&s.document, 400, 300);
    ASSERT_NE(window.view, nullptr);
    bool busyInJob = false;
    bool hadProgress = false;
    vl::view::BusyJob(window.view).run([&](IProgressSink* progress) {
        busyInJob = s.document.IsBusy();
        hadProgress = progress != nullptr;
    });
    EXPECT_TRUE(busyInJob);
    EXPECT_TRUE(hadProgress);
    EXPECT_FALSE(s.document.IsBusy());
}
