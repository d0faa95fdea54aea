// The tests' modal steps: a step that can never come fails the test instead of hanging it.

#include "dialogs/commands/AltEndRepDlg.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"

#include <gtest/gtest-spi.h>

using namespace vl::test;

TEST(ModalSteps, AClickOnADisabledButtonFailsTheWaitingStepAndCancelsTheDialog)
{
    CAltEndRepDlg dlg;
    bool closedByOk = false;
    runSteps({{whenShown<CAltEndRepDlg>(),
               [] {
                   CAltEndRepDlg& d = *shown<CAltEndRepDlg>();
                   d.GetDlgItem(IDOK)->EnableWindow(FALSE);
                   postClick(d, IDOK);
               }},
              {[&] { return closedByOk; }, [] {}, 300}});
    INT_PTR result = 0;
    EXPECT_NONFATAL_FAILURE(result = dlg.DoModal(), "waited 300 ms");
    EXPECT_EQ(result, IDCANCEL);
}
