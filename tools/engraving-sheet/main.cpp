// engraving-sheet [--dpi N] [--no-peer] IN_DIR OUT_DIR: opens every MusicXML file of IN_DIR (.musicxml, .xml,
// .mxl) and every score file (.zar, a recognized page say; MuseScore's half then stays empty) as the program
// does, prints each page through the program's print path onto a white page image
// (OUT_DIR/NAME-velmora-P.png), has MuseScore (`mscore`, tools/install-deps --peers) render the same file
// (OUT_DIR/NAME-musescore-P.png) and writes NAME-sheet.png: the program's pages on the left, MuseScore's
// on the right, page beside page at the same height. A file the program refuses, or MuseScore cannot
// render, leaves its half of the sheet empty with the reason written there. Exit 1 when no file was read.
#include "platform/gdi/DC.h"
#include "render/ScoreDrawContext.h"
#include "score/Score.h"
#include "score/ScoreFile.h"
#include "score/ScorePrinting.h"
#include "score/layout/LayoutPage.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kSheetPageHeight = 1169; // an A4 page at 100 dpi
constexpr int kCaptionHeight = 40;
constexpr int kMaxPages = 8;

struct SheetSide
{
    std::vector<QImage> pages;
    QString failure;
};

// A score file (a recognized page saved, say) opens as the document opens it; MusicXML is imported.
std::unique_ptr<CScore> openScore(const QString& path, CString& message)
{
    if (path.endsWith(".zar", Qt::CaseInsensitive))
        return vl::readScoreFile(CString(path.toStdString()), nullptr, message);
    auto score = std::make_unique<CScore>();
    return score->ImportMusicXml(CString(path.toStdString()), nullptr, message) ? std::move(score) : nullptr;
}

SheetSide printWithProgram(const QString& path, int dpi, const QString& outStem)
{
    SheetSide side;
    CString message;
    const std::unique_ptr<CScore> opened = openScore(path, message);
    if (!opened) {
        side.failure = "refused: " + QString::fromStdString(message.c_str());
        return side;
    }
    CScore& score = *opened;
    // Texts are measured as the document measures them before its first view.
    score.MeasureTextsOnScreen();
    score.Repaginate(nullptr);
    std::unique_ptr<CScoreDrawContext> context = vl::createPrintContext(score, dpi, nullptr);
    const double zoom = CScoreDrawContext::PrinterZoom(dpi);
    for (int index = 0; index < std::min(score.GetPageCount(), kMaxPages); ++index) {
        const CSize size = score.GetPage(index)->GetPageSize();
        QImage image(static_cast<int>(size.cx * zoom / 100.0), static_cast<int>(size.cy * zoom / 100.0),
                     QImage::Format_RGB32);
        image.fill(Qt::white);
        CDC dc;
        dc.attachImage(&image);
        vl::printScorePage(score, *context, &dc, index, false, false);
        dc.detachImage();
        image.save(QString("%1-velmora-%2.png").arg(outStem).arg(index + 1));
        side.pages.push_back(image);
    }
    if (side.pages.empty())
        side.failure = "no pages";
    return side;
}

SheetSide renderWithMuseScore(const QString& path, const QString& outStem)
{
    SheetSide side;
    QProcess mscore;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    mscore.setProcessEnvironment(environment);
    mscore.setProcessChannelMode(QProcess::MergedChannels);
    mscore.start("mscore", {"-o", outStem + "-musescore.png", path});
    if (!mscore.waitForStarted(10000)) {
        side.failure = "mscore not found (tools/install-deps --peers)";
        return side;
    }
    if (!mscore.waitForFinished(120000)) {
        mscore.kill();
        mscore.waitForFinished();
        side.failure = "mscore did not finish";
        return side;
    }
    for (int page = 1; page <= kMaxPages; ++page) {
        QImage image(QString("%1-musescore-%2.png").arg(outStem).arg(page));
        if (image.isNull())
            break;
        side.pages.push_back(image);
    }
    if (side.pages.empty())
        side.failure = "mscore wrote no page";
    return side;
}

// One row per page: the program's page, then MuseScore's, each scaled to the sheet's page height.
QImage composeSheet(const QString& name, const SheetSide& ours, const SheetSide& peer)
{
    const int pageWidth = kSheetPageHeight * 210 / 297;
    const int rows = std::max<int>({1, int(ours.pages.size()), int(peer.pages.size())});
    QImage sheet(2 * pageWidth + 30, kCaptionHeight + rows * (kSheetPageHeight + 10), QImage::Format_RGB32);
    sheet.fill(QColor(200, 200, 200));
    QPainter painter(&sheet);
    painter.setFont(QFont("Liberation Sans", 14));
    painter.drawText(10, 26, name + "    left: Velmora    right: MuseScore 2.3.2");
    const SheetSide* sides[2] = {&ours, &peer};
    for (int s = 0; s < 2; ++s) {
        const int x = 10 + s * (pageWidth + 10);
        if (!sides[s]->failure.isEmpty())
            painter.drawText(x, kCaptionHeight + 30, sides[s]->failure);
        for (std::size_t row = 0; row < sides[s]->pages.size(); ++row) {
            const QImage page = sides[s]->pages[row].scaled(pageWidth, kSheetPageHeight, Qt::KeepAspectRatio,
                                                            Qt::SmoothTransformation);
            painter.drawImage(x, kCaptionHeight + int(row) * (kSheetPageHeight + 10), page);
        }
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    int dpi = 100;
    bool peer = true;
    std::vector<QString> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dpi" && i + 1 < argc)
            dpi = std::clamp(std::atoi(argv[++i]), 30, 600);
        else if (arg == "--no-peer")
            peer = false;
        else
            folders.push_back(QString::fromLocal8Bit(argv[i]));
    }
    if (folders.size() != 2) {
        std::fprintf(stderr, "usage: engraving-sheet [--dpi N] [--no-peer] IN_DIR OUT_DIR\n");
        return 2;
    }
    // Layout measures texts: fonts, never a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const QDir in(folders[0]);
    if (!QDir().mkpath(folders[1])) {
        std::fprintf(stderr, "%s: cannot make the folder\n", argv[argc - 1]);
        return 2;
    }
    const QDir out(folders[1]);
    int read = 0;
    for (const QFileInfo& file :
         in.entryInfoList({"*.musicxml", "*.xml", "*.mxl", "*.zar"}, QDir::Files, QDir::Name)) {
        const QString stem = out.filePath(file.completeBaseName());
        const SheetSide ours = printWithProgram(file.filePath(), dpi, stem);
        read += ours.pages.empty() ? 0 : 1;
        const bool scoreFile = file.suffix().compare("zar", Qt::CaseInsensitive) == 0;
        const SheetSide theirs = !peer       ? SheetSide{{}, "not asked"}
                                 : scoreFile ? SheetSide{{}, "a score file: MuseScore cannot read it"}
                                             : renderWithMuseScore(file.filePath(), stem);
        composeSheet(file.fileName(), ours, theirs).save(stem + "-sheet.png");
        std::printf("%s: %zu page(s), MuseScore %zu%s%s\n", file.fileName().toUtf8().constData(),
                    ours.pages.size(), theirs.pages.size(), ours.failure.isEmpty() ? "" : " ",
                    ours.failure.toUtf8().constData());
    }
    return read > 0 ? 0 : 1;
}
