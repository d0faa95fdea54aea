/*
 * Drives the print dialog without a user: a hook stands in for the modal dialog, sets the QPrinter
 * as a user would, and its return value decides between IDOK and IDCANCEL. The checks then read
 * the choice back through the CPrintDialog getters. A hook stays installed after its dialog has
 * ended, so each of the three parts sets its own and the test clears the last one.
 */
#include "platform/dlg/PrintDialog.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/print/Printers.h"

#include <gtest/gtest.h>

#include <QPrintDialog>
#include <QPrinter>

TEST(PrintDialog, PdfPrinterIsChosenThroughPrintToFileWithTheRangeKeptInTheDocument)
{
    QAbstractPrintDialog::PrintDialogOptions shown;
    vl::setCommonDialogHook([&](QDialog& d) {
        auto& print = static_cast<QPrintDialog&>(d);
        shown = print.options();
        QPrinter* p = print.printer();
        EXPECT_EQ(print.minPage(), 1);
        EXPECT_EQ(print.maxPage(), 12);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName("/tmp/Sonata.pdf");
        p->setPrintRange(QPrinter::PageRange);
        // The end page is cut at nMaxPage: 3 to 40 comes back as 3 to 12.
        p->setFromTo(3, 40); // typed beyond the last page
        p->setCopyCount(2);
        return true;
    });
    CPrintDialog dlg(FALSE, PD_ALLPAGES | PD_NOSELECTION);
    dlg.m_pd.nMaxPage = 12;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(shown.testFlag(QAbstractPrintDialog::PrintPageRange));
    EXPECT_FALSE(shown.testFlag(QAbstractPrintDialog::PrintSelection));
    EXPECT_TRUE(shown.testFlag(QAbstractPrintDialog::PrintToFile));
    EXPECT_EQ(dlg.GetDeviceName(), CString(vl::kPdfPrinterName));
    EXPECT_EQ(dlg.GetPortName(), CString("/tmp/Sonata.pdf"));
    EXPECT_TRUE(dlg.PrintRange());
    EXPECT_EQ(dlg.GetFromPage(), 3);
    EXPECT_EQ(dlg.GetToPage(), 12);
    EXPECT_EQ(dlg.GetCopies(), 2);

    // Set-up only: no pages to choose, and the PDF printer comes back with its own default file.
    vl::setCommonDialogHook([&](QDialog& d) {
        auto& print = static_cast<QPrintDialog&>(d);
        shown = print.options();
        EXPECT_EQ(print.printer()->outputFormat(), QPrinter::PdfFormat);
        return true;
    });
    CPrintDialog setup(TRUE);
    setup.GetDefaults();
    // With another default printer this part is skipped, because the hook expects the PDF format
    // and the name check needs the PDF printer.
    if (setup.GetDeviceName() == CString(vl::kPdfPrinterName)) {
        EXPECT_EQ(setup.DoModal(), IDOK);
        EXPECT_FALSE(shown.testFlag(QAbstractPrintDialog::PrintPageRange));
        EXPECT_EQ(setup.GetDeviceName(), CString(vl::kPdfPrinterName));
        EXPECT_TRUE(setup.GetPortName().IsEmpty());
        EXPECT_TRUE(setup.PrintAll());
        EXPECT_EQ(setup.GetFromPage(), -1);
    }

    vl::setCommonDialogHook([](QDialog&) { return false; });
    CPrintDialog cancelled(FALSE);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    vl::setCommonDialogHook(nullptr);
}
