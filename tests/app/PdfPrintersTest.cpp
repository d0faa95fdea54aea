// The printers of the save-as-PDF option: the three known drivers count only by their exact names, a
// fresh preference falls back on the built-in PDF printer, a printer DC is made for the chosen driver
// only when that printer exists, and the chooser returns the printer picked from the list.

#include "tests/app/AppFixture.h"

#include "app/PdfPrinters.h"
#include "app/SelectPDFPrinterDlg.h"
#include "app/settings/ProgramCatalogue.h"
#include "platform/dlg/ComboBox.h"
#include "platform/gdi/DC.h"
#include "platform/print/PrintInfo.h"
#include "platform/print/PrintJob.h"
#include "platform/print/Printers.h"
#include "tests/app/ModalTestSupport.h"
#include "tests/app/WindowPicture.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/render/EngravedScore.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/Velmora4View.h"

#include <QProcess>
#include <QTemporaryDir>

namespace vl::test {
namespace {

// The system's printers as the test says.
class FakePrinters
{
public:
    explicit FakePrinters(std::vector<CString> names)
    {
        vl::setPrinterListHook([names] { return names; });
    }
    ~FakePrinters() { vl::setPrinterListHook({}); }
};

using PdfPrinters = AppFixture;

TEST_F(PdfPrinters, KnownDriversCountByTheirExactNames)
{
    struct Case
    {
        std::vector<CString> printers;
        std::array<BYTE, 3> flags;
        int driver;
    };
    const Case cases[] = {
        {{"CutePDF Writer", "PDF995", "PDFCreator", kPdfPrinterName}, {1, 1, 1}, 1},
        {{"PDF995", kPdfPrinterName}, {0, 1, 0}, 2},
        {{"Office Laser", "PDFCreator", kPdfPrinterName}, {0, 0, 1}, 3},
        // Only beginning with a known name, or differing in case, does not count.
        {{"CutePDF Writer 2", "cutepdf writer", "PDF9950", "pdfcreator", kPdfPrinterName}, {0, 0, 0}, 4},
        {{}, {0, 0, 0}, 4},
    };
    ASSERT_TRUE(start());
    for (const Case& c : cases) {
        FakePrinters printers(c.printers);
        app->m_pdfPrinters = {1, 1, 1};
        DetectPdfPrinters();
        EXPECT_EQ(app->m_pdfPrinters, c.flags);
        EXPECT_EQ(DefaultPdfDriver(), c.driver);
    }
}

TEST_F(PdfPrinters, AFreshStartChoosesTheDriverFound)
{
    {
        FakePrinters printers({"Office Laser", kPdfPrinterName});
        ASSERT_TRUE(start());
        EXPECT_EQ(app->GetPrefInt(8336), 4);
        EXPECT_EQ(app->GetPrefString(8337), kPdfPrinterName);
    }
    TearDown();
    SetUp();
    FakePrinters printers({"PDF995", kPdfPrinterName});
    ASSERT_TRUE(start());
    EXPECT_EQ(app->GetPrefInt(8336), 2);
    EXPECT_EQ(app->GetPrefString(8337), "");
}

// The program's preferences as a fresh start makes them with the built-in printer as the "other" one, over
// a settings store of the test's own.
class PdfPrinterDC : public SettingsStoreFixture
{
protected:
    void SetUp() override
    {
        SettingsStoreFixture::SetUp();
        BuildProgramPreferences(owner, 4);
        IPropertiesOwner::SetProgramSettings(&owner);
    }
    void TearDown() override
    {
        IPropertiesOwner::SetProgramSettings(nullptr);
        SettingsStoreFixture::TearDown();
    }
    IPropertiesOwner owner;
};

TEST_F(PdfPrinterDC, OnlyAnExistingPrinterOfTheChosenDriverGivesADevice)
{
    ASSERT_EQ(owner.GetPrefInt(8336), 4);
    ASSERT_EQ(owner.GetPrefString(8337), kPdfPrinterName);
    struct Case
    {
        int driver;
        std::vector<CString> printers;
        bool device;
    };
    const std::vector<CString> all = {"CutePDF Writer 2", "pdf995", kPdfPrinterName};
    const Case cases[] = {
        {0, all, false},
        {1, all, false},
        {2, all, false},
        {3, all, false},
        {4, all, true},
        // The stored printer has gone, or only one differing in case is left.
        {4, {"Office Laser"}, false},
        {4, {"velmora pdf"}, false},
        {9, all, false},
    };
    for (const Case& c : cases) {
        FakePrinters printers(c.printers);
        owner.SetPrefInt(8336, c.driver);
        const std::unique_ptr<CDC> dc = CreatePdfPrinterDC();
        EXPECT_EQ(dc != nullptr, c.device) << c.driver << " " << c.printers.size();
        if (dc) {
            EXPECT_GT(dc->GetDeviceCaps(LOGPIXELSX), 0);
        }
    }
}

TEST_F(PdfPrinterDC, AScorePrintsPageByPageThroughIt)
{
    EngravedScore s(4, 40);
    fillPages(s);
    const int pages = s.document.GetScore()->GetPageCount();
    ASSERT_GE(pages, 2);
    ScoreWindow window(&s.document);
    ASSERT_NE(window.view, nullptr);
    window.view->OnUpdate(nullptr, 0, nullptr);
    const std::unique_ptr<CDC> dc = CreatePdfPrinterDC();
    ASSERT_NE(dc, nullptr);
    QTemporaryDir dir;
    const std::string pdf = (dir.path() + "/score.pdf").toStdString();
    CPrintInfo info;
    ASSERT_TRUE(runPrintJob(*window.view, *dc, info, "score", pdf.c_str()));
    QProcess pdfinfo;
    pdfinfo.start("pdfinfo", {QString::fromStdString(pdf)});
    ASSERT_TRUE(pdfinfo.waitForFinished(60000));
    EXPECT_NE(pdfinfo.readAllStandardOutput().toStdString().find("Pages:           " + std::to_string(pages) + "\n"),
              std::string::npos);
}

TEST_F(PdfPrinters, TheChooserListsEveryPrinterAndReturnsTheChoice)
{
    ASSERT_TRUE(start());
    FakePrinters printers({"Office Laser", "Draft Room", kPdfPrinterName});
    std::vector<std::string> listed;
    int selected = 0;
    whenDialogShown([&](CDialog& dialog) {
        auto* list = dynamic_cast<CComboBox*>(dialog.GetDlgItem(CSelectPDFPrinterDlg::kPrinterList));
        ASSERT_NE(list, nullptr);
        selected = list->GetCurSel();
        for (int i = 0; i < list->GetCount(); ++i) {
            CString name;
            list->GetLBText(i, name);
            listed.push_back(name.str());
        }
        lookAt(dialog, picturePath("pdf-printer-chooser.png"));
        list->SetCurSel(1);
        ::PostMessage(dialog.GetDlgItem(IDOK)->GetSafeHwnd(), BM_CLICK, 0, 0);
    });
    CSelectPDFPrinterDlg chooser(frame());
    ASSERT_EQ(chooser.DoModal(), IDOK);
    EXPECT_EQ(listed, (std::vector<std::string>{"Office Laser", "Draft Room", kPdfPrinterName}));
    EXPECT_EQ(selected, -1);
    EXPECT_EQ(chooser.m_printerName, "Draft Room");
}

} // namespace
} // namespace vl::test
