// The stem and rest property dialog driven as a user would: its articulation pages and their bytes.

#include "dialogs/properties/StemPropDlg.h"
#include "platform/dlg/SliderCtrl.h"
#include "platform/dlg/TabCtrl.h"
#include "tests/dialogs/properties/PropertyDialogsFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QTabBar>

using namespace vl::test;
using Dlg = CStemPropDlg;

namespace {

void drag(Dlg& d, int position)
{
    auto* slider = static_cast<CSliderCtrl*>(d.GetDlgItem(Dlg::IDC_SLIDER));
    slider->SetPos(position);
    d.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(slider->GetSafeHwnd()));
}

void tab(Dlg& d, int index)
{
    qobject_cast<QTabBar*>(d.GetDlgItem(Dlg::IDC_TABS)->widget())->setCurrentIndex(index);
}

std::vector<std::string> tabs(Dlg& d)
{
    std::vector<std::string> names;
    auto* bar = qobject_cast<QTabBar*>(d.GetDlgItem(Dlg::IDC_TABS)->widget());
    for (int i = 0; i < bar->count(); ++i)
        names.push_back(bar->tabText(i).toStdString());
    return names;
}

bool visible(Dlg& d, int id)
{
    return d.GetDlgItem(id)->IsWindowVisible() != FALSE;
}

using StemProperties = PropertyDialogs;

} // namespace

TEST(StemPropValues, BytesAndPercents)
{
    EXPECT_EQ(Dlg::ValueOf(Dlg::kTenuto, 130, false), 30);
    EXPECT_EQ(Dlg::ValueOf(Dlg::kTenuto, 130, true), 158);
    EXPECT_EQ(Dlg::PercentOf(Dlg::kTenuto, 158), 130);
    EXPECT_EQ(Dlg::ValueOf(Dlg::kStaccato, 50, false), 50);
    EXPECT_EQ(Dlg::PercentOf(Dlg::kAccent, 25), 125);
}

TEST_F(StemProperties, TheTenutoPageStoresItsLengtheningAndDontUse)
{
    Dlg dlg;
    dlg.m_duration = 5;
    dlg.m_ornament = Dlg::kMordent;
    dlg.m_pages[Dlg::kTenuto] = {true, 20, false, false};
    dlg.m_pages[Dlg::kFermata] = {true, 60, false, false};
    runSteps({{whenShown<Dlg>(), [] {
                   Dlg& d = *shown<Dlg>();
                   EXPECT_EQ(tabs(d), (std::vector<std::string>{"Staccato", "Tenuto", "Accents", "Fermata"}));
                   EXPECT_EQ(static_cast<CTabCtrl*>(d.GetDlgItem(Dlg::IDC_TABS))->GetCurSel(), 1)
                       << "the first articulation the stem carries";
                   EXPECT_TRUE(visible(d, Dlg::IDC_UP));
                   EXPECT_FALSE(visible(d, Dlg::IDC_DOWN)) << "a mordent has one accidental";
                   EXPECT_TRUE(visible(d, Dlg::IDC_HALF_BEAM));
                   EXPECT_FALSE(d.GetDlgItem(Dlg::IDC_HALF_BEAM)->IsWindowEnabled()) << "not beamed";
                   EXPECT_FALSE(d.GetDlgItem(Dlg::IDC_APPLY_SELECTED)->IsWindowEnabled());
                   drag(d, 130);
                   CString percent;
                   d.GetDlgItemText(Dlg::IDC_PERCENT, percent);
                   EXPECT_EQ(percent, CString("130"));
                   d.widget()->grab().save(QString::fromStdString(picturePath("stem-properties.png")));
                   tab(d, 3);
                   // The fermata's slider runs the other way: 60 percent sits at 115 - 60.
                   EXPECT_EQ(static_cast<CSliderCtrl*>(d.GetDlgItem(Dlg::IDC_SLIDER))->GetPos(), 55);
                   tab(d, 1);
                   EXPECT_EQ(static_cast<CSliderCtrl*>(d.GetDlgItem(Dlg::IDC_SLIDER))->GetPos(), 130)
                       << "switching pages keeps each page's value";
                   ::SendMessage(d.GetDlgItem(Dlg::IDC_DONT_USE)->GetSafeHwnd(), BM_CLICK, 0, 0);
                   EXPECT_FALSE(d.GetDlgItem(Dlg::IDC_SLIDER)->IsWindowEnabled());
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_pages[Dlg::kTenuto].value, 158);
    EXPECT_EQ(dlg.m_pages[Dlg::kFermata].value, 60);
}

TEST_F(StemProperties, ARestOffersTheFermataOnlyAndResetWritesTheSettingAtOnce)
{
    m_program.SetSettingInt(1066, 70);
    Dlg dlg;
    dlg.m_rest = true;
    dlg.m_pages[Dlg::kFermata] = {true, 40, false, false};
    runSteps({{whenShown<Dlg>(), [] {
                   Dlg& d = *shown<Dlg>();
                   EXPECT_EQ(tabs(d), (std::vector<std::string>{"Fermata"}));
                   EXPECT_FALSE(visible(d, Dlg::IDC_HEAD));
                   EXPECT_FALSE(visible(d, Dlg::IDC_HALF_BEAM));
                   EXPECT_FALSE(visible(d, Dlg::IDC_ORNAMENT_GROUP));
                   ::SendMessage(d.GetDlgItem(Dlg::IDC_BACK_TO_DEFAULT)->GetSafeHwnd(), BM_CLICK, 0, 0);
                   EXPECT_EQ(static_cast<CSliderCtrl*>(d.GetDlgItem(Dlg::IDC_SLIDER))->GetPos(), 115 - 70);
                   ::SendMessage(d.GetDlgItem(Dlg::IDC_RESET_DEFAULTS)->GetSafeHwnd(), BM_CLICK, 0, 0);
                   postClick(d, IDCANCEL);
               }}});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(m_program.GetSettingInt(1066), 50);
}
