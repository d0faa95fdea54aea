#pragma once
// A print job as the built-in PDF printer writes it, read back as SVG through poppler's pdftocairo, for
// tests of what a printed file holds.

#include "platform/gdi/DC.h"
#include "platform/print/PrintJob.h"
#include "platform/print/Printers.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace vl::test {

// The converter, empty when poppler-utils is not installed.
inline QString pdfToSvgTool()
{
    return QStandardPaths::findExecutable("pdftocairo");
}

// The job's first page as SVG; empty when the job or the conversion fails.
inline QString printedSvg(IPrintClient& client, const char* title)
{
    TempDir dir;
    const std::string pdf = dir.file("printed.pdf"), svg = dir.file("printed.svg");
    CDC printer;
    CPrintInfo info;
    if (!vl::createPrinterDC(printer, vl::kPdfPrinterName) ||
        !vl::runPrintJob(client, printer, info, title, pdf.c_str()))
        return {};
    QProcess convert;
    convert.start(pdfToSvgTool(), {"-svg", QString::fromStdString(pdf), QString::fromStdString(svg)});
    QFile file(QString::fromStdString(svg));
    if (!convert.waitForFinished(30000) || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace vl::test
