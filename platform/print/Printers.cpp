/*
 * Supplies the backends that a printer DC draws through, and the names they are chosen by.
 * createPrinterDC picks the PDF writer or a system printer by name and hands the DC ownership of
 * it. From then on the backend answers for capabilities and for starting, paging and ending a
 * document. Page geometry for both kinds comes from a Qt page layout, converted to dots in one
 * place.
 */
#include "platform/print/Printers.h"

#include "platform/gdi/DC.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <cmath>

namespace vl {

namespace {

// The physical size is the whole sheet, while width and height cover the printable part, whose top
// left corner on the sheet is the offset. With zero margins both are the same and the offset is 0.
DeviceCaps capsOf(const QPageLayout& layout, int dpi)
{
    DeviceCaps c;
    c.dpiX = c.dpiY = dpi;
    const QRect full = layout.fullRectPixels(dpi);
    const QRect paint = layout.paintRectPixels(dpi);
    c.physicalWidth = full.width();
    c.physicalHeight = full.height();
    c.width = paint.width();
    c.height = paint.height();
    c.offsetX = paint.left();
    c.offsetY = paint.top();
    c.technology = DT_RASPRINTER;
    c.bitsPixel = 24;
    return c;
}

// The built-in PDF printer: A4, no margins, 600 dots per inch.
class PdfPrinter : public PrinterBackend
{
public:
    static constexpr int kDpi = 600;

    DeviceCaps caps() const override { return capsOf(layout(), kDpi); }

    QPagedPaintDevice* startDoc(const char* docName, const char* output) override
    {
        // A null or empty output falls back to a file named after the document.
        m_path = QString::fromUtf8(output && *output ? output : defaultPdfOutput(docName).c_str());
        m_writer = std::make_unique<QPdfWriter>(m_path);
        m_writer->setResolution(kDpi);
        m_writer->setPageLayout(layout());
        m_writer->setTitle(QString::fromUtf8(docName ? docName : ""));
        m_writer->setCreator(QStringLiteral("Velmora"));
        // The backend keeps ownership: the device is valid until endDoc or the next startDoc.
        return m_writer.get();
    }

    bool newPage() override { return m_writer && m_writer->newPage(); }

    bool endDoc(bool abort) override
    {
        m_writer.reset(); // the file is complete once the writer is gone
        if (abort)
            QFile::remove(m_path);
        // An abort reports success whether or not a file was left to remove; a normal end succeeds
        // when the file is there.
        return QFile::exists(m_path) || abort;
    }

private:
    static QPageLayout layout()
    {
        return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    }

    std::unique_ptr<QPdfWriter> m_writer;
    QString m_path;
};

// A printer of the system, through Qt's print support.
class SystemPrinter : public PrinterBackend
{
public:
    explicit SystemPrinter(const QPrinterInfo& info) : m_printer(info, QPrinter::HighResolution) {}

    DeviceCaps caps() const override { return capsOf(m_printer.pageLayout(), m_printer.resolution()); }

    QPagedPaintDevice* startDoc(const char* docName, const char* output) override
    {
        m_printer.setDocName(QString::fromUtf8(docName ? docName : ""));
        if (output && *output)
            m_printer.setOutputFileName(QString::fromUtf8(output));
        // The device is a member, so it lives as long as this backend and not just for one
        // document.
        return &m_printer;
    }

    bool newPage() override { return m_printer.newPage(); }
    bool endDoc(bool) override { return m_printer.printerState() != QPrinter::Error; }

private:
    QPrinter m_printer;
};

} // namespace

namespace {
std::function<std::vector<CString>()>& printerListHook()
{
    // A local static is built on first use, so the hook can be set during the start-up of other
    // code without depending on initialisation order.
    static std::function<std::vector<CString>()> hook;
    return hook;
}
} // namespace

void setPrinterListHook(std::function<std::vector<CString>()> hook)
{
    printerListHook() = std::move(hook);
}

std::vector<CString> enumPrinterNames()
{
    if (printerListHook())
        return printerListHook()();
    std::vector<CString> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names.emplace_back(name.toStdString());
    names.emplace_back(kPdfPrinterName);
    return names;
}

CString defaultPrinterName()
{
    const QString name = QPrinterInfo::defaultPrinterName();
    return name.isEmpty() ? CString(kPdfPrinterName) : CString(name.toStdString());
}

BOOL createPrinterDC(CDC& dc, const char* printerName)
{
    if (!printerName)
        return FALSE;
    // The string_view makes this a comparison of the text; two char pointers would compare
    // addresses.
    if (std::string_view(printerName) == kPdfPrinterName)
        return dc.attachPrinter(std::make_unique<PdfPrinter>());
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromUtf8(printerName));
    if (info.isNull())
        return FALSE;
    return dc.attachPrinter(std::make_unique<SystemPrinter>(info));
}

CString defaultPdfOutput(const char* docName)
{
    // Example: " a/b:c " is trimmed and becomes "a_b_c.pdf", "..x" becomes "x.pdf", and "Song.PDF"
    // keeps its ending because the check ignores case.
    QString name = QString::fromUtf8(docName ? docName : "").trimmed();
    // Only the name part of a document title: no folders, no characters a file name cannot hold.
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control)
            c = u'_';
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    // This comes after the leading dots are stripped, so a title of dots alone also ends up as
    // "Untitled.pdf".
    if (name.isEmpty())
        name = QStringLiteral("Untitled");
    if (!name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        name += QStringLiteral(".pdf");
    // A documents folder that does not exist (a bare account) would make the file impossible to write.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return CString((folder + u'/' + name).toStdString());
}

} // namespace vl
