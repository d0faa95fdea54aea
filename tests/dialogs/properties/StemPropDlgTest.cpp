// The stem and rest property dialog driven as a user would: its articulation pages and their bytes.

#include "dialogs/properties/StemPropDlg.h"
#include "platform/dlg/SliderCtrl.h"
#include "platform/dlg/TabCtrl.h"
#include "tests/dialogs/properties/PropertyDialogsFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QTabBar>

using namespace vl::test;

namespace {

void drag(CStemPropDlg& d, int position)
{
    auto* slider = static_cast<CSliderCtrl*>(d.GetDlgItem(CStemPropDlg::IDC_SLIDER));
    slider->SetPos(position);
    d.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(slider->GetSafeHwnd()));
}

void tab(CStemPropDlg& d, int index)
{
    qobject_cast<QTabBar*>(d.GetDlgItem(CStemPropDlg::IDC_TABS)->widget())->setCurrentIndex(index);
}

std::vector<std::string> tabs(CStemPropDlg& d)
{
    std::vector<std::string> names;
    auto* bar = qobject_cast<QTabBar*>(d.GetDlgItem(CStemPropDlg::IDC_TABS)->widget());
    for (int i = 0; i < bar->count(); ++i)
        names.push_back(bar->tabText(i).toStdString());
    return names;
}

bool visible(CStemPropDlg& d, int id)
{
    return d.GetDlgItem(id)->IsWindowVisible() != FALSE;
}

using StemProperties = PropertyDialogs;

} // namespace

TEST(StemPropValues, BytesAndPercents)
{
    EXPECT_EQ(CStemPropDlg::ValueOf(CStemPropDlg::kTenuto, 130, false), 30);
    EXPECT_EQ(CStemPropDlg::ValueOf(CStemPropDlg::kTenuto, 130, true), 158);
    EXPECT_EQ(CStemPropDlg::PercentOf(CStemPropDlg::kTenuto, 158), 130);
    EXPECT_EQ(CStemPropDlg::ValueOf(CStemPropDlg::kStaccato, 50, false), 50);
    EXPECT_EQ(CStemPropDlg::PercentOf(CStemPropDlg::kAccent, 25), 125);
}

TEST_F(StemProperties, TheTenutoPageStoresItsLengtheningAndDontUse)
{
    CStemPropDlg dlg;
    dlg.m_duration = 5;
    dlg.m_ornament = CStemPropDlg::kMordent;
    dlg.m_pages[CStemPropDlg::kTenuto] = {true, 20, false, false};
    dlg.m_pages[CStemPropDlg::kFermata] = {true, 60, false, false};
    runSteps({{whenShown<CStemPropDlg>(), [] {
                   CStemPropDlg& d = *shown<CStemPropDlg>();
                   EXPECT_EQ(tabs(d), (std::vector<std::string>{"Staccato", "Tenuto", "Accents", "Fermata"}));
                   EXPECT_EQ(static_cast<CTabCtrl*>(d.GetDlgItem(CStemPropDlg::IDC_TABS))->GetCurSel(), 1)
                       << "the first articulation the stem carries";
                   EXPECT_TRUE(visible(d, CStemPropDlg::IDC_UP));
                   EXPECT_FALSE(visible(d, CStemPropDlg::IDC_DOWN)) << "a mordent has one accidental";
                   EXPECT_TRUE(visible(d, CStemPropDlg::IDC_HALF_BEAM));
                   EXPECT_FALSE(d.GetDlgItem(CStemPropDlg::IDC_HALF_BEAM)->IsWindowEnabled()) << "not beamed";
                   EXPECT_FALSE(d.GetDlgItem(CStemPropDlg::IDC_APPLY_SELECTED)->IsWindowEnabled());
                   drag(d, 130);
                   CString percent;
                   d.GetDlgItemText(CStemPropDlg::IDC_PERCENT, percent);
                   EXPECT_EQ(percent, CString("130"));
                   d.widget()->grab().save(QString::fromStdString(picturePath("stem-properties.png")));
                   tab(d, 3);
                   // The fermata's slider runs the other way: 60 percent sits at 115 - 60.
                   EXPECT_EQ(static_cast<CSliderCtrl*>(d.GetDlgItem(CStemPropDlg::IDC_SLIDER))->GetPos(), 55);
                   tab(d, 1);
                   EXPECT_EQ(static_cast<CSliderCtrl*>(d.GetDlgItem(CStemPropDlg::IDC_SLIDER))->GetPos(), 130)
                       << "switching pages keeps each page's value";
                   ::SendMessage(d.GetDlgItem(CStemPropDlg::IDC_DONT_USE)->GetSafeHwnd(), BM_CLICK, 0, 0);
                   EXPECT_FALSE(d.GetDlgItem(CStemPropDlg::IDC_SLIDER)->IsWindowEnabled());
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_pages[CStemPropDlg::kTenuto].value, 158);
    EXPECT_EQ(dlg.m_pages[CStemPropDlg::kFermata].value, 60);
}

TEST_F(StemProperties, ARestOffersTheFermataOnlyAndResetWritesTheSettingAtOnce)
{
    m_program.SetSettingInt(1066, 70);
    CStemPropDlg dlg;
    dlg.m_rest = true;
    dlg.m_pages[CStemPropDlg::kFermata] = {true, 40, false, false};
    runSteps(
        {{whenShown<CStemPropDlg>(), [] {
              CStemPropDlg& d = *shown<CStemPropDlg>();
              EXPECT_EQ(tabs(d), (std::vector<std::string>{"Fermata"}));
              EXPECT_FALSE(visible(d, CStemPropDlg::IDC_HEAD));
              EXPECT_FALSE(visible(d, CStemPropDlg::IDC_HALF_BEAM));
              EXPECT_FALSE(visible(d, CStemPropDlg::IDC_ORNAMENT_GROUP));
              ::SendMessage(d.GetDlgItem(CStemPropDlg::IDC_BACK_TO_DEFAULT)->GetSafeHwnd(), BM_CLICK, 0, 0);
              EXPECT_EQ(static_cast<CSliderCtrl*>(d.GetDlgItem(CStemPropDlg::IDC_SLIDER))->GetPos(),
                        115 - 70);
              ::SendMessage(d.GetDlgItem(CStemPropDlg::IDC_RESET_DEFAULTS)->GetSafeHwnd(), BM_CLICK, 0, 0);
              postClick(d, IDCANCEL);
          }}});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(m_program.GetSettingInt(1066), 50);
}
