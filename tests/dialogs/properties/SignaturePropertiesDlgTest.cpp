// The key and time signature property dialogs driven as a user would, and the time signature text reader.

#include "dialogs/properties/KeySignaturePropertiesDlg.h"
#include "dialogs/properties/TimeSignaturePropertiesDlg.h"
#include "elements/KeySignatureChunk.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QComboBox>
#include <QLineEdit>

using namespace vl::test;

namespace {

// Without such a combo box the text is empty, so the comparison fails instead of a null pointer
// being used.
std::string selectedText(CWnd& d, int id)
{
    QComboBox* combo = comboOf(d, id);
    return combo ? combo->currentText().toStdString() : std::string();
}

} // namespace

TEST(TimeSignatureText, ReadsSignaturesAndRefusesWhatNamesNone)
{
    struct Case
    {
        // Beats and unit count only where read is true; for refused texts the loop expects its own
        // preset values.
        const char* text;
        bool read;
        std::uint32_t beats, unit;
    };
    // A unit of 0 marks the signs C and C|, with 4 and 2 beats. A bare 4 reads as 4/4 while a bare
    // 3 is refused. Minus signs are dropped, 255 beats pass and 256 do not, and numbers too long
    // for the type are refused rather than wrapped.
    const Case cases[] = {
        {"6/8", true, 6, 8},        {"C", true, 4, 0},         {"c", true, 4, 0},
        {"C|", true, 2, 0},         {"c|", true, 2, 0},        {"4", true, 4, 4},
        {"3", false, 0, 0},         {"6/7", false, 0, 0},      {"0/4", false, 0, 0},
        {"/4", false, 0, 0},        {"-3/-4", true, 3, 4},     {" 12/8", true, 12, 8},
        {"3/256", false, 0, 0},     {"255/4", true, 255, 4},   {"256/4", false, 0, 0},
        {"99999999999/4", false, 0, 0}, {"3/4444444444444", false, 0, 0}, {"x/4", false, 0, 0},
    };
    for (const Case& c : cases) {
        // 7 and 9 are presets that no readable row yields, so finding them afterwards proves that
        // a refused text leaves both outputs untouched.
        std::uint32_t beats = 7;
        std::uint32_t unit = 9;
        EXPECT_EQ(CTimeSignaturePropertiesDlg::Parse(c.text, beats, unit), c.read) << c.text;
        EXPECT_EQ(beats, c.read ? c.beats : 7u) << c.text;
        EXPECT_EQ(unit, c.read ? c.unit : 9u) << c.text;
    }
    EXPECT_EQ(CTimeSignaturePropertiesDlg::Format(6, 8), CString("6/8"));
    EXPECT_EQ(CTimeSignaturePropertiesDlg::Format(4, 0), CString("C"));
    EXPECT_EQ(CTimeSignaturePropertiesDlg::Format(2, 0), CString("C|"));
}

TEST(SignatureDialogs, TheKeyDialogShowsAndReturnsTheSignature)
{
    CKeySignaturePropertiesDlg dlg(3, CKeySignatureChunk::kFlats, true);
    runSteps({{whenShown<CKeySignaturePropertiesDlg>(), [] {
                   CKeySignaturePropertiesDlg& d = *shown<CKeySignaturePropertiesDlg>();
                   EXPECT_EQ(selectedText(d, CKeySignaturePropertiesDlg::IDC_TYPE), "3b");
                   // The box says hide while the dialog holds show, so the two are opposites: true
                   // opens it unchecked, and checking it returns false.
                   EXPECT_FALSE(d.IsDlgButtonChecked(CKeySignaturePropertiesDlg::IDC_HIDE_COURTESY));
                   d.widget()->grab().save(QString::fromStdString(picturePath("key-signature-properties.png")));
                   EXPECT_TRUE(choose(d, CKeySignaturePropertiesDlg::IDC_TYPE, "-"));
                   d.CheckDlgButton(CKeySignaturePropertiesDlg::IDC_HIDE_COURTESY, BST_CHECKED);
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The dash stands for no signature. It comes back as zero sharps, even though the dialog was
    // opened with flats.
    EXPECT_EQ(dlg.GetCount(), 0u);
    EXPECT_EQ(dlg.GetKind(), CKeySignatureChunk::kSharps);
    EXPECT_FALSE(dlg.GetCourtesy());

    // The indexes fit a list that runs from seven flats at 0 through the dash at 7 to the sharps,
    // so two sharps are at 7 + 2 = 9.
    EXPECT_EQ(CKeySignaturePropertiesDlg::IndexOfKey(2, CKeySignatureChunk::kSharps), 9);
    EXPECT_EQ(CKeySignaturePropertiesDlg::IndexOfKey(12, CKeySignatureChunk::kFlats), 0)
        << "a damaged count shows seven";
}

TEST(SignatureDialogs, TheTimeDialogTakesTypedSignaturesAndKeepsUnreadableOnes)
{
    struct Case
    {
        const char* typed;
        std::uint32_t beats, unit;
    };
    // The unreadable 6/7 and 0/4 expect the opening 3/4 back; OK still closes the dialog.
    const Case cases[] = {{"6/8", 6, 8}, {"6/7", 3, 4}, {"0/4", 3, 4}, {"C|", 2, 0}};
    for (const Case& c : cases) {
        CTimeSignaturePropertiesDlg dlg(3, 4, false);
        // A string of its own, which the script copies, so the step does not depend on the loop's
        // row.
        const std::string typed = c.typed;
        runSteps({{whenShown<CTimeSignaturePropertiesDlg>(), [typed] {
                       CTimeSignaturePropertiesDlg& d = *shown<CTimeSignaturePropertiesDlg>();
                       EXPECT_EQ(
                           comboOf(d, CTimeSignaturePropertiesDlg::IDC_TYPE)->currentText().toStdString(),
                           "3/4");
                       EXPECT_TRUE(d.IsDlgButtonChecked(CTimeSignaturePropertiesDlg::IDC_HIDE_COURTESY));
                       if (typed == "6/8")
                           d.widget()->grab().save(
                               QString::fromStdString(picturePath("time-signature-properties.png")));
                       // The text goes into the combo box's edit line as typing would put it
                       // there, so it need not be an entry of the list.
                       comboOf(d, CTimeSignaturePropertiesDlg::IDC_TYPE)
                           ->lineEdit()
                           ->setText(QString::fromStdString(typed));
                       postClick(d, IDOK);
                   }}});
        ASSERT_EQ(dlg.DoModal(), IDOK) << c.typed;
        EXPECT_EQ(dlg.GetBeats(), c.beats) << c.typed;
        EXPECT_EQ(dlg.GetUnit(), c.unit) << c.typed;
        // The box was left checked, so the courtesy flag has to come back as it was passed in.
        EXPECT_FALSE(dlg.GetCourtesy());
    }
}
