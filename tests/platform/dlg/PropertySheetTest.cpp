// The property sheet with two pages made from dialog templates: data exchange when a page is left, a
// page that refuses to be left, Apply, OK and Cancel reaching the pages, and Escape.

#include "platform/dlg/PropertySheet.h"
#include "platform/dlg/TabCtrl.h"
#include "tests/app/ModalTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>
#include <gtest/gtest.h>

namespace {

constexpr int IDC_FIELD = 1010; // an edit field of both templates

class Page : public CPropertyPage
{
public:
    using CPropertyPage::CPropertyPage;
    BOOL OnKillActive() override { return refuse ? FALSE : CPropertyPage::OnKillActive(); }
    BOOL OnApply() override
    {
        ++applied;
        return CPropertyPage::OnApply();
    }
    void OnCancel() override { ++cancelled; }

    CString text;
    bool refuse = false;
    int applied = 0;
    int cancelled = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_FIELD, text); }
};

void type(CWnd& page, const char* text)
{
    qobject_cast<QLineEdit*>(page.GetDlgItem(IDC_FIELD)->widget())->setText(text);
}

CPropertySheet* shownSheet()
{
    return dynamic_cast<CPropertySheet*>(vl::test::shownModalDialog());
}

} // namespace

TEST(PropertySheet, PagesExchangeTheirDataWhenLeftAndHearOfApplyAndOk)
{
    Page first(211), second(212);
    first.text = "first";
    second.text = "second";
    CPropertySheet sheet("Pages");
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    vl::test::whenReady([] { return shownSheet() != nullptr; },
                        [&] {
                            CPropertySheet& s = *shownSheet();
                            CTabCtrl* tabs = s.GetTabControl();
                            ASSERT_NE(tabs, nullptr);
                            EXPECT_EQ(tabs->GetItemCount(), 2);
                            EXPECT_EQ(first.GetTitle(), CString("Label"));
                            EXPECT_EQ(s.GetActivePage(), &first);
                            // Pages are made when first shown; a shown page was filled from its members.
                            EXPECT_EQ(second.GetSafeHwnd(), nullptr);
                            CString shownText;
                            first.GetDlgItem(IDC_FIELD)->GetWindowText(shownText);
                            EXPECT_EQ(shownText, CString("first"));
                            EXPECT_FALSE(s.GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled());

                            // A page that refuses keeps its place, for the program and for a click on the
                            // tab.
                            first.refuse = true;
                            EXPECT_FALSE(s.SetActivePage(1));
                            qobject_cast<QTabBar*>(tabs->widget())->setCurrentIndex(1);
                            EXPECT_EQ(tabs->GetCurSel(), 0);
                            EXPECT_EQ(s.GetActiveIndex(), 0);
                            first.refuse = false;
                            type(first, "typed");
                            qobject_cast<QTabBar*>(tabs->widget())->setCurrentIndex(1);
                            EXPECT_EQ(s.GetActiveIndex(), 1);
                            EXPECT_EQ(first.text, CString("typed"));
                            EXPECT_FALSE(first.IsWindowVisible());
                            EXPECT_TRUE(second.IsWindowVisible());

                            // Apply is enabled by a modified page and tells it.
                            second.SetModified();
                            EXPECT_TRUE(s.GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled());
                            s.SendMessage(WM_COMMAND, MAKEWPARAM(ID_APPLY_NOW, BN_CLICKED), 0);
                            EXPECT_EQ(second.applied, 1);
                            EXPECT_EQ(first.applied, 0);
                            EXPECT_FALSE(s.GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled());

                            type(second, "changed");
                            ::PostMessage(s.GetDlgItem(IDOK)->GetSafeHwnd(), BM_CLICK, 0, 0);
                        });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(second.text, CString("changed"));
    EXPECT_EQ(first.applied, 1);
    EXPECT_EQ(second.applied, 2);
    EXPECT_EQ(first.cancelled, 0);
}

TEST(PropertySheet, EscapeCancelsTheSheetWithoutApplyButton)
{
    Page only(211);
    CPropertySheet sheet("One page", nullptr, 5);
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.AddPage(&only);
    vl::test::whenReady([] { return shownSheet() != nullptr; },
                        [&] {
                            CPropertySheet& s = *shownSheet();
                            EXPECT_EQ(s.GetDlgItem(ID_APPLY_NOW), nullptr);
                            EXPECT_EQ(s.GetActiveIndex(), 0);
                            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                            // From a control of the page: the key goes on to the sheet.
                            QApplication::sendEvent(only.GetDlgItem(IDC_FIELD)->widget(), &escape);
                        });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(only.cancelled, 1);
    EXPECT_EQ(only.applied, 0);
    CPropertySheet empty("No pages");
    EXPECT_EQ(empty.DoModal(), -1);
}
