// The mark dialogs' requests: an ending bracket's numbers come from the low byte of the barline's mask and
// go back on OK only.

#include "dialogs/MarkTextRequest.h"

#include "dialogs/commands/AltEndRepDlg.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"

#include <optional>

using namespace vl::test;

TEST(MarkTextRequest, EndingsAnswerTheBoxesOnOkAndNothingOnCancel)
{
    for (const int button : {IDCANCEL, IDOK}) {
        runSteps({{whenShown<CAltEndRepDlg>(), [&] {
                       CAltEndRepDlg& d = *shown<CAltEndRepDlg>();
                       d.SendDlgItemMessage(CAltEndRepDlg::IDC_ENDING + 2, BM_CLICK); // 3 on
                       postClick(d, button);
                   }}});
        // Endings 1 and 8; bits past the first eight are the barline's own, not endings.
        const std::optional<std::uint8_t> endings =
            vl::dialogs::MarkTextRequest(nullptr).endings(0x300 | 0x81);
        EXPECT_EQ(endings, button == IDOK ? std::optional<std::uint8_t>(0x85) : std::nullopt);
    }
}
