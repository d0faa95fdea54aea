#include "dialogs/text/ExpressionDlg.h"

#include "platform/dlg/ComboBox.h"
#include "tests/app/ModalTestSupport.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/support/TempDir.h"

#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

using vl::test::TempDir;

namespace {

const char kFile[] = "   adagio|slow   \n"
                     "a|b\n"
                     "ab|c\n"
                     "@ENGLISH\n"
                     "slowly|at a slow pace\n"
                     "adagio|English meaning\n"
                     "@klingon\n"
                     "no bar in this line\n"
                     "@German\r\n"
                     "langsam|slow\r\n";

std::vector<std::string> terms(CDialog& d)
{
    auto* combo = qobject_cast<QComboBox*>(d.GetDlgItem(CExpressionDlg::IDC_TEXT)->widget());
    std::vector<std::string> out;
    for (int i = 0; i < combo->count(); ++i)
        out.push_back(combo->itemText(i).toStdString());
    return out;
}

std::string text(CDialog& d, int id)
{
    CString s;
    d.GetDlgItemText(id, s);
    return s.str();
}

class Expressions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vl::test::writeFile(dir.file("expressions.dat"), kFile);
        CExpressionDlg::SetListPath(dir.file("expressions.dat").c_str());
        CExpressionDlg::SetCurrentLanguage(0);
    }
    void TearDown() override
    {
        CExpressionDlg::SetListPath("");
        CExpressionDlg::SetCurrentLanguage(0);
    }
    TempDir dir;
};

} // namespace

TEST_F(Expressions, SectionsShortLinesAndLongLinesAsTheFileHasThem)
{
    std::string file = kFile;
    file += "@french\n" + std::string(1500, 'x') + "|long\n";
    vl::test::writeFile(dir.file("long.dat"), file);
    CExpressionList list;
    ASSERT_TRUE(list.Load(dir.file("long.dat").c_str()));
    const auto& e = list.GetEntries();
    ASSERT_EQ(e.size(), 7u);
    EXPECT_EQ(e[0].language, 0);
    EXPECT_EQ(e[0].term, CString("adagio"));
    EXPECT_EQ(e[0].definition, CString("slow"));
    EXPECT_EQ(e[1].term, CString("ab")); // "a|b" has three characters and is skipped
    EXPECT_EQ(e[1].definition, CString("c"));
    EXPECT_EQ(e[2].language, 3);
    EXPECT_EQ(e[4].language, 3); // an unknown section keeps English
    EXPECT_EQ(e[4].term, CString(""));
    EXPECT_EQ(e[4].definition, CString("no bar in this line"));
    EXPECT_EQ(e[5].language, 1);
    EXPECT_EQ(e[5].definition, CString("slow"));
    EXPECT_EQ(e[6].language, 2);
    EXPECT_EQ(e[6].term.GetLength(), 1500);
    EXPECT_EQ(list.FindLanguage("ADAGIO"), 0);
    EXPECT_EQ(list.FindDefinition("Adagio"), CString("slow"));
    EXPECT_EQ(list.FindLanguage("unknown"), 0);
    EXPECT_EQ(list.FindDefinition(""), CString(""));
    CExpressionList missing;
    EXPECT_FALSE(missing.Load(dir.file("none.dat").c_str()));
}

TEST_F(Expressions, TheDialogFollowsLanguageTypingAndChoice)
{
    CExpressionDlg::SetCurrentLanguage(1);
    CExpressionDlg dialog;
    dialog.m_text = "slowly";
    vl::test::whenDialogShown([](CDialog& d) {
        EXPECT_EQ(CExpressionDlg::GetCurrentLanguage(), 3);
        EXPECT_EQ(terms(d), (std::vector<std::string>{"adagio", "slowly"}));
        EXPECT_EQ(text(d, CExpressionDlg::IDC_TEXT), "slowly");
        EXPECT_EQ(text(d, CExpressionDlg::IDC_DEFINITION), "at a slow pace");
        // Italian: the typed text stays; a term in two languages shows its first definition.
        d.CheckRadioButton(CExpressionDlg::IDC_ITALIAN, CExpressionDlg::IDC_ENGLISH,
                           CExpressionDlg::IDC_ITALIAN);
        ::SendMessage(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(CExpressionDlg::IDC_ITALIAN, BN_CLICKED), 0);
        EXPECT_EQ(terms(d), (std::vector<std::string>{"ab", "adagio"}));
        EXPECT_EQ(text(d, CExpressionDlg::IDC_TEXT), "slowly");
        auto* combo = qobject_cast<QComboBox*>(d.GetDlgItem(CExpressionDlg::IDC_TEXT)->widget());
        combo->setCurrentIndex(1);
        Q_EMIT combo->activated(1);
        EXPECT_EQ(text(d, CExpressionDlg::IDC_DEFINITION), "slow");
        combo->lineEdit()->setText("LANGSAM");
        Q_EMIT combo->lineEdit()->textEdited("LANGSAM");
        EXPECT_EQ(text(d, CExpressionDlg::IDC_DEFINITION), "slow");
        combo->lineEdit()->setText("adagio");
        Q_EMIT combo->lineEdit()->textEdited("adagio");
        d.widget()->grab().save(QString::fromStdString(vl::test::picturePath("expression-dialog.png")));
        ::PostMessage(d.GetDlgItem(IDOK)->GetSafeHwnd(), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_text, CString("adagio"));
    EXPECT_EQ(CExpressionDlg::GetCurrentLanguage(), 0);

    // A text that is no term of the file selects Italian.
    CExpressionDlg::SetCurrentLanguage(3);
    CExpressionDlg other;
    other.m_text = "not a term";
    vl::test::whenDialogShown(
        [](CDialog& d) { ::PostMessage(d.GetDlgItem(IDCANCEL)->GetSafeHwnd(), BM_CLICK, 0, 0); });
    EXPECT_EQ(other.DoModal(), IDCANCEL);
    EXPECT_EQ(CExpressionDlg::GetCurrentLanguage(), 0);
}
